/*
 * Runs one unattended job as a chain of callbacks: Start connects the form's signals and arms the
 * time limit, OnReady starts the export or the report, and Finish records the outcome and closes
 * the link. A run can end by the time limit, a link that never opened, a lost link or the job's
 * own result. m_bDone lets the first of these count and turns the later ones away.
 */
#include "utility/shell/ScriptExport.h"

#include <cstdio>

#include <QPointer>

#include "utility/report/RoomReport.h"
#include "utility/shell/ConfigTransfer.h"
#include "utility/shell/FormLink.h"

CScriptExport::CScriptExport(CMainForm& form, QString strAddress, QString strFile,
                             int nReadyLimitMs, EJob eJob)
    : m_form(form), m_strAddress(std::move(strAddress)), m_strFile(std::move(strFile)), m_eJob(eJob)
{
    m_timerLimit.setSingleShot(true);
    m_timerLimit.setInterval(nReadyLimitMs);
}

void CScriptExport::Start()
{
    connect(&m_form, &CMainForm::ControllerReady, this, &CScriptExport::OnReady);
    connect(&m_form, &CMainForm::LinkEnded, this, &CScriptExport::OnLinkEnded);
    connect(&m_timerLimit, &QTimer::timeout, this,
            [this]
            {
                // The interval is in milliseconds, so the default of 60000 is reported as 60 s.
                Finish(1, QStringLiteral("the controller at %1 did not get ready within %2 s")
                              .arg(m_strAddress)
                              .arg(m_timerLimit.interval() / 1000));
            });
    m_timerLimit.start();
    // The form's connection is posted; when it did not even open a link, nothing will follow.
    QMetaObject::invokeMethod(
        this,
        [this]
        {
            // Queued behind the connection the form has already posted, so that has had its turn
            // by now. A run that has ended meanwhile keeps its first reason.
            if (!m_bDone && !m_form.Link().HasLink())
                Finish(1, QStringLiteral("cannot open a link to %1").arg(m_strAddress));
        },
        Qt::QueuedConnection);
}

void CScriptExport::OnReady(bool bFirmwareOnly)
{
    // Readiness that arrives after a failure, for instance while the link is closing, must not
    // start a job.
    if (m_bDone)
        return;
    if (bFirmwareOnly)
    {
        Finish(1, QStringLiteral("the controller at %1 runs a firmware below 2.0 and has no "
                                 "configuration to export")
                      .arg(m_strAddress));
        return;
    }
    QPointer<CScriptExport> pSelf(this);
    if (m_eJob == EJob::Report)
    {
        // For a report the limit covers only the wait for the controller; making the document may
        // take longer.
        m_timerLimit.stop();
        m_pReport = new CRoomReport(m_form, this);
        m_pReport->Start(
            m_strFile,
            [pSelf](int nResult, const QString& strReason)
            {
                // The callback may come after this object is gone or after a lost link has ended
                // the run, hence the QPointer and the flag.
                if (pSelf.isNull() || pSelf->m_bDone)
                    return;
                if (nResult != 1)
                {
                    pSelf->Finish(
                        1,
                        QStringLiteral("%1 was not written: %2").arg(pSelf->m_strFile, strReason));
                    return;
                }
                std::printf("kordex: wrote the room report %s\n", qPrintable(pSelf->m_strFile));
                // Redirected output is buffered, so the line is pushed out before the run ends.
                std::fflush(stdout);
                pSelf->Finish(0, {});
            });
        return;
    }
    // The file is written once a second read confirmed the configuration.
    CConfigTransfer(m_form).StartExport(
        m_strFile,
        [pSelf](int nResult, const QString& strReason)
        {
            if (pSelf.isNull() || pSelf->m_bDone)
                return;
            if (nResult != 1)
            {
                pSelf->Finish(1, QStringLiteral("%1 was not written: %2")
                                     .arg(pSelf->m_strFile, strReason));
                return;
            }
            // Success is a file and every page in its picture.
            if (const QStringList lstMissing =
                    CConfigTransfer::MissingPictures(pSelf->m_strFile, pSelf->m_vPictures);
                !lstMissing.isEmpty())
            {
                // Nothing here removes the file: it stays on disk although the status is 1.
                pSelf->Finish(1, QStringLiteral("%1 was written, but pictures %2 do not show "
                                                "their page")
                                     .arg(pSelf->m_strFile, lstMissing.join(QStringLiteral(", "))));
                return;
            }
            std::printf("kordex: exported %s and %d pictures\n", qPrintable(pSelf->m_strFile),
                        static_cast<int>(pSelf->m_vPictures.size()));
            for (const QString& strPicture : pSelf->m_vPictures)
                std::printf("  %s\n", qPrintable(strPicture));
            std::fflush(stdout);
            pSelf->Finish(0, {});
        },
        &m_vPictures);
}

void CScriptExport::OnLinkEnded(CMainForm::ELinkEnd eEnd)
{
    // Finish closes the link itself; should LinkEnded follow from that, it must not replace the
    // recorded reason.
    if (m_bDone)
        return;
    if (eEnd == CMainForm::ELinkEnd::NotFound)
        Finish(1, QStringLiteral("controller not found at %1").arg(m_strAddress));
    else
        Finish(1, QStringLiteral("the link to the controller at %1 was lost").arg(m_strAddress));
}

// Ends the run in two stages: flag, timer and reason at once, the status only when Close calls
// back. Result() therefore still gives -1 while the link is closing.
void CScriptExport::Finish(int nResult, const QString& strReason)
{
    // Set before Close, so that signals raised during the closing find the run finished.
    m_bDone = true;
    m_timerLimit.stop();
    m_strReason = strReason;
    if (!strReason.isEmpty())
        std::fprintf(stderr, "kordex: %s\n", qPrintable(strReason));
    // The disconnect frame goes out before the status is reported.
    m_form.Link().Close(
        [this, nResult]
        {
            m_nResult = nResult;
            emit Finished(nResult);
        });
}
