/*
 * Turns tapped link frames into libpcap savefile records, either one at a time as they arrive or
 * as a whole list at once. Both ways run through OnTapFrame, which drops frames of the other link
 * kind, has Packet build the record bytes and hands them to the dumper. Live capture needs a
 * successful Open first; without a dumper, frames are ignored and not counted. WriteFile sets up a
 * local object on a memory stream instead, and the bytes reach the disk only after Close.
 */
#include "link/CaptureFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <pcap/pcap.h>

#include "common/AtomicFile.h"

namespace
{
// Upper bound on the bytes stored per record; a longer packet is cut to it, while the record's len
// still tells the full size.
constexpr int s_nSnapLength = 262144;

// Stores the low 16 bits in network byte order: 0x1234 becomes 0x12, 0x34. The vector must already
// reach past nAt + 1.
void Put16(std::vector<uint8_t>& v, size_t nAt, uint32_t dw)
{
    v[nAt] = uint8_t(dw >> 8);
    v[nAt + 1] = uint8_t(dw);
}

void Put32(std::vector<uint8_t>& v, size_t nAt, uint32_t dw)
{
    Put16(v, nAt, dw >> 16);
    Put16(v, nAt + 2, dw & 0xFFFF);
}

// The Internet checksum: one's complement of the one's complement sum of 16-bit words.
uint32_t SumWords(const uint8_t* p, size_t n, uint32_t dwSum = 0)
{
    for (size_t i = 0; i + 1 < n; i += 2)
        dwSum += uint32_t(p[i]) << 8 | p[i + 1];
    // An odd last byte counts as the high half of a word padded with zero.
    if (n % 2 != 0)
        dwSum += uint32_t(p[n - 1]) << 8;
    return dwSum;
}

uint16_t Fold(uint32_t dwSum)
{
    // One pass may leave a new carry: 0x1FFFF gives 0x10000, then 1, and the result is 0xFFFE.
    while (dwSum >> 16)
        dwSum = (dwSum & 0xFFFF) + (dwSum >> 16);
    return uint16_t(~dwSum);
}
} // namespace

CCaptureFile::~CCaptureFile()
{
    Close();
}

bool CCaptureFile::Open(const std::string& strPath, ETapLink eLink, bool bController,
                        std::string& strError)
{
    Close();
    m_eLink = eLink;
    m_bController = bController;
    m_pPcap = pcap_open_dead(eLink == ETapLink::Udp ? s_nLinkUdp : s_nLinkSerial, s_nSnapLength);
    if (m_pPcap == nullptr)
    {
        strError = "cannot start the capture writer";
        return false;
    }
    m_pDumper = pcap_dump_open(m_pPcap, strPath.c_str());
    if (m_pDumper == nullptr)
    {
        // The message lives in the handle, so it is copied before the handle is closed.
        strError = pcap_geterr(m_pPcap);
        pcap_close(m_pPcap);
        m_pPcap = nullptr;
        return false;
    }
    return true;
}

void CCaptureFile::Close()
{
    if (m_pDumper != nullptr)
        pcap_dump_close(m_pDumper);
    if (m_pPcap != nullptr)
        pcap_close(m_pPcap);
    // Cleared so that a repeated Close, such as the destructor's, does nothing.
    m_pDumper = nullptr;
    m_pPcap = nullptr;
}

void CCaptureFile::OnTapFrame(const stTAPFRAME& frame)
{
    if (m_pDumper == nullptr)
        return;
    if (frame.eLink != m_eLink)
    {
        ++m_nSkipped;
        return;
    }
    const std::vector<uint8_t> vPacket = Packet(frame, m_bController, m_wIpId++);
    pcap_pkthdr header{};
    header.ts.tv_sec = time_t(frame.nTimeUs / 1000000);
    header.ts.tv_usec = suseconds_t(frame.nTimeUs % 1000000);
    header.caplen = bpf_u_int32(std::min<size_t>(vPacket.size(), s_nSnapLength));
    header.len = bpf_u_int32(vPacket.size());
    pcap_dump(reinterpret_cast<u_char*>(m_pDumper), &header, vPacket.data());
    pcap_dump_flush(m_pDumper);
    ++m_nWritten;
}

