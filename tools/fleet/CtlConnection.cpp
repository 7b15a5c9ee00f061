/*
 * Opens a link to one controller, runs the session's event loop and turns its notifications into
 * answers that callers can wait for. The two handlers set in the constructor feed the shared
 * state: answers are appended to m_vRx and a loss sets m_bLost. Open runs the loop until the
 * session settles in an end state or the time is up; Wait and WaitAnswer then run the same loop
 * with conditions over that state. SetDirect goes around this path and hands its functions to the
 * session's flow.
 */
#include "tools/fleet/CtlConnection.h"

#include <algorithm>

#include "tools/fleet/CtlProgress.h"

// m_session gets references and pointers to the three members before it, so the declaration order
// in the class matters: they are built before it and destroyed after it.
CCtlConnection::CCtlConnection(const stCTLCONTEXT& ctx)
    : m_ctx(ctx), m_sock(&m_func), m_comm(&m_func), m_session(m_func, &m_comm, &m_sock)
{
    m_sock.SetTiming(ctx.timing);
    m_comm.SetTiming(ctx.timing);
    m_session.SetRxDataHandler(
        [this](int nMsg, int32_t nResult)
        {
            // The answer is stored before the observers run, so an observer that looks at RxCount
            // or Rx already finds it. Entries are not removed, so an index taken earlier stays
            // valid.
            m_vRx.push_back({nMsg, nResult});
            if (m_fnOpenData)
                m_fnOpenData(nMsg, nResult);
            if (m_fnData)
                m_fnData(nMsg, nResult);
        });
    m_session.SetRxTimeoutHandler(
        [this](int nReason)
        {
            // Reason 0 and KMSG_CONNECT mark the whole link as lost; another reason is passed on
            // to the observer without ending a Wait.
            if (nReason == 0 || nReason == KMSG_CONNECT)
                m_bLost = true;
            if (m_fnTimeout)
                m_fnTimeout(nReason);
        });
}

CCtlConnection::~CCtlConnection()
{
    // The handlers write to members declared after m_session, which are destroyed before it, so
    // the session is closed while those members still exist.
    Close();
}

std::string CCtlConnection::Describe() const
{
    return m_ctx.strHost.empty() ? "serial " + m_ctx.strSerial : m_ctx.strHost;
}

int CCtlConnection::Open(std::string* pError)
{
    // The session steps the read-all on the link's own thread; the answers it queues for the
    // loop only move the progress.
    CCtlProgress progress(*m_ctx.pErr, m_ctx.bTerminal, m_ctx.bQuiet, "reading");
    // This observer refers to the local progress object, so it has to be removed before Open
    // returns.
    m_fnOpenData = [&](int nMsg, int32_t)
    {
        if (nMsg != KMSG_READ)
            return;
        auto lock = m_func.LockInfo();
        // Once the read is done the total stands in for the index, so the bar ends at 100%.
        if (const stKORDEXIDENT* pIdent = m_func.GetIdentity())
            progress.Update(pIdent->bReadDone == 1 ? g_nReadAllEntries : pIdent->nReadIndex,
                            g_nReadAllEntries);
    };

    const bool bNetwork = !m_ctx.strHost.empty();
    // All tries share this one deadline: with 30 s and three tries, the whole open gets 30 s, not
    // 90.
    const auto tpDeadline = std::chrono::steady_clock::now() + m_ctx.connectTimeout;
    int nStart = 0;
    bool bDone = false;
    // A connect frame or its answer lost on the way gives "not found" at once; over the network
    // the exchange is tried again (the serial search has retries of its own).
    for (int nTry = 1;; ++nTry)
    {
        // A "not found" of an earlier try is no loss of this one.
        m_bLost = false;
        nStart = bNetwork ? (m_ctx.bIdentityOnly ? m_session.StartNetworkIdentity(m_ctx.strHost)
                                                 : m_session.StartNetwork(m_ctx.strHost))
                          : m_session.StartSerial(m_ctx.strSerial == "auto" ? "" : m_ctx.strSerial);
        if (nStart == 0)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            tpDeadline - std::chrono::steady_clock::now());
        bDone = m_session.RunUntil(
            [&]
            {
                // Idle is an end state as well, so a connect that fails ends the wait at once
                // instead of using up the time.
                const auto state = m_session.GetState();
                return state == CLinkSession::eState::Ready ||
                       state == CLinkSession::eState::FirmwareOnly ||
                       state == CLinkSession::eState::Idle;
            },
            std::max(left, std::chrono::milliseconds(0)));
        // A try is repeated just for "not found"; a lost link or a timeout goes straight to the
        // result below. With nConnectTries 3, the first and second try can be followed by another,
        // and the third ends the loop.
        const bool bNotFound = bDone && m_session.GetState() == CLinkSession::eState::Idle &&
                               m_session.GetEndReason() == CLinkSession::RESULT_NOT_FOUND;
        if (!bNetwork || !bNotFound || nTry >= m_ctx.nConnectTries ||
            std::chrono::steady_clock::now() >= tpDeadline)
            break;
        m_session.Close();
    }
    m_fnOpenData = nullptr;
    progress.Finish();
    // A later try can fail to start while bDone still holds the result of the try before it, so
    // this is checked before bDone is used.
    if (nStart == 0)
    {
        *pError = bNetwork ? "cannot open the network link to " + m_ctx.strHost
                           : "cannot start a serial search on " + m_ctx.strSerial;
        m_nOpenResult = CLinkSession::RESULT_OPEN_FAILED;
        return m_nOpenResult;
    }

    const auto state = m_session.GetState();
    if (bDone && state == CLinkSession::eState::Ready)
        m_nOpenResult = CLinkSession::RESULT_READY;
    else if (bDone && state == CLinkSession::eState::FirmwareOnly)
        m_nOpenResult = CLinkSession::RESULT_FIRMWARE_ONLY;
    else if (!bDone)
    {
        m_nOpenResult = CLinkSession::RESULT_TIMED_OUT;
        *pError = "no answer from " + Describe() + " within the time limit";
    }
    else if (m_session.GetEndReason() == CLinkSession::RESULT_NOT_FOUND)
    {
        m_nOpenResult = CLinkSession::RESULT_NOT_FOUND;
        *pError = "controller not found at " + Describe();
    }
    else
    {
        m_nOpenResult = CLinkSession::RESULT_LOST;
        *pError = "the link to " + Describe() + " was lost while connecting";
    }
    // A negative code closes the session here; with any other code it stays open for the caller's
    // requests.
    if (m_nOpenResult < 0)
        m_session.Close();
    return m_nOpenResult;
}

