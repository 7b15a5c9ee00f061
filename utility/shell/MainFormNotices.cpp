// The controller's notices, after the connection flow acted on them: each goes to the pages
// that show what it carries; and the controller clock's second between two readings.

#include "utility/shell/MainForm.h"

#include <algorithm>
#include <optional>

#include <QTabWidget>

#include "link/LinkFlow.h"
#include "protocol/ClockTime.h"
#include "protocol/KordexFunc.h"
#include "protocol/PortDataQueue.h"
#include "protocol/ProjectorSlots.h"
#include "utility/base/PageNotices.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/TabPage.h"
#include "utility/shell/FormLink.h"

namespace
{
// Which pages take which status notice.
struct stSTATUSSUBSCRIPTION
{
    int nMsg;
    std::initializer_list<int> tabs;
};
const stSTATUSSUBSCRIPTION s_aStatusSubscriptions[] = {
    {KMSG_LIVE_STATUS,
     {CMainForm::TAB_PROJ1, CMainForm::TAB_PROJ2, CMainForm::TAB_UPDATE, CMainForm::TAB_SIC}},
    {KMSG_STATUS,
     {CMainForm::TAB_NETWORK, CMainForm::TAB_SOUND, CMainForm::TAB_PROJ1, CMainForm::TAB_PROJ2,
      CMainForm::TAB_UPDATE, CMainForm::TAB_SIC}},
    {KMSG_LEVELS, {CMainForm::TAB_SOUND, CMainForm::TAB_SIC}},
    {KMSG_NET_STATUS, {CMainForm::TAB_NETWORK}},
};
} // namespace

int CMainForm::ReadProgress(int nReadIndex)
{
    return CLinkIndicator::ReadProgress(nReadIndex);
}

void CMainForm::NotifyPages(std::initializer_list<int> tabs,
                            const std::function<void(CTabPage*)>& fn)
{
    // A page not made yet shows the record as it is when it is made.
    for (int nTab : tabs)
        if (CTabPage* pPage = CreatedPage(nTab))
            fn(pPage);
}

