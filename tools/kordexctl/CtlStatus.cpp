#include "tools/kordexctl/CtlStatus.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <thread>

#include "common/Utf8Text.h"
#include "tools/fleet/CtlProgress.h"
#include "tools/kordexctl/CtlColumns.h"
#include "tools/kordexctl/CtlJson.h"

namespace CtlStatus
{
namespace
{
using CtlFleet::stFLEETUNIT;
using Clock = std::chrono::steady_clock;

// The pointer goes into the caller's list and holds only while that list is unchanged.
const stVALUE* Find(const Values& values, const std::string& strKey)
{
    for (const stVALUE& value : values)
        if (value.strKey == strKey)
            return &value;
    return nullptr;
}

// A dash stands for a key the report lacks, which is how an offline unit fills most of its table
// row.
std::string Text(const Values& values, const std::string& strKey)
{
    const stVALUE* pValue = Find(values, strKey);
    return pValue != nullptr ? pValue->strText : "-";
}

// Numbers arrive already formatted and go out unquoted, so bNumber may be set only for text that
// is a valid JSON number.
std::string JsonValue(const stVALUE& value)
{
    return value.bNumber ? value.strText : CtlJson::Quote(value.strText);
}

std::string JsonLine(const stFLEETUNIT& unit, const Values& values)
{
    std::string strLine = "{" + CtlFleet::UnitJson(unit);
    for (const stVALUE& value : values)
        strLine += ", " + CtlJson::Quote(value.strKey) + ": " + JsonValue(value);
    return strLine + "}";
}

void PrintTable(std::ostream& out, const std::vector<stFLEETUNIT>& vUnits,
                const std::vector<Values>& vReports)
{
    std::vector<std::vector<std::string>> vRows = {
        {"PLACE", "ROOM", "ADDRESS", "STATE", "RTT", "NAME", "FIRMWARE", "PRESET", "MODE",
         "PROJ #1", "LAMP #1", "PROJ #2", "LAMP #2", "MOTORS"}};
    for (size_t i = 0; i < vUnits.size(); ++i)
    {
        const Values& r = vReports[i];
        std::string strState = Text(r, "state");
        if (strState == "offline")
            strState += " (" + Text(r, "reach") + ")";
        const bool bUp = Find(r, "name") != nullptr;
        vRows.push_back({vUnits[i].strPlace1, vUnits[i].strPlace2, vUnits[i].strAddress, strState,
                         bUp ? Text(r, "rtt_ms") + " ms" : "-", Text(r, "name"),
                         Text(r, "firmware"), Text(r, "preset"), Text(r, "mode"),
                         Text(r, "projector1"), Text(r, "projector1_lamp_hours"),
                         Text(r, "projector2"), Text(r, "projector2_lamp_hours"),
                         bUp ? Text(r, "motor1") + "/" + Text(r, "motor2") : "-"});
    }
    CtlColumns::Print(out, std::move(vRows));
}

std::string ClockText()
{
    const std::time_t now = std::time(nullptr);
    std::tm tmNow{};
    ::localtime_r(&now, &tmNow);
    char sz[32];
    std::strftime(sz, sizeof(sz), "%H:%M:%S", &tmNow);
    return sz;
}
} // namespace

Values Report(const CtlProbe::stPROBE& probe)
{
    Values values;
    auto add = [&](std::string strKey, std::string strText, bool bNumber = false) {
        values.push_back({std::move(strKey), std::move(strText), bNumber});
    };
    auto number = [&](std::string strKey, long long n)
    { add(std::move(strKey), std::to_string(n), true); };
    if (!probe.IsUp())
    {
        // Offline is a state of its own: a unit in standby answers, an offline one does not.
        add("state", "offline");
        add("reach", CtlProbe::ReachName(probe.eReach));
        add("reason", probe.strReason);
        // An offline report ends with these three keys, so when a unit goes down Changes lists its
        // other keys as "-> (none)", except the round trip.
        return values;
    }
    const LiveStatus::stSTATE& state = probe.state;
    add("state", state.bOn ? "on" : "standby");
    add("reach", "ok");
    char sz[32];
    // Seconds become milliseconds with two decimals: 0.01234 gives "12.34".
    std::snprintf(sz, sizeof(sz), "%.2f", probe.dRttSeconds * 1000);
    add("rtt_ms", sz, true);
    add("name", probe.strName);
    add("firmware", probe.strFirmware);
    add("hdmi_model", probe.strHdmi);
    number("preset", state.bPreset2 ? 2 : 1);
    // Modes count from 0 in the state and from 1 in the report: 0 to 4 become 1 to 5, and anything
    // higher becomes the text "none".
    if (state.nMode <= 4)
        number("mode", state.nMode + 1);
    else
        add("mode", "none");
    add("projector", state.aProjectors[0].bPower ? "on" : "off");
    for (int p = 1; p <= 2; ++p)
    {
        const std::string strKey = "projector" + std::to_string(p);
        add(strKey, state.aProjectors[size_t(p)].bPower ? "on" : "off");
        // Lamp hours start at index 0 but the numbered projectors at index 1, hence p - 1. Without
        // a value the key is left out rather than written as 0.
        if (const auto& nHours = probe.anLampHours[size_t(p - 1)])
            number(strKey + "_lamp_hours", *nHours);
    }
    for (int m = 0; m < 2; ++m)
        add("motor" + std::to_string(m + 1), LiveStatus::MotorName(state.anMotors[size_t(m)]));
    std::string strMuted;
    for (size_t c = 0; c < state.abyLevels.size(); ++c)
    {
        const uint8_t byLevel = state.abyLevels[c];
        // One byte carries both the level and the mute flag; the mask strips the flag, so muting a
        // channel does not show up as a changed level.
        number(std::string("level_") + LiveStatus::ChannelName(int(c)),
               byLevel & LiveStatus::s_byLevelMask);
        if (byLevel & LiveStatus::s_byLevelMuted)
            strMuted +=
                (strMuted.empty() ? "" : ",") + std::string(LiveStatus::ChannelName(int(c)));
    }
    // Added even when no channel is muted, so the key stays in place and unmuting the last one
    // shows as a changed text.
    add("muted", strMuted);
    return values;
}

// The first pass finds changed and new keys in the order of the new report, the second adds the
// keys that only the old one had.
std::vector<std::string> Changes(const Values& before, const Values& after)
{
    std::vector<std::string> vLines;
    auto line = [&](const std::string& strKey, const stVALUE* pOld, const stVALUE* pNew)
    {
        vLines.push_back(strKey + ": " + (pOld != nullptr ? pOld->strText : "(none)") + " -> " +
                         (pNew != nullptr ? pNew->strText : "(none)"));
    };
    for (const stVALUE& value : after)
    {
        // The round trip changes every round; it is no news.
        if (value.strKey == "rtt_ms")
            continue;
        const stVALUE* pOld = Find(before, value.strKey);
        if (pOld == nullptr || pOld->strText != value.strText)
            line(value.strKey, pOld, &value);
    }
    for (const stVALUE& value : before)
        if (value.strKey != "rtt_ms" && Find(after, value.strKey) == nullptr)
            line(value.strKey, &value, nullptr);
    return vLines;
}

int One(const stCTLCONTEXT& ctx, std::string* pError)
{
    if (ctx.strHost.empty())
    {
        *pError = "status asks a controller on the network (--host)";
        return 2;
    }
    CtlProbe::stOPTIONS options;
    options.timeout =
        std::min<std::chrono::milliseconds>(ctx.connectTimeout, std::chrono::milliseconds(5000));
    options.nConnectTries = ctx.nConnectTries;
    const CtlProbe::stPROBE probe = CtlProbe::Probe(ctx.strHost, options);
    const Values values = Report(probe);
    std::ostream& out = *ctx.pOut;
    if (ctx.bJson)
    {
        std::string strLine = "{\"link\": " + CtlJson::Quote(ctx.strHost);
        for (const stVALUE& value : values)
            strLine += ", " + CtlJson::Quote(value.strKey) + ": " + JsonValue(value);
        out << strLine << "}\n";
    }
    else
    {
        size_t nWidth = 0;
        for (const stVALUE& value : values)
            nWidth = std::max(nWidth, value.strKey.size());
        for (const stVALUE& value : values)
            out << value.strKey << ":" << std::string(nWidth + 2 - value.strKey.size(), ' ')
                << value.strText << "\n";
    }
    if (probe.IsUp())
        return 0;
    *pError = ctx.strHost + ": " + probe.strReason;
    return 1;
}

int Run(const stCTLCONTEXT& ctx, const std::string& strList, int nJobs, const stWATCH& watch,
        std::string* pError)
{
    std::vector<stFLEETUNIT> vUnits;
    if (!CtlFleet::LoadList(strList, &vUnits, pError))
        return 1;
    std::vector<std::string> vAddresses;
    for (const stFLEETUNIT& unit : vUnits)
        vAddresses.push_back(unit.strAddress);
    CtlProbe::stOPTIONS options;
    options.timeout =
        std::min<std::chrono::milliseconds>(ctx.connectTimeout, std::chrono::milliseconds(5000));
    options.nConnectTries = ctx.nConnectTries;
    auto fnSleep = watch.fnSleep ? watch.fnSleep : [](std::chrono::milliseconds wait) {
        std::this_thread::sleep_for(wait);
    };

    std::ostream& out = *ctx.pOut;
    std::vector<Values> vLast;
    size_t nDown = 0;
    for (int nRound = 1;; ++nRound)
    {
        const auto tpRound = Clock::now();
        std::vector<Values> vReports;
        nDown = 0;
        for (const CtlProbe::stPROBE& probe : CtlProbe::ProbeAll(vAddresses, nJobs, options))
        {
            vReports.push_back(Report(probe));
            nDown += probe.IsUp() ? 0 : 1;
        }
        if (vLast.empty())
        {
            if (ctx.bJson)
                for (size_t i = 0; i < vUnits.size(); ++i)
                    out << JsonLine(vUnits[i], vReports[i]) << "\n";
            else
                PrintTable(out, vUnits, vReports);
        }
        else
        {
            size_t nChanged = 0;
            std::string strText;
            for (size_t i = 0; i < vUnits.size(); ++i)
            {
                const std::vector<std::string> vChanges = Changes(vLast[i], vReports[i]);
                if (vChanges.empty())
                    continue;
                ++nChanged;
                if (ctx.bJson)
                {
                    strText += "{" + CtlFleet::UnitJson(vUnits[i]) + ", \"changes\": [";
                    for (size_t c = 0; c < vChanges.size(); ++c)
                        strText += (c == 0 ? "" : ", ") + CtlJson::Quote(vChanges[c]);
                    strText += "], \"now\": " + JsonLine(vUnits[i], vReports[i]) + "}\n";
                }
                else
                    for (const std::string& strChange : vChanges)
                        strText += CtlFleet::UnitTag(vUnits[i]) + " " +
                                   Utf8Text::Printable(strChange) + "\n";
            }
            if (!ctx.bJson)
                out << "--- " << ClockText() << ": "
                    << (nChanged == 0 ? std::string("no change")
                                      : std::to_string(nChanged) + " units changed")
                    << "\n";
            out << strText;
        }
        if (!ctx.bJson && vLast.empty())
            out << "fleet status: " << vUnits.size() - nDown << " reachable, " << nDown << " not\n";
        out.flush();
        vLast = std::move(vReports);
        if (watch.nSeconds <= 0 || (watch.nCount > 0 && nRound >= watch.nCount))
            break;
        // Rounds start every N seconds; a round that took longer is followed at once.
        const auto wait = std::max<Clock::duration>(
            std::chrono::seconds(watch.nSeconds) - (Clock::now() - tpRound), {});
        fnSleep(std::chrono::duration_cast<std::chrono::milliseconds>(wait));
    }
    if (nDown == 0)
        return 0;
    *pError = std::to_string(nDown) + " of " + std::to_string(vUnits.size()) +
              " controllers are not reachable";
    return 1;
}
} // namespace CtlStatus
