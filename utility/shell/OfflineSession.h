#pragma once

#include <memory>

#include <QObject>
#include <QString>

class CDeviceLink;
class CKordexDevice;
class CMainForm;

// Editing a configuration file with no controller: a controller model inside the program,
// loaded from the file, serves the pages through an in-process link (no socket, no port), so
// the form connects, reads and writes exactly as with a controller; Save writes the record
// back into the file in the export's format. While the file is open the form keeps the
// firmware and controller-test pages and the factory reset off, as nothing there would reach
// a real unit.
class COfflineSession : public QObject
{
    Q_OBJECT

public:
    explicit COfflineSession(CMainForm& form, QObject* pParent = nullptr);
    ~COfflineSession() override;

    // Loads the file and connects the form to its model (ending any connection first). False
    // with a reason when the file cannot be used; nothing changes then.
    bool Open(const QString& strFile, QString* pError);
    // Writes the record into the open file (replaced in one piece). False with a reason.
    bool Save(QString* pError);
    bool IsOpen() const { return m_pLink != nullptr; }
    const QString& File() const { return m_strFile; }

signals:
    // A file was opened (its model is read and ready) or closed: the frame's title follows.
    void FileChanged(const QString& strFile);

private:
    void OnReady();
    void End();

    CMainForm& m_form;
    std::unique_ptr<CKordexDevice> m_pDevice;
    std::unique_ptr<CDeviceLink> m_pLink;
    QString m_strFile;
    bool m_bReady = false;
};
