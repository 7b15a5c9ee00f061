/*
 * Passes request frames directly to a controller model and hands the model's answers to the
 * protocol object in a later posted task. TxD collects the answers and posts them, and Deliver
 * appends them to the receive buffer and runs the receive loop. An open counter ties each posted
 * task to the session that sent it.
 */
#include "protocol/DeviceLink.h"

#include <cstdio>
#include <cstring>

#include "common/DebugTrace.h"

CDeviceLink::CDeviceLink(CKordexDevice& device, CKordexFunc& func, Post fnPost)
    : m_device(device), m_func(func), m_fnPost(std::move(fnPost)),
      m_pSelf(std::make_shared<CDeviceLink*>(this))
{
}

CDeviceLink::~CDeviceLink() = default;

void CDeviceLink::Open()
{
    // Closing first gives a reopened link a new session number, an empty buffer and a zeroed
    // record.
    Close();
    m_bOpen = true;
}

void CDeviceLink::Close()
{
    m_bOpen = false;
    // A task posted before this point carries the old number, so Deliver drops it.
    ++m_nOpen;
    m_nInFlight = 0;
    m_rx.Clear();
    std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
    std::memset(&m_info, 0, sizeof(m_info));
}

int CDeviceLink::TxD(int nMsg, int nLength, const uint8_t* pFrame, uint32_t)
{
    if (!m_bOpen || pFrame == nullptr || nLength <= 0)
        return 0;
    if (Trace::IsEnabled())
    {
        char szHead[64];
        std::snprintf(szHead, sizeof(szHead), "CDeviceLink::TxD [0x%.2X][%.3d] >>", nMsg, nLength);
        DebugTraceBytes(szHead, pFrame, nLength);
    }
    // The model takes the request now, as a controller would on receiving it; only the answers
    // wait for the next turn, so that no answer is dispatched inside the call that sent it.
    auto vAnswers = m_device.Handle(pFrame, static_cast<size_t>(nLength));
    // A request without an answer still counts as sent, but posts nothing and is not in flight.
    if (vAnswers.empty())
        return 1;
    ++m_nInFlight;
    m_fnPost(
        [pSelf = std::weak_ptr<CDeviceLink*>(m_pSelf), nOpen = m_nOpen,
         vAnswers = std::move(vAnswers)]
        {
            if (const auto p = pSelf.lock())
                (*p)->Deliver(nOpen, vAnswers);
        });
    return 1;
}

void CDeviceLink::Deliver(uint64_t nOpen, const std::vector<std::vector<uint8_t>>& vAnswers)
{
    // This test comes before the decrement, because Close has already reset the in-flight count
    // for older sessions.
    if (nOpen != m_nOpen || !m_bOpen)
        return;
    if (m_nInFlight > 0)
        --m_nInFlight;
    for (const auto& vAnswer : vAnswers)
        m_rx.Append(vAnswer.data(), vAnswer.size());
    // Held for the whole receive loop; the mutex is recursive, so code called from the loop can
    // lock it again on this thread.
    std::lock_guard<std::recursive_mutex> lock(m_mtxInfo);
    m_func.RxLoop(*this, m_rx);
}
