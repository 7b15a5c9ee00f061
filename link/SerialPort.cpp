/*
 * Runs a POSIX serial device with a receive thread and a frame sender that calls back for writes,
 * timeouts and idling. Create() sets up the sender, the wake event, the device and the receive
 * thread in that order, and Close() ends the workers before the descriptors go. The open flag
 * stops the loops between waits, while the wake event gets them out of poll(). The port mutex
 * guards the settings and the device handle; the write mutex is held for a whole write.
 * Enumeration needs no port object and keeps its source and last count in process-wide state under
 * its own mutex.
 */
#include "link/SerialPort.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <libserialport.h>

namespace
{
struct stSpeed
{
    uint32_t dwBaud;
    speed_t speed;
};

// The rates a port can be opened with; for any other, OpenDevice() returns
// CREATE_SETTINGS_REFUSED.
constexpr stSpeed s_aSpeeds[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool ToSpeed(uint32_t dwBaud, speed_t& speed)
{
    for (const stSpeed& s : s_aSpeeds)
    {
        if (s.dwBaud == dwBaud)
        {
            speed = s.speed;
            return true;
        }
    }
    return false;
}

// Paths in the order a person expects: "ttyS2" before "ttyS10".
bool NaturalLess(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size())
    {
        // The cast is needed because isdigit() is undefined for negative char values.
        const bool bDigitA = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool bDigitB = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (bDigitA && bDigitB)
        {
            size_t iEnd = i;
            size_t jEnd = j;
            while (iEnd < a.size() && std::isdigit(static_cast<unsigned char>(a[iEnd])))
                ++iEnd;
            while (jEnd < b.size() && std::isdigit(static_cast<unsigned char>(b[jEnd])))
                ++jEnd;
            // Compare the numbers without converting them: skip leading zeros, then the
            // longer run is the larger number.
            size_t iNum = i;
            size_t jNum = j;
            // One digit is left in any case, so "0" and "00" both compare as "0".
            while (iNum + 1 < iEnd && a[iNum] == '0')
                ++iNum;
            while (jNum + 1 < jEnd && b[jNum] == '0')
                ++jNum;
            if (iEnd - iNum != jEnd - jNum)
                return iEnd - iNum < jEnd - jNum;
            const int nCmp = a.compare(iNum, iEnd - iNum, b, jNum, jEnd - jNum);
            if (nCmp != 0)
                return nCmp < 0;
            // Equal numbers are skipped as a whole, whatever their leading zeros: "ttyS01" and
            // "ttyS1" rank as equal.
            i = iEnd;
            j = jEnd;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One path is used up here, and the one with nothing left comes first: "ttyS" before "ttyS1".
    return a.size() - i < b.size() - j;
}

// Guards the three variables below, which all port objects share.
std::mutex s_mtxEnum;
stSerialPortSource s_source;
size_t s_nLastCount = 0;
bool s_bCountChanged = false;
} // namespace

CSerialPort::CSerialPort()
    : m_sender(s_nLinePrefix,
               CFrameSender::stHooks{
                   [this](const uint8_t* pFrame, int nLength) { return WriteNow(pFrame, nLength); },
                   // Message number 0 counts as none: such a frame is simply written again.
                   [this](int nMsg)
                   {
                       if (nMsg != 0)
                           OnRxTimeout(nMsg);
                   },
                   [this] { OnIdle(); },
               })
{
}

// Virtual calls no longer reach a derived class at this point, so a class that overrides the hooks
// has to call Close() in its own destructor, while its members still exist.
CSerialPort::~CSerialPort()
{
    Close();
}

void CSerialPort::SetPort(const std::string& strPath)
{
    std::lock_guard<std::mutex> lock(m_mtxPort);
    m_strPath = strPath;
}

std::string CSerialPort::GetPort() const
{
    std::lock_guard<std::mutex> lock(m_mtxPort);
    return m_strPath;
}

// Only stores the values; the device gets them in the next OpenDevice(), which also checks them.
void CSerialPort::SetLine(uint32_t dwBaud, uint8_t byDataBits, uint8_t byStopBits, uint8_t byParity)
{
    std::lock_guard<std::mutex> lock(m_mtxPort);
    m_dwBaud = dwBaud;
    m_byDataBits = byDataBits;
    m_byStopBits = byStopBits;
    m_byParity = byParity;
}

uint32_t CSerialPort::GetBaud() const
{
    std::lock_guard<std::mutex> lock(m_mtxPort);
    return m_dwBaud;
}

int CSerialPort::Create()
{
    Close();
    if (m_sender.Start() == 0)
        return CREATE_WORKERS_FAILED;
    m_hWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_hWake < 0)
    {
        Close();
        return CREATE_WORKERS_FAILED;
    }
    const int nOpen = OpenDevice();
    if (nOpen != CREATE_OK)
    {
        Close();
        return nOpen;
    }
    // Set before the workers get going: WriteNow() refuses while the flag is false, and
    // ReceiveLoop() would return at its first check.
    m_bOpen = true;
    m_sender.Activate();
    try
    {
        m_thRecv = std::thread(&CSerialPort::ReceiveLoop, this);
    }
    catch (const std::system_error&)
    {
        Close();
        return CREATE_RX_THREAD_FAILED;
    }
    return CREATE_OK;
}

int CSerialPort::OpenDevice()
{
    std::lock_guard<std::mutex> lock(m_mtxPort);
    if (m_strPath.empty())
        return CREATE_OPEN_FAILED;
    // O_NONBLOCK keeps open() from waiting for a carrier and makes later reads and writes return
    // EAGAIN, which the loops here rely on. O_NOCTTY keeps the device from becoming the
    // controlling terminal.
    const int hPort = ::open(m_strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (hPort < 0)
        return CREATE_OPEN_FAILED;
    // Exclusive, as the port has always been opened: a second program gets "busy".
    if (::flock(hPort, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(hPort);
        // A busy port gives the same code as a missing one.
        return CREATE_OPEN_FAILED;
    }
    ::ioctl(hPort, TIOCEXCL);

    termios tio{};
    speed_t speed = B0;
    // All checks come before the first change, so a refused port keeps its line settings. The
    // limits on the data bits also keep the index into s_aSize within 0 to 3.
    if (::tcgetattr(hPort, &tio) != 0 || !ToSpeed(m_dwBaud, speed) || m_byDataBits < 5 ||
        m_byDataBits > 8)
    {
        ::ioctl(hPort, TIOCNXCL);
        ::close(hPort);
        return CREATE_SETTINGS_REFUSED;
    }
    // Raw bytes, no echo, no line editing; flow control off in both directions. DTR and RTS
    // stay as the driver has them.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CREAD turns the receiver on; CLOCAL ignores the modem lines, so a missing carrier does not
    // count as a hang-up.
    tio.c_cflag |= CREAD | CLOCAL;
    static constexpr tcflag_t s_aSize[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= s_aSize[m_byDataBits - 5];
    // Any code other than 0 gives two stop bits.
    if (m_byStopBits != 0)
        tio.c_cflag |= CSTOPB;
    // Parity code 1 is odd and 2 is even; any other value means none.
    if (m_byParity == 1 || m_byParity == 2)
    {
        tio.c_cflag |= PARENB;
        if (m_byParity == 1)
            tio.c_cflag |= PARODD;
    }
    // Reads return at once with what is there.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(hPort, TCSANOW, &tio) != 0)
    {
        ::ioctl(hPort, TIOCNXCL);
        ::close(hPort);
        return CREATE_SETTINGS_REFUSED;
    }
    ::tcflush(hPort, TCIOFLUSH);
    // The handle is published only after every step succeeded; the failure paths close the local
    // one and leave m_hPort at -1.
    m_hPort = hPort;
    return CREATE_OK;
}

// May return fewer bytes than nCount when the time runs out, the device fails or Close() wakes the
// wait. The limit counts ten bits per byte on the wire: 100 bytes get 1000 + 8 ms at 115200 baud
// and 1000 + 833 ms at 1200 baud.
int CSerialPort::WriteNow(const uint8_t* pBytes, int nCount)
{
    if (!m_bOpen || pBytes == nullptr || nCount <= 0)
        return 0;
    // Held for the whole write so that two frames cannot mix. The port mutex is taken inside it
    // just long enough to copy the handle and rate, so a slow write does not block GetPort() or
    // SetPort().
    std::lock_guard<std::mutex> lockWrite(m_mtxWrite);
    int hPort = -1;
    uint32_t dwBaud = 0;
    {
        std::lock_guard<std::mutex> lock(m_mtxPort);
        hPort = m_hPort;
        dwBaud = m_dwBaud;
    }
    if (hPort < 0)
        return 0;
    // Reported before the bytes leave, so that the answer is never seen first.
    if (CFrameTap& tap = CFrameTap::Process(); tap.IsOn())
    {
        stTAPFRAME head;
        head.nTimeUs = CFrameTap::NowUs();
        head.eDir = ETapDir::Sent;
        head.eLink = ETapLink::Serial;
        tap.ReportBytes(std::move(head), pBytes, size_t(nCount));
    }
    // The bytes get their wire time and one second more to leave the driver buffer.
    const auto tpDue = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(1000 + int64_t(nCount) * 10000 / dwBaud);
    int nWritten = 0;
    while (nWritten < nCount && m_bOpen)
    {
        const ssize_t n = ::write(hPort, pBytes + nWritten, static_cast<size_t>(nCount - nWritten));
        if (n > 0)
        {
            nWritten += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        // Recomputed on each turn, so all partial writes of a frame share one limit.
        const auto msLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
            tpDue - std::chrono::steady_clock::now());
        if (msLeft.count() <= 0)
            break;
        pollfd aPoll[2] = {{hPort, POLLOUT, 0}, {m_hWake, POLLIN, 0}};
        if (::poll(aPoll, 2, static_cast<int>(msLeft.count())) <= 0 && errno != EINTR)
            break;
        if (aPoll[1].revents != 0 || (aPoll[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            break;
    }
    // Reached after an early break too, so an attempt that wrote little or nothing is also noted.
    m_sender.NoteWrite();
    return nWritten;
}

int CSerialPort::Queue(int nMsg, int nCount, const uint8_t* pBytes, uint32_t dwTimeoutMs)
{
    if (!m_bOpen)
        return 0;
    // Baud rate 0 keeps the port's settings; 8 data bits, one stop bit, no parity.
    const uint8_t abyPrefix[s_nLinePrefix] = {0, 0, 0, 0, 8, 0, 0, 0};
    const uint64_t nSeq = m_sender.Queue(nMsg, pBytes, nCount, dwTimeoutMs, abyPrefix);
    if (nSeq == 0)
        return 0;
    // Kept for WaitQueuedWritten(), which waits for this entry.
    m_nLastQueued = nSeq;
    return 1;
}

bool CSerialPort::WaitQueuedWritten(std::chrono::milliseconds timeout)
{
    // The number is read once, so entries queued during the wait do not lengthen it.
    return m_sender.WaitWritten(m_nLastQueued.load(), timeout);
}

void CSerialPort::Close()
{
    m_rxBuffer.Clear();
    m_sender.Deactivate();
    // Cleared before the wake: a loop between two waits ends at its own check of the flag, one
    // inside poll() ends through the event.
    m_bOpen = false;
    if (m_hWake >= 0)
    {
        const uint64_t nOne = 1;
        // Wakes the receive wait and any write wait; the event stays set until it is closed.
        [[maybe_unused]] const ssize_t n = ::write(m_hWake, &nOne, sizeof(nOne));
    }
    if (m_thRecv.joinable())
    {
        // A thread cannot join itself; join() would throw. On the receive thread the handle is
        // therefore detached.
        if (m_thRecv.get_id() == std::this_thread::get_id())
            m_thRecv.detach();
        else
        {
            m_thRecv.join();
            // m_rxTap has no lock and belongs to the receive thread, so it may be touched here
            // only after the join.
            m_rxTap.Flush(CFrameTap::Process());
        }
    }
    // Comes after the wake, because the send thread may be inside WriteNow() waiting for the
    // device, at a low baud rate for well over a second.
    m_sender.Stop();
    {
        std::lock_guard<std::mutex> lock(m_mtxPort);
        if (m_hPort >= 0)
        {
            // TIOCMBIC clears only the bits named, so RTS keeps its state.
            int nDtr = TIOCM_DTR;
            ::ioctl(m_hPort, TIOCMBIC, &nDtr);
            // Pending input is discarded; the output is not: the last frame written is the
            // disconnect, and discarding the output buffer would cut it off the wire (on a
            // pseudo-terminal, even the bytes the other end has not read yet).
            ::tcflush(m_hPort, TCIFLUSH);
            ::ioctl(m_hPort, TIOCNXCL);
            ::close(m_hPort);
            m_hPort = -1;
        }
    }
    // Closed after the workers have ended, since their waits poll this descriptor. With both
    // handles at -1, a further Close() finds nothing left to release.
    if (m_hWake >= 0)
    {
        ::close(m_hWake);
        m_hWake = -1;
    }
    // Cleared a second time because the receive thread may have appended bytes between the first
    // clearing and the join.
    m_rxBuffer.Clear();
}

void CSerialPort::SetIdleLimit(uint32_t dwLimitMs)
{
    m_sender.SetIdleLimit(dwLimitMs);
}

// Runs until the wake event, a cleared open flag or a device error. Only the last is reported
// through OnPortError(), and at most once, because the loop returns right after it.
void CSerialPort::ReceiveLoop()
{
    int hPort = -1;
    {
        std::lock_guard<std::mutex> lock(m_mtxPort);
        hPort = m_hPort;
    }
    uint8_t abyChunk[1024];
    while (m_bOpen)
    {
        pollfd aPoll[2] = {{hPort, POLLIN, 0}, {m_hWake, POLLIN, 0}};
        // There is no time limit, so on a quiet line only the wake event ends this wait.
        if (::poll(aPoll, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            OnPortError(errno);
            return;
        }
        // Checked before the data: bytes that are still pending when the port closes are not
        // delivered.
        if (aPoll[1].revents != 0 || !m_bOpen)
            return;
        int nError = 0;
        // Input is tested before the hang-up flags, so bytes that arrived ahead of a hang-up are
        // read first. Each turn takes at most 1024 bytes; 1500 waiting bytes need at least two.
        if ((aPoll[0].revents & POLLIN) != 0)
        {
            const ssize_t n = ::read(hPort, abyChunk, sizeof(abyChunk));
            if (n > 0)
            {
                if (CFrameTap& tap = CFrameTap::Process(); tap.IsOn())
                {
                    stTAPFRAME head;
                    head.nTimeUs = CFrameTap::NowUs();
                    head.eDir = ETapDir::Received;
                    head.eLink = ETapLink::Serial;
                    m_rxTap.Feed(tap, head, abyChunk, static_cast<size_t>(n));
                }
                m_rxBuffer.Append(abyChunk, static_cast<size_t>(n));
                OnRxData(m_rxBuffer.Size());
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // A read of 0 bytes after POLLIN means the end of the input. It does not set errno, so
            // EIO stands in for it.
            nError = n < 0 ? errno : EIO;
        }
        else if ((aPoll[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        {
            nError = EIO;
        }
        if (nError != 0)
        {
            // The device is gone (or its other end closed); polling it again would only spin.
            OnPortError(nError);
            return;
        }
    }
}

// Works on a copy of the source, so the lock is not held during the system query, and paths from
// the environment never get into s_source.
std::vector<stSerialPortInfo> CSerialPort::EnumeratePorts()
{
    stSerialPortSource source;
    {
        std::lock_guard<std::mutex> lock(s_mtxEnum);
        source = s_source;
    }
    if (const char* pszExtra = std::getenv("KORDEX_SERIAL_EXTRA"))
    {
        std::string strExtra = pszExtra;
        size_t nStart = 0;
        while (nStart <= strExtra.size())
        {
            // Without a further ':' the end is clipped to the string's size, so the last piece is
            // taken as well. "/dev/pts/3:/dev/pts/4" gives the pieces at 0 to 10 and 11 to 21;
            // then nStart is 22 and the loop ends. Empty pieces are skipped.
            const size_t nEnd = std::min(strExtra.find(':', nStart), strExtra.size());
            if (nEnd > nStart)
                source.vExtra.push_back(strExtra.substr(nStart, nEnd - nStart));
            nStart = nEnd + 1;
        }
    }

    std::vector<stSerialPortInfo> vPorts;
    if (source.bSystemPorts)
    {
        sp_port** ppList = nullptr;
        // If the system list cannot be read, the extra paths are still listed.
        if (sp_list_ports(&ppList) == SP_OK && ppList != nullptr)
        {
            for (int i = 0; ppList[i] != nullptr; ++i)
            {
                const char* pszName = sp_get_port_name(ppList[i]);
                const char* pszDescription = sp_get_port_description(ppList[i]);
                // The strings are copied here because sp_free_port_list() releases the originals.
                if (pszName != nullptr)
                    vPorts.push_back({pszName, pszDescription != nullptr ? pszDescription : ""});
            }
            sp_free_port_list(ppList);
        }
    }
    for (const std::string& strPath : source.vExtra)
    {
        struct stat st
        {
        };
        // stat() follows symbolic links, so a link to a character device counts as present.
        // Duplicates are found by path text alone, so a link and its target can both be listed.
        const bool bPresent = ::stat(strPath.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
        const bool bListed =
            std::any_of(vPorts.begin(), vPorts.end(),
                        [&](const stSerialPortInfo& p) { return p.strPath == strPath; });
        if (bPresent && !bListed)
            vPorts.push_back({strPath, ""});
    }
    std::sort(vPorts.begin(), vPorts.end(),
              [](const stSerialPortInfo& a, const stSerialPortInfo& b)
              { return NaturalLess(a.strPath, b.strPath); });

    std::lock_guard<std::mutex> lock(s_mtxEnum);
    // Only the counts are compared: one port removed and another added between two calls gives
    // false. The first enumeration compares with 0, so it gives true as soon as one port is found.
    s_bCountChanged = vPorts.size() != s_nLastCount;
    s_nLastCount = vPorts.size();
    return vPorts;
}

// Goes through EnumeratePorts(), so this call also renews what PortCountChanged() returns.
std::vector<std::string> CSerialPort::EnumeratePortPaths()
{
    std::vector<std::string> vPaths;
    for (const stSerialPortInfo& port : EnumeratePorts())
        vPaths.push_back(port.strPath);
    return vPaths;
}

// Does not look at the ports itself; the answer stays the same until the next enumeration.
bool CSerialPort::PortCountChanged()
{
    std::lock_guard<std::mutex> lock(s_mtxEnum);
    return s_bCountChanged;
}

void CSerialPort::SetPortSource(const stSerialPortSource& source)
{
    std::lock_guard<std::mutex> lock(s_mtxEnum);
    s_source = source;
}

stSerialPortSource CSerialPort::GetPortSource()
{
    std::lock_guard<std::mutex> lock(s_mtxEnum);
    return s_source;
}
