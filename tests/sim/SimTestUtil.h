#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/KordexDevice.h"
#include "protocol/KordexFrame.h"
#include "tools/kordex-sim/SimFactory.h"

// Helpers of the simulator tests: request frames, and clients that talk to the simulator the
// way the utility's links do (a UDP socket on loopback, a serial port on the pseudo-terminal).
namespace SimTest
{
// A controller request: FA 13 command payload checksum FB.
inline std::vector<uint8_t> Request(uint8_t byCommand, std::vector<uint8_t> vPayload = {})
{
    return KordexFrame::Build(byCommand, vPayload);
}
// What the simulator's controller model starts from: a unit fresh from the factory.
inline stDEVFACTORY Factory()
{
    return {SimFactory::Registers(), SimFactory::Status()};
}
std::vector<uint8_t> ReadRequest(uint32_t dwAddress, uint16_t wCount);
std::vector<uint8_t> WriteRequest(uint32_t dwAddress, const std::vector<uint8_t>& vData);

// One command of the controller's command set with a payload it takes, and the answer code.
struct stCOMMAND
{
    const char* pszName;
    std::vector<uint8_t> vRequest;
    uint8_t byAnswer;
};
// Every command the utility sends, each system code of 0x40 included.
std::vector<stCOMMAND> CommandSet();

// Cuts the first valid frame (utility side: answers 0x80..0xB0) out of a byte stream;
// returns its length, 0 when none is complete yet. Leading garbage is skipped.
// Codes of the reports the controller sends on its own: 0x81, 0x83, 0x84.
bool IsReport(uint8_t byCode);
size_t TakeFrame(std::vector<uint8_t>& vStream, std::vector<uint8_t>& vFrame);

class CUdpClient
{
public:
    explicit CUdpClient(int nServerPort);
    ~CUdpClient();
    CUdpClient(const CUdpClient&) = delete;
    CUdpClient& operator=(const CUdpClient&) = delete;
    bool Send(const std::vector<uint8_t>& vBytes);
    // The next datagram, or empty after the timeout.
    std::vector<uint8_t> ReceiveDatagram(int nTimeoutMs);
    // The next controller frame reassembled from datagrams, or empty after the timeout.
    std::vector<uint8_t> ReceiveFrame(int nTimeoutMs);
    std::vector<uint8_t> Exchange(const std::vector<uint8_t>& vRequest, int nTimeoutMs = 2000);
    int Port() const { return m_nPort; }

private:
    int m_fd = -1;
    int m_nServerPort = 0;
    int m_nPort = 0;
    std::vector<uint8_t> m_vStream;
};

class CPtyClient
{
public:
    // Opens the terminal like a serial port at this rate (raw, 8N1).
    CPtyClient(const std::string& strPath, int nBaud);
    ~CPtyClient();
    CPtyClient(const CPtyClient&) = delete;
    CPtyClient& operator=(const CPtyClient&) = delete;
    bool IsOpen() const { return m_fd >= 0; }
    bool SetBaud(int nBaud);
    bool Send(const std::vector<uint8_t>& vBytes);
    std::vector<uint8_t> ReceiveFrame(int nTimeoutMs);
    std::vector<uint8_t> Exchange(const std::vector<uint8_t>& vRequest, int nTimeoutMs = 2000);

private:
    int m_fd = -1;
    std::vector<uint8_t> m_vStream;
};

// A fresh temporary folder, removed with its files on destruction.
class CTempDir
{
public:
    CTempDir();
    ~CTempDir();
    std::string Path(const std::string& strName) const { return m_strDir + "/" + strName; }

private:
    std::string m_strDir;
};
} // namespace SimTest
