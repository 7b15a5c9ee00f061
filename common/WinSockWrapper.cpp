#include "common/WinSockWrapper.h"

CWinSockWrapper::CWinSockWrapper() = default;
CWinSockWrapper::~CWinSockWrapper() = default;
int CWinSockWrapper::Create(int)
{
    return 0;
}
int CWinSockWrapper::Bind(const std::string&, int)
{
    return 0;
}
int CWinSockWrapper::SetPeer(const std::string&, int)
{
    return 0;
}
int CWinSockWrapper::SetPeerAddress(uint32_t, int)
{
    return 0;
}
int CWinSockWrapper::Send(const void*, int)
{
    return -1;
}
void CWinSockWrapper::Close() {}
bool CWinSockWrapper::IsBroadcast() const
{
    return false;
}
sockaddr_in CWinSockWrapper::GetPeer() const
{
    return {};
}
sockaddr_in CWinSockWrapper::GetLastSender() const
{
    return {};
}
sockaddr_in CWinSockWrapper::GetLocalAddress() const
{
    return {};
}
