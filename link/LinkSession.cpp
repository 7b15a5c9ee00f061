#include "link/LinkSession.h"

CLinkSession::CLinkSession(CKordexFunc& func, CKordexComm* pComm, CKordexSock* pSock)
    : m_func(func), m_pComm(pComm), m_pSock(pSock)
{
}
CLinkSession::~CLinkSession() = default;
int CLinkSession::ConnectNetwork(const std::string&, std::chrono::milliseconds)
{
    return RESULT_OPEN_FAILED;
}
int CLinkSession::ConnectSerial(const std::string&, std::chrono::milliseconds)
{
    return RESULT_OPEN_FAILED;
}
int CLinkSession::StartNetwork(const std::string&)
{
    return 0;
}
int CLinkSession::StartSerial(const std::string&)
{
    return 0;
}
void CLinkSession::Close() {}
bool CLinkSession::RunUntil(const std::function<bool()>&, std::chrono::milliseconds)
{
    return false;
}
void CLinkSession::RunFor(std::chrono::milliseconds) {}
void CLinkSession::Post(std::function<void()>) {}
CLinkSession::eState CLinkSession::GetState() const
{
    return m_state.load();
}
int CLinkSession::GetEndReason() const
{
    return m_nEndReason.load();
}
void CLinkSession::SetRxDataHandler(std::function<void(int, int32_t)>) {}
void CLinkSession::SetRxTimeoutHandler(std::function<void(int)>) {}
void CLinkSession::OnRxData(int, int32_t) {}
void CLinkSession::OnRxTimeout(int) {}
void CLinkSession::OnSearchContinue(int) {}
void CLinkSession::OnPortLost() {}
