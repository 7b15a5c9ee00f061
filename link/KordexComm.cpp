#include "link/KordexComm.h"

CKordexComm::CKordexComm(CKordexFunc* pFunc, IKordexCommEvents* pEvents)
    : m_pFunc(pFunc), m_pEvents(pEvents)
{
}
CKordexComm::~CKordexComm() = default;
int CKordexComm::TxD(int, int, const uint8_t*, uint32_t)
{
    return 0;
}
void CKordexComm::MatchAnswer(int) {}
int CKordexComm::RetryCount()
{
    return 0;
}
void CKordexComm::SetTimeoutResult(int, bool) {}
int CKordexComm::StartSearch(const std::string&)
{
    return 0;
}
int CKordexComm::ContinueSearch()
{
    return 0;
}
int CKordexComm::OnConnectTimeout()
{
    return 0;
}
void CKordexComm::SetBaudIndex(int) {}
void CKordexComm::Close() {}
bool CKordexComm::IsReady()
{
    return false;
}
void CKordexComm::OnRxData(size_t) {}
void CKordexComm::OnRxTimeout(int) {}
void CKordexComm::OnIdle() {}
void CKordexComm::OnPortError(int) {}
