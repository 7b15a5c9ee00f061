#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "utility/shell/MainForm.h"

// The administrator's unattended export, "kordex /ip=HOST[:PORT] /export=FILE": the form
// connects as "/ip=" makes it, and once the controller is ready the configuration file and the
// page pictures are written without any dialog. "/report=FILE.pdf" writes the room report the
// same way. The program then ends with status 0, or 1 with the reason on standard error.
class CScriptExport : public QObject
{
    Q_OBJECT

public:
    // A controller that is found but never gets ready (its answers stop during the read) must
    // not keep a script waiting for ever.
    static constexpr int s_nReadyLimitMs = 60000;

    enum class EJob
    {
        Export,
        Report,
    };

    CScriptExport(CMainForm& form, QString strAddress, QString strFile,
                  int nReadyLimitMs = s_nReadyLimitMs, EJob eJob = EJob::Export);

    // Watches the form; the connection itself was posted by the form's creation.
    void Start();

    // Exit status once finished (-1 while running) and the reason of a failure.
    int Result() const { return m_nResult; }
    const QString& Reason() const { return m_strReason; }

signals:
    // The link is closed and the status is known.
    void Finished(int nResult);

private:
    void OnReady(bool bFirmwareOnly);
    void OnLinkEnded(CMainForm::ELinkEnd eEnd);
    void Finish(int nResult, const QString& strReason);

    CMainForm& m_form;
    QString m_strAddress;
    QString m_strFile;
    QTimer m_timerLimit;
    int m_nResult = -1;
    QString m_strReason;
    QStringList m_vPictures;
    bool m_bDone = false;
    EJob m_eJob;
    class CRoomReport* m_pReport = nullptr;
};
