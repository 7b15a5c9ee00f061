// Reading the whole record again after the controller changed outside the pages (import,
// factory reset, factory data, firmware).

#include "utility/shell/MainForm.h"

#include <utility>

#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "protocol/KordexFunc.h"
#include "utility/controls/MsgBox.h"

void CMainForm::OnFactoryReset()
{
    // Every setting of the controller goes: asked first, and the pages show the reset values
    // before anything can be written again.
    if (CMsgBox::Show(this, "IDS_MSG_FACTORYRESET_ASK", QMessageBox::Question,
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!IsControllerReady() || m_func.SystemCommand(KSYS_FACTORY_RESET) != 1)
        return;
    RereadConfiguration(
        [this](bool bOk)
        {
            if (bOk)
                CMsgBox::Show(this, "IDS_MSG_FACTORYRESET_DONE", QMessageBox::Information);
        });
}

bool CMainForm::RereadConfiguration(std::function<void(bool)> fnDone, int nDelayMs,
                                    std::function<void()> fnBeforeRead)
{
    if (!IsControllerReady() && !m_bRereading)
        return false;
    if (m_bHeld)
    {
        // The work that holds the pages reads only its own changes: this read follows it.
        m_vHeldRereads.push_back({std::move(fnDone), nDelayMs, std::move(fnBeforeRead)});
        return true;
    }
    if (fnDone)
        m_vRereadDone.push_back(std::move(fnDone));
    if (m_bRereading)
    {
        // One read serves every change that came meanwhile; a command that must precede it
        // still goes out.
        if (fnBeforeRead)
            QTimer::singleShot(nDelayMs, this, std::move(fnBeforeRead));
        return true;
    }
    m_bRereading = true;
    LockPages();
    QTimer::singleShot(nDelayMs, this,
                       [this, fnBeforeRead = std::move(fnBeforeRead)]
                       {
                           if (!m_bRereading)
                               return;
                           if (fnBeforeRead)
                               fnBeforeRead();
                           if (m_func.ReadAllAgain() != 1)
                           {
                               FinishReread(false);
                               SetUiState(false);
                           }
                       });
    return true;
}

bool CMainForm::HoldPages()
{
    if (!IsControllerReady() || m_bRereading || m_bHeld)
        return false;
    m_bHeld = true;
    LockPages();
    return true;
}

void CMainForm::ReleasePages()
{
    if (!m_bHeld)
        return;
    m_bHeld = false;
    if (IsControllerReady())
    {
        // As at the end of a read-again: every page shows the record, and the reads' progress
        // leaves the status line.
        ClearStatus();
        SetUiState(false);
        SetLinkState(ELinkState::Ready);
        ReturnToLockedTab();
    }
    for (stREREAD& reread : std::exchange(m_vHeldRereads, {}))
        if (!RereadConfiguration(reread.fnDone, reread.nDelayMs, std::move(reread.fnBeforeRead)) &&
            reread.fnDone)
            reread.fnDone(false);
}

void CMainForm::LockPages()
{
    m_nReadShown = -1;
    m_nRereadTab = m_pTab->currentIndex();
    m_pTab->setEnabled(false);
    m_pExport->setEnabled(false);
    m_pImport->setEnabled(false);
    m_pFactoryReset->setEnabled(false);
    SetLinkState(ELinkState::Reading);
}

void CMainForm::ReturnToLockedTab()
{
    if (m_nRereadTab >= 0 && m_nRereadTab < m_pTab->count() && m_pTab->isTabVisible(m_nRereadTab))
        m_pTab->setCurrentIndex(m_nRereadTab);
}

void CMainForm::FinishReread(bool bOk)
{
    m_bRereading = false;
    if (bOk)
        ReturnToLockedTab();
    auto vDone = std::move(m_vRereadDone);
    m_vRereadDone.clear();
    for (auto& fn : vDone)
        fn(bOk);
}
