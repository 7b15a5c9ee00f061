#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/SafeBuffer.h"
#include "link/FrameSender.h"
#include "link/FrameTap.h"

// One serial port present on this machine, identified by its device path.
struct stSerialPortInfo
{
    std::string strPath;        // "/dev/ttyUSB0", or a path the caller added (a pseudo-terminal)
    std::string strDescription; // what the system tells about the device; may be empty
};

// Where the port enumeration looks: the system's serial devices and/or extra paths (tests and
// demos add the simulator's pseudo-terminal). Extra paths are listed only while they exist.
// The environment variable KORDEX_SERIAL_EXTRA (paths separated by ':') adds to vExtra.
struct stSerialPortSource
{
    bool bSystemPorts = true;
    std::vector<std::string> vExtra;
};

// A serial port with its receive, send and reply-timeout workers. Create opens the port with
// 8N1 line settings and flow control off; bytes received go to the receive buffer and then to
// OnRxData() on the receive thread. Frames queued with Queue() are written one at a time by
// the send thread; an entry that expects an answer stays at the head until it was answered
// (written again after each reply timeout, reported through OnRxTimeout()). When nothing was
// written for the idle limit, OnIdle() runs on the send thread.
//
// All virtual hooks run on worker threads and must not wait for the owner's thread; Close()
// joins the workers and must be called from the owner's thread, never from a hook.
class CSerialPort
{
public:
    // Create() results.
    enum : int
    {
        CREATE_OK = 1,
        CREATE_OPEN_FAILED = -1,
        CREATE_SETTINGS_REFUSED = -2,
        CREATE_RX_THREAD_FAILED = -3,
        CREATE_WORKERS_FAILED = -4,
    };
    // Size of a send queue entry header: baud, data bits, stop bits code, parity code,
    // reserved, frame length, reply timeout, message number.
    static constexpr size_t s_nEntryHeader = 20;
    static constexpr size_t s_nLinePrefix = 8;

    CSerialPort();
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Port and line settings, kept across Close and Create. Stop bits code 0 = one stop bit,
    // parity code 0 = none.
    void SetPort(const std::string& strPath);
    std::string GetPort() const;
    void SetLine(uint32_t dwBaud, uint8_t byDataBits = 8, uint8_t byStopBits = 0,
                 uint8_t byParity = 0);
    uint32_t GetBaud() const;

    // Closes anything open, opens the port and starts the workers. Returns CREATE_OK or one of
    // the negative codes; on failure everything created is closed again.
    int Create();
    // Writes the bytes at once; returns the number written (0 when the port is not open).
    int WriteNow(const uint8_t* pBytes, int nCount);
    // Appends a send queue entry; 1, or 0 when the port is not open.
    int Queue(int nMsg, int nCount, const uint8_t* pBytes, uint32_t dwTimeoutMs);
    // Waits until the last entry queued so far was written at least once.
    bool WaitQueuedWritten(std::chrono::milliseconds timeout);
    // Empties both buffers, drops DTR, discards pending input, closes the port (bytes still in
    // the driver's output buffer finish on the wire) and ends the workers.
    void Close();
    bool IsOpen() const { return m_bOpen.load(); }

    // Idle keep-alive: OnIdle() after dwLimitMs without a write; 0 = off.
    void SetIdleLimit(uint32_t dwLimitMs);

    CSafeBuffer& RxBuffer() { return m_rxBuffer; }
    CFrameSender& Sender() { return m_sender; }

    // Present serial ports, in ascending (natural) order of their paths. Also notes whether the
    // count differs from the previous enumeration (PortCountChanged()).
    static std::vector<stSerialPortInfo> EnumeratePorts();
    static std::vector<std::string> EnumeratePortPaths();
    static bool PortCountChanged();
    static void SetPortSource(const stSerialPortSource& source);
    static stSerialPortSource GetPortSource();

protected:
    // Bytes were appended to the receive buffer; nSize is its size now (receive thread).
    virtual void OnRxData(size_t nSize) { (void)nSize; }
    // The answer to nMsg (never 0) did not come in time (timeout thread).
    virtual void OnRxTimeout(int nMsg) { (void)nMsg; }
    // Nothing was written for the idle limit (send thread).
    virtual void OnIdle() {}
    // The device reported a hang-up or a read error: it was unplugged or its other end closed
    // (receive thread). The port stays open until Close().
    virtual void OnPortError(int nError) { (void)nError; }

private:
    int OpenDevice();
    void ReceiveLoop();

    mutable std::mutex m_mtxPort; // settings and the device handle
    std::mutex m_mtxWrite;        // one writer at a time on the device
    std::string m_strPath;
    uint32_t m_dwBaud = 115200;
    uint8_t m_byDataBits = 8;
    uint8_t m_byStopBits = 0;
    uint8_t m_byParity = 0;
    int m_hPort = -1;
    int m_hWake = -1; // eventfd that wakes the receive and write waits on Close
    std::atomic<bool> m_bOpen{false};
    CSafeBuffer m_rxBuffer;
    CFrameSender m_sender;
    std::atomic<uint64_t> m_nLastQueued{0};
    std::thread m_thRecv;
    CTapStream m_rxTap; // receive thread, then Close()
};
