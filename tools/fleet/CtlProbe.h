#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/LiveStatus.h"

// One look at one controller for monitoring: the identity-only open (identity and status block,
// no read-all), the lamp queries of both projectors, and for a unit that does not answer, why.
// Shared by "kordexctl fleet status" and kordex-exporter.
namespace CtlProbe
{
enum class eREACH
{
    Ok,
    NoAnswer,    // nothing came back
    Refused,     // the host said that nothing listens on the port
    WrongDevice, // something answers, but not as a controller
    Lost,        // answered, then stopped in the middle of the exchange
    BadAddress,  // the address cannot be opened
};

struct stOPTIONS
{
    std::chrono::milliseconds timeout{5000}; // the whole open
    int nConnectTries = 2;
    // How long a lamp query may take to bring its status report; a projector that does not
    // answer costs this much once per projector.
    std::chrono::milliseconds lampWait{300};
    bool bLampQueries = true;
    // How long the look at a silent unit waits for a refusal or a stray answer.
    std::chrono::milliseconds diagnoseWait{200};
};

struct stPROBE
{
    eREACH eReach = eREACH::NoAnswer;
    std::string strReason;  // one line, for a unit that is not Ok
    double dSeconds = 0;    // the whole probe
    double dRttSeconds = 0; // one exchange (the status request)
    std::string strName;
    std::string strFirmware; // "A.B.C.D"
    std::array<uint8_t, 4> abyFirmware{};
    std::string strHdmi;
    LiveStatus::stSTATE state;
    // Lamp hours of projectors #1 and #2 where the controller answered the lamp query.
    std::array<std::optional<uint16_t>, 2> anLampHours;

    bool IsUp() const { return eReach == eREACH::Ok; }
};

// "ok", "no_answer", "refused", "wrong_device", "lost", "bad_address".
const char* ReachName(eREACH eReach);

// Probes the controller at "host[:port]" (default port 65535).
stPROBE Probe(const std::string& strAddress, const stOPTIONS& options);

// Probes every address, nJobs at a time; results in the order of the addresses.
std::vector<stPROBE> ProbeAll(const std::vector<std::string>& vAddresses, int nJobs,
                              const stOPTIONS& options);

// Sends one identity request to strAddress from a connected socket and tells what comes back
// within wait: Refused, WrongDevice (bytes that hold no controller frame), Ok (a frame), or
// NoAnswer. Used once the session found nobody, to say why.
eREACH Diagnose(const std::string& strAddress, std::chrono::milliseconds wait);
} // namespace CtlProbe
