/*
 * Copies the wake-on-LAN part of a controller's configuration record into the agent's ini file,
 * decides whether this PC is the one to be woken, and signals or launches the agent. Values come
 * out of the record through catalog fields looked up by name, each kept in a function-local static
 * after the first call. The functions share no other state and do not trigger one another, so the
 * caller sets the order and must write the settings before asking for a reload. Failure shows only
 * as a false result.
 */
#include "utility/shell/LumorAgent.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

#include "common/IniFile.h"
#include "common/InstanceName.h"
#include "protocol/KordexInfo.h"
#include "protocol/catalog/FieldCatalog.h"

namespace
{
// A local connection is made or refused at once; the limit only guards a hung agent.
constexpr int s_nLocalTimeoutMs = 500;
} // namespace

namespace LumorAgent
{
QString FormatMac(const uint8_t* pbyMac)
{
    // Six bytes are read with no length to check against, so the caller must supply at least that
    // many. The precision keeps leading zeros: 0x0A becomes "0A".
    return QString::asprintf("%.2X%c%.2X%c%.2X%c%.2X%c%.2X%c%.2X", pbyMac[0], ':', pbyMac[1], ':',
                             pbyMac[2], ':', pbyMac[3], ':', pbyMac[4], ':', pbyMac[5]);
}

bool WriteSettings(const QString& strFile, const stKORDEXCONFIG& config,
                   const QString& strProgramPath, const QString& strTitle, int nOffTime)
{
    // The fields the agent's settings mirror.
    static const stFIELD& s_sysMac = *FieldCatalog::Find("network.mac");
    static const stFIELD& s_wolMac = *FieldCatalog::Find("pc.wol.mac");
    static const stFIELD& s_wolPort = *FieldCatalog::Find("pc.wol.port");
    static const stFIELD& s_wolEnable = *FieldCatalog::Find("pc.wol.enable");
    const bool bWol = FieldCatalog::Load(config, s_wolEnable) != 0;

    // These stay empty when wake-on-LAN is off and are still written below, which clears values
    // left by an earlier run.
    QString strSysMac;
    QString strWolMac;
    QString strWolPort;
    QString strProgram;
    QString strWindow;
    if (bWol)
    {
        strSysMac = FormatMac(FieldCatalog::LoadBytes(config, s_sysMac).data());
        strWolMac = FormatMac(FieldCatalog::LoadBytes(config, s_wolMac).data());
        strWolPort = QString::number(FieldCatalog::Load(config, s_wolPort));
        strProgram = QDir::toNativeSeparators(strProgramPath);
        strWindow = strTitle;
    }

    const std::string sFile = strFile.toStdString();
    const struct
    {
        const char* pszKey;
        const QString& strValue;
    } aKeys[] = {
        {"SYS_HAID", strSysMac},  {"WOL_HAID", strWolMac}, {"WOL_PORT", strWolPort},
        {"RUN_PROG", strProgram}, {"RUN_HWND", strWindow},
    };
    bool bWritten = true;
    // The &= lets the remaining keys be tried after one fails, while a single failure keeps the
    // result false.
    for (const auto& key : aKeys)
        bWritten &= Ini::WriteString(sFile, s_pszSection, key.pszKey, key.strValue.toStdString());
    // With -1 an OFF_TIME already in the file keeps its value.
    if (nOffTime != -1)
        bWritten &= Ini::WriteString(sFile, s_pszSection, "OFF_TIME", std::to_string(nOffTime));
    return bWritten;
}

QString WakeAddress(const stKORDEXCONFIG& config)
{
    static const stFIELD& s_wolMac = *FieldCatalog::Find("pc.wol.mac");
    return FormatMac(FieldCatalog::LoadBytes(config, s_wolMac).data());
}

bool HoldsWakeAdapter(const stKORDEXCONFIG& config, const std::vector<stADAPTER>& vAdapters)
{
    static const stFIELD& s_wolEnable = *FieldCatalog::Find("pc.wol.enable");
    static const stFIELD& s_wolMac = *FieldCatalog::Find("pc.wol.mac");
    if (FieldCatalog::Load(config, s_wolEnable) == 0)
        return false;
    const std::vector<uint8_t> vWolMac = FieldCatalog::LoadBytes(config, s_wolMac);
    // The length compared is that of the record's address, so abyAddress must hold at least as
    // many bytes.
    for (const stADAPTER& adapter : AdapterList::WakeTargets(vAdapters))
        if (std::equal(vWolMac.begin(), vWolMac.end(), adapter.abyAddress))
            return true;
    return false;
}

// Blocks the caller for about a second at worst, 500 ms to connect and 500 ms to write. True means
// the request was sent; no reply is read.
bool RequestReload()
{
    const std::string sPath = AgentSocketPath();
    if (sPath.empty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(sPath));
    if (!socket.waitForConnected(s_nLocalTimeoutMs))
        return false;
    socket.write(s_pszReloadRequest);
    const bool bSent = socket.waitForBytesWritten(s_nLocalTimeoutMs);
    socket.disconnectFromServer();
    return bSent;
}

bool StartAgent(const QString& strProgramFolder)
{
    const QString strProgram =
        strProgramFolder + QLatin1Char('/') + QLatin1String(s_pszProgramName);
    if (!QFileInfo(strProgram).isExecutable())
        return false;
    QProcess process;
    process.setProgram(strProgram);
    process.setWorkingDirectory(strProgramFolder);
    // The agent lives in the tray; it has no window to hide and no output to keep.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Detached, the agent outlives both this local QProcess and the utility; true only says that
    // it was started.
    return process.startDetached();
}
} // namespace LumorAgent
