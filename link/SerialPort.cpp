#include "link/SerialPort.h"

CSerialPort::CSerialPort() : m_sender(s_nLinePrefix, {}) {}
CSerialPort::~CSerialPort() = default;
void CSerialPort::SetPort(const std::string& strPath)
{
    m_strPath = strPath;
}
std::string CSerialPort::GetPort() const
{
    return m_strPath;
}
void CSerialPort::SetLine(uint32_t dwBaud, uint8_t, uint8_t, uint8_t)
{
    m_dwBaud = dwBaud;
}
uint32_t CSerialPort::GetBaud() const
{
    return m_dwBaud;
}
int CSerialPort::Create()
{
    return CREATE_OPEN_FAILED;
}
int CSerialPort::WriteNow(const uint8_t*, int)
{
    return 0;
}
int CSerialPort::Queue(int, int, const uint8_t*, uint32_t)
{
    return 0;
}
bool CSerialPort::WaitQueuedWritten(std::chrono::milliseconds)
{
    return false;
}
void CSerialPort::Close() {}
void CSerialPort::SetIdleLimit(uint32_t) {}
std::vector<stSerialPortInfo> CSerialPort::EnumeratePorts()
{
    return {};
}
std::vector<std::string> CSerialPort::EnumeratePortPaths()
{
    return {};
}
bool CSerialPort::PortCountChanged()
{
    return false;
}
void CSerialPort::SetPortSource(const stSerialPortSource&) {}
stSerialPortSource CSerialPort::GetPortSource()
{
    return {};
}