std::vector<uint8_t> CCaptureFile::Packet(const stTAPFRAME& frame, bool bController,
                                          uint16_t wIpId)
{
    const std::vector<uint8_t>& vData = frame.vBytes;
    if (frame.eLink == ETapLink::Serial)
    {
        // Sent by the controller or received by the other side both mean "from the controller".
        const bool bFromController = (frame.eDir == ETapDir::Sent) == bController;
        std::vector<uint8_t> v;
        v.reserve(vData.size() + 1);
        v.push_back(bFromController ? s_byFromController : s_byToController);
        v.insert(v.end(), vData.begin(), vData.end());
        return v;
    }
    // 100 data bytes give a UDP length of 108 and a packet of 128.
    const size_t nUdp = 8 + vData.size();
    std::vector<uint8_t> v(20 + nUdp);
    v[0] = 0x45;
    Put16(v, 2, uint32_t(v.size()));
    Put16(v, 4, wIpId);
    Put16(v, 6, 0x4000); // don't fragment
    v[8] = 64;
    v[9] = 17; // UDP
    Put32(v, 12, frame.dwSrcIp);
    Put32(v, 16, frame.dwDstIp);
    // Summed once the other header fields are set and while the checksum bytes are still zero.
    Put16(v, 10, Fold(SumWords(v.data(), 20)));
    Put16(v, 20, frame.wSrcPort);
    Put16(v, 22, frame.wDstPort);
    Put16(v, 24, uint32_t(nUdp));
    std::copy(vData.begin(), vData.end(), v.begin() + 28);
    // The UDP checksum over the pseudo-header (addresses, protocol, length) and the datagram.
    uint32_t dwSum = SumWords(v.data() + 12, 8) + 17 + uint32_t(nUdp);
    uint16_t wCheck = Fold(SumWords(v.data() + 20, nUdp, dwSum));
    // In UDP over IPv4 a zero checksum means "none", so a computed zero is sent as 0xFFFF.
    Put16(v, 26, wCheck == 0 ? 0xFFFF : wCheck);
    return v;
}

bool CCaptureFile::WriteFile(const std::string& strPath, const std::vector<stTAPFRAME>& vFrames,
                             bool bController, std::string& strError)
{
    // Built in memory and then written by the one file writer, so that saving over an
    // existing capture keeps its mode and links and never leaves half a file.
    char* pBuffer = nullptr;
    size_t nBuffer = 0;
    FILE* pStream = ::open_memstream(&pBuffer, &nBuffer);
    if (pStream == nullptr)
    {
        strError = "cannot start the capture writer";
        return false;
    }
    CCaptureFile file;
    file.m_eLink = vFrames.empty() ? ETapLink::Udp : vFrames.front().eLink;
    file.m_bController = bController;
    file.m_pPcap =
        pcap_open_dead(file.m_eLink == ETapLink::Udp ? s_nLinkUdp : s_nLinkSerial, s_nSnapLength);
    if (file.m_pPcap != nullptr)
        file.m_pDumper = pcap_dump_fopen(file.m_pPcap, pStream);
    // No dumper owns the stream yet, so it is closed here; the destructor of file releases the
    // pcap handle.
    if (file.m_pDumper == nullptr)
    {
        std::fclose(pStream);
        std::free(pBuffer);
        strError = "cannot start the capture writer";
        return false;
    }
    for (const stTAPFRAME& frame : vFrames)
        file.OnTapFrame(frame);
    file.Close(); // closes the stream, which completes the buffer
    const bool bOk =
        AtomicFile::Write(strPath, std::string_view(pBuffer, nBuffer), true, &strError);
    std::free(pBuffer);
    return bOk;
}
