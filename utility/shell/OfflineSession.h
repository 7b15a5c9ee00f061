#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

class CKordexSim;
class CMainForm;

// Editing a configuration file with no controller: a stand-in controller inside the program,
// loaded from the file and answering on a free loopback port, serves the pages exactly as a
// controller would; Save writes the record back into the file in the export's format. The
// firmware and controller-test pages stay disabled while the file is open, because nothing
// there would reach a real unit.
class COfflineSession : public QObject
{
    Q_OBJECT

public:
    explicit COfflineSession(CMainForm& form, QObject* pParent = nullptr);
    ~COfflineSession() override;

    // Loads the file and connects the form to the stand-in (closing any link first). False with
    // a reason when the file cannot be used; nothing changes then.
    bool Open(const QString& strFile, QString* pError);
    // Writes the record into the open file (replaced in one piece). False with a reason.
    bool Save(QString* pError);
    bool IsOpen() const { return m_pSim != nullptr; }
    const QString& File() const { return m_strFile; }
    // The stand-in's loopback address ("127.0.0.1:port"), empty when none is running.
    QString Address() const;

    // "/* NAME-vA.B.CCDD Configuration File */": the controller's name and firmware version.
    static bool ParseHeader(const std::string& strLine, std::string* pName,
                            std::array<uint8_t, 4>* pFirmware);

signals:
    // A file was opened (the stand-in is ready) or closed: the frame's title follows.
    void FileChanged(const QString& strFile);

private:
    void Connect();
    void OnReady(bool bFirmwareOnly);
    void End();

    CMainForm& m_form;
    std::unique_ptr<CKordexSim> m_pSim;
    QString m_strFile;
    QString m_strAddress; // the stand-in's entry in the controller list
    bool m_bReady = false;
};
