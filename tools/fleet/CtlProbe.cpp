/*
 * Takes one look at a controller and sorts the outcome into a reach code, with identity, status
 * and lamp hours when it answers. Probe opens an identity-only CCtlConnection and, if nobody
 * completes the connect exchange, lets Diagnose ask again from a plain UDP socket to find the
 * reason. After a successful open the lamp queries come first and the status is decoded last, with
 * the protocol object's data read under LockInfo. ProbeAll spreads Probe calls over the worker
 * pool, each with a connection of its own.
 */
#include "tools/fleet/CtlProbe.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <cstdio>
#include <sstream>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/TextFormat.h"
#include "link/KordexSock.h"
#include "protocol/ConfigFile.h"
#include "protocol/KordexFrame.h"
#include "tools/fleet/CtlConnection.h"
#include "tools/fleet/CtlPool.h"

namespace CtlProbe
{
namespace
{
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point tp)
{
    return std::chrono::duration<double>(Clock::now() - tp).count();
}

using TextFormat::VersionText;

// A UDP socket connected to the address, so that the system reports a refusal to it.
int ConnectedSocket(const std::string& strAddress)
{
    std::string strHost;
    int nPort = 0;
    if (!CKordexSock::ParseAddress(strAddress, strHost, nPort))
        return -1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* pResult = nullptr;
    if (::getaddrinfo(strHost.c_str(), nullptr, &hints, &pResult) != 0 || pResult == nullptr)
        return -1;
    // The AF_INET hint is what makes this cast valid. The first address is copied out because the
    // result list is freed next.
    sockaddr_in addr = *reinterpret_cast<const sockaddr_in*>(pResult->ai_addr);
    ::freeaddrinfo(pResult);
    // getaddrinfo was given no service, so the port is filled in here, in network byte order.
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    // Never towards a broadcast address: the probe asks one unit.
    if (addr.sin_addr.s_addr == INADDR_BROADCAST)
        return -1;
    const int hSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (hSocket < 0)
        return -1;
    // On a datagram socket connect sends nothing; it fixes the peer, so recv later delivers
    // datagrams from that address alone.
    if (::connect(hSocket, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0)
    {
        ::close(hSocket);
        return -1;
    }
    return hSocket;
}

bool HoldsFrame(const uint8_t* pBytes, size_t nCount)
{
    // Every offset is tried, so a frame behind leading foreign bytes is found too.
    for (size_t i = 0; i < nCount; ++i)
        if (KordexFrame::CheckFrame(pBytes + i, nCount - i) > 1)
            return true;
    return false;
}

// Why the session found nobody, in words.
std::string FailureReason(eREACH eReach, const std::string& strAddress)
{
    switch (eReach)
    {
    case eREACH::Refused:
        return "refused: nothing listens at " + strAddress;
    case eREACH::WrongDevice:
        return "wrong device: " + strAddress + " answers, but not as a controller";
    // Ok comes from Diagnose here: a frame came back although the session's connect had failed.
    case eREACH::Ok:
        return "answers at " + strAddress + ", but not to the connect exchange";
    // BadAddress ends up here as well, which fits Probe reporting it as NoAnswer.
    default:
        return "no answer from " + strAddress;
    }
}
} // namespace

const char* ReachName(eREACH eReach)
{
    switch (eReach)
    {
    case eREACH::Ok:
        return "ok";
    case eREACH::NoAnswer:
        return "no_answer";
    case eREACH::Refused:
        return "refused";
    case eREACH::WrongDevice:
        return "wrong_device";
    case eREACH::Lost:
        return "lost";
    case eREACH::BadAddress:
        return "bad_address";
    }
    // Reached by a value outside the enumeration; the switch has no default, so a compiler can
    // warn about an enumerator left out.
    return "unknown";
}

eREACH Diagnose(const std::string& strAddress, std::chrono::milliseconds wait)
{
    const int hSocket = ConnectedSocket(strAddress);
    if (hSocket < 0)
        return eREACH::BadAddress;
    const std::vector<uint8_t> vFrame = KordexFrame::BuildRequest(KMSG_IDENTITY, {});
    eREACH eResult = eREACH::NoAnswer;
    if (::send(hSocket, vFrame.data(), vFrame.size(), MSG_NOSIGNAL) < 0)
        eResult = errno == ECONNREFUSED ? eREACH::Refused : eREACH::NoAnswer;
    else
    {
        // The end is fixed once, so an interrupted recv continues with the time that is left
        // instead of starting the wait again.
        const auto tpEnd = Clock::now() + wait;
        for (;;)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(tpEnd - Clock::now());
            // The rest is cut to whole milliseconds, so 0.4 ms left counts as over.
            if (left.count() <= 0)
                break;
            pollfd fd{hSocket, POLLIN, 0};
            // A timeout and a poll error both leave NoAnswer in place. A refusal wakes poll
            // although just POLLIN is asked for, because error conditions are reported regardless;
            // recv then returns it as ECONNREFUSED.
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                break;
            uint8_t abyBuffer[2048];
            const ssize_t n = ::recv(hSocket, abyBuffer, sizeof(abyBuffer), 0);
            if (n < 0 && errno == ECONNREFUSED)
            {
                eResult = eREACH::Refused;
                break;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            // The first datagram with content decides, and later ones are not read.
            eResult =
                HoldsFrame(abyBuffer, static_cast<size_t>(n)) ? eREACH::Ok : eREACH::WrongDevice;
            break;
        }
    }
    ::close(hSocket);
    return eResult;
}

stPROBE Probe(const std::string& strAddress, const stOPTIONS& options)
{
    const auto tpStart = Clock::now();
    stPROBE probe;
    // Open dereferences pErr for its progress even when quiet, so the context needs a real stream.
    // It is declared before conn and so outlives it.
    std::ostringstream sink;
    stCTLCONTEXT ctx;
    ctx.strHost = strAddress;
    ctx.connectTimeout = options.timeout;
    ctx.nConnectTries = options.nConnectTries;
    ctx.pOut = &sink;
    ctx.pErr = &sink;
    ctx.bQuiet = true;
    ctx.bIdentityOnly = true;
    CCtlConnection conn(ctx);

    // One exchange: from the identity answer to the status answer that it sets off.
    Clock::time_point tpIdentity{};
    conn.OnData(
        [&](int nMsg, int32_t)
        {
            // A default time point means that no identity has been seen, and 0 that nothing has
            // been measured. Identity at 10 ms and status at 14 ms give 0.004 s; later answers do
            // not change it.
            if (nMsg == KMSG_IDENTITY && tpIdentity == Clock::time_point{})
                tpIdentity = Clock::now();
            else if (nMsg == KMSG_STATUS && tpIdentity != Clock::time_point{} &&
                     probe.dRttSeconds == 0)
                probe.dRttSeconds = SecondsSince(tpIdentity);
        });
    std::string strError;
    const int nOpen = conn.Open(&strError);
    // The observer refers to tpIdentity, which is declared after conn and destroyed before it, so
    // it is taken off once the open is over.
    conn.OnData(nullptr);
    if (nOpen < 0)
    {
        switch (nOpen)
        {
        case CLinkSession::RESULT_OPEN_FAILED:
            probe.eReach = eREACH::BadAddress;
            probe.strReason = strError;
            break;
        case CLinkSession::RESULT_LOST:
            probe.eReach = eREACH::Lost;
            probe.strReason = strError;
            break;
        default:
        {
            // Nobody completed the connect exchange: look once more, from a socket that hears
            // a refusal, and tell a silent address from a wrong device.
            const eREACH eWhy = Diagnose(strAddress, options.diagnoseWait);
            // The session did get started on this address, so BadAddress from the second look is
            // reported as NoAnswer. A frame without a completed connect counts as WrongDevice.
            probe.eReach = eWhy == eREACH::Ok           ? eREACH::WrongDevice
                           : eWhy == eREACH::BadAddress ? eREACH::NoAnswer
                                                        : eWhy;
            // The text is made from eWhy before the mapping, so a unit that did send a frame gets
            // its own wording.
            probe.strReason = FailureReason(eWhy, strAddress);
            break;
        }
        }
        probe.dSeconds = SecondsSince(tpStart);
        return probe;
    }

    {
        // The scope gives the lock back before the lamp queries run the event loop.
        auto lock = conn.Func().LockInfo();
        const stKORDEXIDENT& ident = *conn.Func().GetIdentity();
        probe.strName = ConfigFile::DeviceNameUtf8(ident);
        std::copy(std::begin(ident.byFwVersion), std::end(ident.byFwVersion),
                  probe.abyFirmware.begin());
        probe.strFirmware = VersionText(ident.byFwVersion);
        probe.strHdmi = ConfigFile::HdmiModelUtf8(ident);
    }

    if (options.bLampQueries)
    {
        // The controller forwards the query to the projector and reports the hours in the
        // status report that follows the projector's reply; no report means no answer.
        for (int p = 0; p < 2; ++p)
        {
            // Taken before the command goes out, so a status report that arrived earlier is not
            // mistaken for the reply.
            const size_t nFrom = conn.RxCount();
            // Projectors are numbered from 1 in the command and from 0 in the array. A command
            // that is not accepted ends the queries and leaves the hours empty, but the probe
            // still succeeds.
            if (conn.Func().ProjectorCommand(static_cast<uint8_t>(p + 1),
                                             LiveStatus::s_byQueryLamp) != 1)
                break;
            const bool bReport = conn.Wait(
                [&]
                {
                    for (size_t i = nFrom; i < conn.RxCount(); ++i)
                        if (conn.Rx(i).nMsg == KMSG_LIVE_STATUS)
                            return true;
                    return false;
                },
                options.lampWait, &strError);
            // A silent projector just leaves its hours empty, and two of them cost 2 x 300 ms by
            // default. A lost link ends the probe, with the identity already read still in the
            // result.
            if (conn.IsLost())
            {
                probe.eReach = eREACH::Lost;
                probe.strReason = strError;
                probe.dSeconds = SecondsSince(tpStart);
                return probe;
            }
            if (bReport)
            {
                auto lock = conn.Func().LockInfo();
                probe.anLampHours[size_t(p)] =
                    LiveStatus::Decode(*conn.Func().GetConfig()).awLampHours[size_t(p)];
            }
        }
    }
    {
        // Decoded after the lamp queries, so the state includes the status reports they brought.
        auto lock = conn.Func().LockInfo();
        probe.state = LiveStatus::Decode(*conn.Func().GetConfig());
    }
    probe.eReach = eREACH::Ok;
    conn.Close();
    probe.dSeconds = SecondsSince(tpStart);
    return probe;
}

std::vector<stPROBE> ProbeAll(const std::vector<std::string>& vAddresses, int nJobs,
                              const stOPTIONS& options)
{
    // The results are sized up front: each worker writes its own element, so no lock is needed and
    // the order of the addresses is kept.
    std::vector<stPROBE> vProbes(vAddresses.size());
    CtlPool::Run(0, vAddresses.size(), nJobs,
                 [&](size_t i) { vProbes[i] = Probe(vAddresses[i], options); });
    return vProbes;
}
} // namespace CtlProbe
