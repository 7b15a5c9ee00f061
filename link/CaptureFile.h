#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/FrameTap.h"

typedef struct pcap pcap_t;
typedef struct pcap_dumper pcap_dumper_t;

// A capture file of the tap's frames, written with libpcap in its savefile format (libpcap
// 1.10 writes no pcapng; the savefile is what every capture reader opens). A savefile has one
// link type, so a file holds one kind of link:
// - UDP: link type IPv4, each piece of a datagram as the IPv4/UDP packet with the session's
//   addresses and ports (controller and agent frames alike);
// - serial: link type USER0, each piece behind one byte of direction: 0 = to the controller,
//   1 = from the controller.
// Frames of the other kind are counted and left out.
class CCaptureFile : public IFrameObserver
{
public:
    static constexpr int s_nLinkUdp = 228;    // LINKTYPE_IPV4
    static constexpr int s_nLinkSerial = 147; // LINKTYPE_USER0
    static constexpr uint8_t s_byToController = 0;
    static constexpr uint8_t s_byFromController = 1;

    CCaptureFile() = default;
    ~CCaptureFile() override;
    CCaptureFile(const CCaptureFile&) = delete;
    CCaptureFile& operator=(const CCaptureFile&) = delete;

    // bController: this program is the controller (the simulator), so what it sends goes from
    // the controller. Returns false with a reason when the file cannot be written.
    bool Open(const std::string& strPath, ETapLink eLink, bool bController, std::string& strError);
    void Close();
    bool IsOpen() const { return m_pDumper != nullptr; }

    // Writes and flushes one frame, so the file is complete whenever the program stops.
    void OnTapFrame(const stTAPFRAME& frame) override;
    uint64_t Written() const { return m_nWritten; }
    uint64_t Skipped() const { return m_nSkipped; }

    // The packet that stands for a frame in the file.
    static std::vector<uint8_t> Packet(const stTAPFRAME& frame, bool bController,
                                       uint16_t wIpId = 0);
    // Writes frames into a new file (the traffic window's "save as capture"); the link kind of
    // the first frame decides. Returns false with a reason.
    static bool WriteFile(const std::string& strPath, const std::vector<stTAPFRAME>& vFrames,
                          bool bController, std::string& strError);

private:
    pcap_t* m_pPcap = nullptr;
    pcap_dumper_t* m_pDumper = nullptr;
    ETapLink m_eLink = ETapLink::Udp;
    bool m_bController = false;
    uint16_t m_wIpId = 0;
    uint64_t m_nWritten = 0;
    uint64_t m_nSkipped = 0;
};
