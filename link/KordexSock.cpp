#include "link/KordexSock.h"

CKordexSock::CKordexSock(CKordexFunc* pFunc) : m_pFunc(pFunc), m_sender(0, {}) {}
CKordexSock::~CKordexSock() = default;
int CKordexSock::Open(const std::string&)
{
    return 0;
}
void CKordexSock::Close() {}
bool CKordexSock::IsReady()
{
    return false;
}
int CKordexSock::TxD(int, int, const uint8_t*, uint32_t)
{
    return 0;
}
void CKordexSock::MatchAnswer(int) {}
int CKordexSock::RetryCount()
{
    return 0;
}
void CKordexSock::SetTimeoutResult(int, bool) {}
void CKordexSock::OnReadAllDone() {}
bool CKordexSock::ParseAddress(const std::string&, std::string&, int&)
{
    return false;
}
void CKordexSock::OnDataAppended() {}