void CCtlConnection::Close()
{
    m_session.Close();
}

bool CCtlConnection::Wait(const std::function<bool()>& pred, std::chrono::milliseconds timeout,
                          std::string* pError)
{
    // The loop also stops on a lost link, so a caller does not sit out the timeout waiting for an
    // answer that cannot come.
    const bool bDone = m_session.RunUntil(
        [&] { return pred() || m_bLost || m_session.GetState() == CLinkSession::eState::Idle; },
        timeout);
    // pred runs once more after the loop, so it must still hold when asked a second time. It is
    // asked before the loss is, so an answer that came just ahead of a loss still counts.
    if (bDone && pred())
        return true;
    if (m_bLost || m_session.GetState() == CLinkSession::eState::Idle)
        *pError = "the link to " + Describe() + " was lost";
    else
        *pError = "no answer from " + Describe();
    return false;
}

bool CCtlConnection::WaitAnswer(int nMsg, std::chrono::milliseconds timeout, int32_t* pnResult,
                                std::string* pError)
{
    // The search starts behind the answers stored so far: after 5 answers it begins at index 5.
    // Answers are stored by the loop, so a request sent just before this call is not missed as
    // long as the loop has not run in between.
    size_t nFrom = m_vRx.size();
    const bool bOk = Wait(
        [&]
        {
            for (; nFrom < m_vRx.size(); ++nFrom)
                if (m_vRx[nFrom].nMsg == nMsg)
                {
                    if (pnResult != nullptr)
                        *pnResult = m_vRx[nFrom].nResult;
                    // Returning here skips the increment, so nFrom stays on the match and the
                    // second call of the predicate in Wait finds it again.
                    return true;
                }
            return false;
        },
        timeout, pError);
    return bOk;
}

void CCtlConnection::SetDirect(std::function<bool(int, int32_t)> fnData,
                               std::function<void(int)> fnTimeout)
{
    // A timeout is only watched here: it still reaches the flow, which ends a lost link.
    std::function<bool(int)> fnWatch;
    // An empty fnTimeout leaves fnWatch empty, so nullptr removes the handler; a wrapper around an
    // empty function would throw when called.
    if (fnTimeout)
        fnWatch = [fnTimeout = std::move(fnTimeout)](int nReason)
        {
            fnTimeout(nReason);
            return false;
        };
    m_session.Flow().SetDirect(std::move(fnData), std::move(fnWatch));
}
