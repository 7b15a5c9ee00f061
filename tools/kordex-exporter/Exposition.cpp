/*
 * Turns probe results into Prometheus text. AddProbe feeds one controller's values to a CWriter,
 * which formats each sample at once and files the line under its metric family; Text then joins
 * the families in the order in which they first appeared. Calling AddProbe for several controllers
 * on one writer therefore still gives one HELP and TYPE pair per family. Samples with the same
 * name and labels are not merged, so the extra labels have to tell the controllers apart.
 */
#include "tools/kordex-exporter/Exposition.h"

#include <cmath>
#include <cstdio>

namespace Exposition
{
std::string EscapeLabel(std::string_view str)
{
    std::string strOut;
    strOut.reserve(str.size());
    for (const char c : str)
    {
        if (c == '\\')
            strOut += "\\\\";
        else if (c == '"')
            strOut += "\\\"";
        else if (c == '\n')
            strOut += "\\n";
        else
            strOut += c;
    }
    return strOut;
}

std::string EscapeHelp(std::string_view str)
{
    std::string strOut;
    for (const char c : str)
    {
        if (c == '\\')
            strOut += "\\\\";
        else if (c == '\n')
            strOut += "\\n";
        else
            strOut += c;
    }
    return strOut;
}

std::string Number(double d)
{
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "+Inf" : "-Inf";
    char sz[40];
    // Whole numbers are printed in full because nine significant digits would cut them: the
    // firmware number 2005011001 would become 2.005011e+09 and lose its revision. Below 1e15 the
    // text has at most 15 digits and a sign, well within the buffer.
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        std::snprintf(sz, sizeof(sz), "%.0f", d);
    else
        std::snprintf(sz, sizeof(sz), "%.9g", d);
    return sz;
}

// The first sample of a name fixes the family's type and help; those passed with later samples of
// that name are ignored.
void CWriter::Sample(const std::string& strName, const char* pszType, const char* pszHelp,
                     const Labels& labels, double dValue)
{
    stFAMILY* pFamily = nullptr;
    for (stFAMILY& family : m_vFamilies)
        if (family.strName == strName)
            pFamily = &family;
    if (pFamily == nullptr)
    {
        m_vFamilies.push_back({strName, pszType, pszHelp, {}});
        // Taken after the push_back, which may move the families to new memory.
        pFamily = &m_vFamilies.back();
    }
    std::string strLine = strName;
    if (!labels.empty())
    {
        // The label projector with the value 1 and the sample value 0 give
        // kordex_projector_power_on{projector="1"} 0. Only label values are escaped, so names must
        // already be valid.
        strLine += '{';
        for (size_t i = 0; i < labels.size(); ++i)
            strLine += (i == 0 ? "" : ",") + labels[i].first + "=\"" +
                       EscapeLabel(labels[i].second) + "\"";
        strLine += '}';
    }
    pFamily->vLines.push_back(strLine + " " + Number(dValue) + "\n");
}

std::string CWriter::Text() const
{
    std::string strText;
    for (const stFAMILY& family : m_vFamilies)
    {
        strText += "# HELP " + family.strName + " " + EscapeHelp(family.strHelp) + "\n";
        strText += "# TYPE " + family.strName + " " + family.strType + "\n";
        for (const std::string& strLine : family.vLines)
            strText += strLine;
    }
    return strText;
}

// Numeric order equals version order as long as minor, build and revision each stay below 1000; a
// larger part would run into the one before it.
double FirmwareNumber(const CtlProbe::stPROBE& probe)
{
    const auto& a = probe.abyFirmware;
    return a[0] * 1e9 + a[1] * 1e6 + a[2] * 1e3 + a[3];
}

void AddProbe(CWriter& writer, const CtlProbe::stPROBE& probe, const Labels& extra)
{
    // Puts a sample's own labels after the extra ones; extra itself stays unchanged for the next
    // sample.
    auto with = [&](std::initializer_list<std::pair<std::string, std::string>> more)
    {
        Labels labels = extra;
        labels.insert(labels.end(), more.begin(), more.end());
        return labels;
    };
    writer.Sample("kordex_up", "gauge", "1 when the controller answered the probe, else 0.", extra,
                  probe.IsUp() ? 1 : 0);
    writer.Sample("kordex_probe_duration_seconds", "gauge",
                  "Time the probe of the controller took.", extra, probe.dSeconds);
    // A controller that did not answer yields only kordex_up 0 and the duration. Its other series
    // are left out, so that unset state is not published as measured values.
    if (!probe.IsUp())
        return;
    const LiveStatus::stSTATE& state = probe.state;
    writer.Sample("kordex_round_trip_seconds", "gauge",
                  "Round trip of one exchange with the controller.", extra, probe.dRttSeconds);
    writer.Sample("kordex_info", "gauge", "The controller's identity.",
                  with({{"name", probe.strName},
                        {"firmware", probe.strFirmware},
                        {"hdmi_model", probe.strHdmi}}),
                  1);
    writer.Sample("kordex_firmware_version", "gauge",
                  "Firmware as major*1e9 + minor*1e6 + build*1e3 + revision.", extra,
                  FirmwareNumber(probe));
    writer.Sample("kordex_power_on", "gauge", "1 while the system is on, 0 in standby.", extra,
                  state.bOn ? 1 : 0);
    writer.Sample("kordex_start_preset", "gauge", "Start preset in use (1 or 2).", extra,
                  state.bPreset2 ? 2 : 1);
    // The state counts modes from 0 and the metric from 1, so 4 is written as 5. A value above 4
    // gives no sample.
    if (state.nMode <= 4)
        writer.Sample("kordex_mode", "gauge", "Source mode in use (1..5).", extra, state.nMode + 1);
    // aProjectors is indexed by the projector number itself, while anLampHours below starts at 0
    // for projector 1.
    for (int p = 1; p <= 2; ++p)
        writer.Sample("kordex_projector_power_on", "gauge",
                      "1 while the controller holds the projector switched on.",
                      with({{"projector", std::to_string(p)}}),
                      state.aProjectors[size_t(p)].bPower ? 1 : 0);
    // Hours that are not known give no sample, which keeps them distinct from a lamp with 0 hours.
    for (int p = 1; p <= 2; ++p)
        if (const auto& nHours = probe.anLampHours[size_t(p - 1)])
            writer.Sample("kordex_projector_lamp_hours", "gauge",
                          "Projector lamp hours as the projector reported them (hours).",
                          with({{"projector", std::to_string(p)}}), *nHours);
    for (int m = 0; m < 2; ++m)
        writer.Sample("kordex_motor_moving", "gauge",
                      "Screen motor state: 0 stopped, 1 moving up, 2 moving down.",
                      with({{"motor", std::to_string(m + 1)}}), state.anMotors[size_t(m)]);
    // One byte holds both the level and the mute flag. The mask keeps the flag out of the level,
    // so a muted channel still shows its level here.
    for (size_t c = 0; c < state.abyLevels.size(); ++c)
        writer.Sample("kordex_level", "gauge", "Audio level of a channel (controller steps).",
                      with({{"channel", LiveStatus::ChannelName(int(c))}}),
                      state.abyLevels[c] & LiveStatus::s_byLevelMask);
    for (size_t c = 0; c < state.abyLevels.size(); ++c)
        writer.Sample("kordex_muted", "gauge", "1 while a channel is muted.",
                      with({{"channel", LiveStatus::ChannelName(int(c))}}),
                      (state.abyLevels[c] & LiveStatus::s_byLevelMuted) ? 1 : 0);
}
} // namespace Exposition