void CMainForm::OnKordexRxData(int nMsg, int32_t nResult)
{
    const bool bReady = IsControllerReady();
    // The status notices go to the pages that show what they carry.
    if (const auto it =
            std::find_if(std::begin(s_aStatusSubscriptions), std::end(s_aStatusSubscriptions),
                         [nMsg](const stSTATUSSUBSCRIPTION& sub) { return sub.nMsg == nMsg; });
        it != std::end(s_aStatusSubscriptions))
    {
        if (bReady)
            NotifyPages(it->tabs, [nMsg](CTabPage* pPage) { pPage->OnStatusNotice(nMsg); });
        emit RxData(nMsg, nResult);
        return;
    }
    switch (nMsg)
    {
    case KMSG_SYSTEM:
        if (nResult & KANSWER_FACTORY_DATA)
            CMsgBox::Show(this, "IDS_MSG_FACTORYDATA_SUCCESS", QMessageBox::Information);
        break;
    case KMSG_READ:
    {
        // The read-all moves on from the receiving thread: the progress is that of the answer
        // at hand, shown once per entry (a repeated answer on a noisy line shows nothing new).
        const int nPos = FindReadAllEntry(static_cast<uint32_t>(nResult));
        if (nPos > m_nReadShown && IsReadingAll())
        {
            m_nReadShown = nPos;
            SetStatus(QStringLiteral("%1 [%2%]").arg(ConnectedText()).arg(ReadProgress(nPos)),
                      s_clrProgress);
        }
        if (ProjectorSlots::IsProjectorDataAddress(static_cast<uint32_t>(nResult)))
            if (CTabPage* pPage = CreatedPage(TAB_PROJ1))
                pPage->Refresh();
        break;
    }
    case KMSG_MERGED_READ:
    {
        // A write of one field read its register first: the other fields there may have been
        // changed by another program, so the page in front and every page showing them are
        // filled again.
        const uint32_t dwAddress = static_cast<uint16_t>(nResult);
        const int nCount = nResult >> 16;
        if (bReady)
            for (CTabPage* pPage : CreatedPages())
                if ((pPage->parentWidget() == m_pTab->currentWidget() ||
                     pPage->Binder().Covers(dwAddress, nCount)))
                    pPage->Refresh();
        break;
    }
    case KMSG_CLOCK_GET:
    case KMSG_CLOCK_SET:
        m_timerClock.stop();
        NotifyPages({TAB_TOUCHLCD}, [](CTabPage* pPage) { pPage->OnClockNotice(); });
        if (m_func.GetClock().nMonth != 0)
            m_timerClock.start(1000);
        break;
    case KMSG_FW_DATA:
        NotifyPages({TAB_UPDATE}, [nResult](CTabPage* pPage)
                    { pPage->OnFirmwareAck(static_cast<uint32_t>(nResult)); });
        break;
    case KMSG_FW_END:
        // The update page owns the upload: it tells a real result from a stray answer and
        // reports a completed upload back (OnUploadCompleted).
        NotifyPages({TAB_UPDATE}, [nResult](CTabPage* pPage) { pPage->OnFirmwareEnd(nResult); });
        break;
    case KMSG_CONNECT:
        m_nReadShown = -1;
        if (m_link.FlowState() == CLinkFlow::eState::Connecting && nResult == 1 &&
            m_link.HasLink())
            SetStatus(ConnectedText(), s_clrProgress);
        break;
    case KMSG_IR:
        NotifyPages({TAB_PROJ1}, [nResult](CTabPage* pPage) { pPage->OnIrLearnAnswer(nResult); });
        break;
    case KMSG_PORTDATA:
    {
        // A burst may queue several records before its first notice is handled: each record
        // goes to the page of its port, which takes it; one that nobody takes is dropped.
        CSafeBuffer& queue = m_func.PortData();
        auto lock = queue.Lock();
        while (const std::optional<uint8_t> byPort = PortDataQueue::FirstPort(queue))
        {
            const size_t nBefore = queue.Size();
            if (*byPort == KPORT_PROJECTOR1 || *byPort == KPORT_PROJECTOR2)
                NotifyPages({*byPort == KPORT_PROJECTOR1 ? TAB_PROJ1 : TAB_PROJ2},
                            [](CTabPage* pPage) { pPage->OnPortData(); });
            if (queue.Size() == nBefore)
                PortDataQueue::DropFirst(queue);
        }
        break;
    }
    default:
        break;
    }
    emit RxData(nMsg, nResult);
}

void CMainForm::OnKordexRxTimeout(int nReason)
{
    switch (nReason)
    {
    case KMSG_FW_DATA:
        NotifyPages({TAB_UPDATE}, [](CTabPage* pPage) { pPage->OnFirmwareTimeout(); });
        break;
    default:
        break;
    }
}

bool CMainForm::IsReadingAll() const
{
    const CLinkFlow::eState eState = m_link.FlowState();
    return IsRereading() || eState == CLinkFlow::eState::Connecting ||
           eState == CLinkFlow::eState::Reading;
}

void CMainForm::OnClockTick()
{
    if (!IsControllerReady())
    {
        m_timerClock.stop();
        return;
    }
    auto clockNotice = [](CTabPage* pPage) { pPage->OnClockNotice(); };
    stKORDEXCLOCK clock = m_func.GetClock();
    if (clock.nMonth == 0 || clock.nDay == 0)
    {
        m_timerClock.stop();
        NotifyPages({TAB_TOUCHLCD}, clockNotice);
        return;
    }
    const std::optional<stKORDEXCLOCK> next = ClockTime::NextSecond(clock);
    if (!next)
    {
        // A clock that is no calendar time gets the PC's time instead.
        m_func.SetClockNow();
        return;
    }
    clock = *next;
    m_func.StoreClock(clock);
    NotifyPages({TAB_TOUCHLCD}, clockNotice);
}
