/*
 * Converts the shared adapter listing into the agent's own records, formats them as a text report
 * and matches hardware addresses against them. SystemAdapters fetches the list anew on each call
 * and runs Report only when a report is wanted. SystemProvider wraps it in a callable that
 * remembers the last traced text, the only state kept between calls. HasAddress works on a list
 * the caller already holds.
 */
#include "agent/AdapterInfo.h"

#include <memory>

#include <cstring>

#include <QFile>
#include <QSysInfo>

#include "common/AdapterList.h"
#include "common/DebugTrace.h"

namespace AdapterInfo
{
namespace
{
// The leading line break leaves a blank line before each adapter block. SystemAdapters sets only
// types 6 and 1, and 1 falls to the default heading.
const char* Heading(int nType)
{
    switch (nType)
    {
    case 6:
        return "\nEthernet adapter ";
    case 9:
        return "\nToken Ring adapter ";
    case 15:
        return "\nFDDI adapter ";
    case 23:
        return "\nPPP adapter ";
    case 24:
        return "\nLoopback adapter ";
    case 28:
        return "\nSlip adapter ";
    default:
        return "\nOther adapter ";
    }
}

// A file that cannot be opened gives an empty list, so callers check before taking an element.
QList<QByteArray> ReadLines(const char* pszPath)
{
    QFile file(QString::fromLatin1(pszPath));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return file.readAll().split('\n');
}

QStringList DnsServers()
{
    QStringList vServers;
    for (const QByteArray& line : ReadLines("/etc/resolv.conf"))
    {
        // Runs of blanks and tabs collapse first, which puts the address in word 1. An empty line
        // yields one empty word, and the size check stops it there.
        const QList<QByteArray> vWords = line.simplified().split(' ');
        if (vWords.size() >= 2 && vWords[0] == "nameserver")
            vServers << QString::fromLatin1(vWords[1]);
    }
    return vServers;
}

bool IpForwarding()
{
    // "1" plus a line break splits into "1" and an empty element, so only the first counts. An
    // unreadable file reports no forwarding.
    const QList<QByteArray> v = ReadLines("/proc/sys/net/ipv4/ip_forward");
    return !v.isEmpty() && v.first().trimmed() == "1";
}

QString Line(const char* pszLabel, const QString& sValue)
{
    return QString::fromLatin1(pszLabel) + sValue + QLatin1Char('\n');
}
} // namespace

std::vector<stAdapterInfo> SystemAdapters(QString* psReport)
{
    // The listing itself is shared with the utility, which offers the same adapters.
    std::vector<stAdapterInfo> v;
    for (const stADAPTER& adapter : AdapterList::System())
    {
        stAdapterInfo st;
        st.sName = QString::fromStdString(adapter.strName);
        st.sDescription = QString::fromStdString(adapter.strDescription);
        st.nType = adapter.bEthernet ? 6 : 1;
        st.nAddressLength = adapter.nAddressLength;
        std::memcpy(st.abyAddress, adapter.abyAddress, sizeof st.abyAddress);
        st.sIpAddress = QString::fromStdString(adapter.strIpAddress);
        st.sIpMask = QString::fromStdString(adapter.strIpMask);
        st.sGateway = QString::fromStdString(adapter.strGateway);
        v.push_back(st);
    }
    if (psReport != nullptr)
        *psReport = Report(v);
    return v;
}

Provider SystemProvider()
{
    // The report goes to the trace the first time and whenever it changed, not at every check
    // (a search reply comes every two seconds).
    auto pLast = std::make_shared<QString>();
    // Copies of the provider share the remembered text through the pointer. It has no lock, so
    // calls must not overlap.
    return [pLast]
    {
        if (!Trace::IsEnabled())
            return SystemAdapters();
        QString sReport;
        std::vector<stAdapterInfo> v = SystemAdapters(&sReport);
        if (sReport != *pLast)
        {
            // A report always contains its labels, so an empty stored text can only mean that
            // nothing was traced yet.
            DebugTrace(true, "adapter report%s:\n", pLast->isEmpty() ? "" : " (changed)");
            DebugTrace(false, "%s", sReport.toUtf8().constData());
            *pLast = sReport;
        }
        return v;
    };
}

QString Report(const std::vector<stAdapterInfo>& vAdapters)
{
    QString s;
    s += Line("\tHost Name . . . . . . . . . : \t", QSysInfo::machineHostName());
    const QStringList vDns = DnsServers();
    // value(0) is empty when no server was found, so the labelled line appears anyway.
    s += Line("\tDNS Servers . . . . . . . . : \t", vDns.value(0));
    for (int i = 1; i < vDns.size(); ++i)
        s += QStringLiteral("\t\t\t\t") + vDns[i] + QLatin1Char('\n');
    // No NetBIOS node type, scope, WINS proxy or NetBIOS-over-DNS here.
    s += QStringLiteral("\tNode Type . . . . . . . . . : \n");
    s += Line("\tNetBIOS Scope ID. . . . . . : ", QString());
    s += Line("\tIP Routing Enabled. . . . . : ", IpForwarding() ? "yes" : "no");
    s += Line("\tWINS Proxy Enabled. . . . . : ", QStringLiteral("no"));
    s += Line("\tNetBIOS Resolution Uses DNS : ", QStringLiteral("no"));

    for (const stAdapterInfo& st : vAdapters)
    {
        s += QString::fromLatin1(Heading(st.nType)) + st.sName + QStringLiteral(":\n\n");
        s += Line("\tDescription . . . . . . . . : ", st.sDescription);
        s += QStringLiteral("\tPhysical Address. . . . . . : ");
        // Bytes 02, 0A, FF with length 3 print as 02-0A-FF. The length must not exceed the 8 bytes
        // of the array.
        for (int i = 0; i < st.nAddressLength; ++i)
            s += QString::asprintf(i + 1 < st.nAddressLength ? "%.2X-" : "%.2X", st.abyAddress[i]);
        s += QLatin1Char('\n');
        // Whether an address came from DHCP is not known here: reported empty.
        s += Line("\tDHCP Enabled. . . . . . . . : ", QString());
        if (!st.sIpAddress.isEmpty())
        {
            s += Line("\tIP Address. . . . . . . . . : ", st.sIpAddress);
            s += Line("\tSubnet Mask . . . . . . . . : ", st.sIpMask);
        }
        s += Line("\tDefault Gateway . . . . . . : ", st.sGateway);
        s += Line("\tDHCP Server . . . . . . . . : ", QString());
        s += Line("\tPrimary WINS Server . . . . : ", QString());
        s += Line("\tSecondary WINS Server . . . : ", QString());
    }
    return s;
}

bool HasAddress(const std::vector<stAdapterInfo>& vAdapters, const uint8_t* pbyAddress)
{
    // An adapter with a shorter address is skipped, so its unused bytes cannot match. pbyAddress
    // must point to at least 6 readable bytes.
    for (const stAdapterInfo& st : vAdapters)
        if (st.nAddressLength >= 6 && std::memcmp(st.abyAddress, pbyAddress, 6) == 0)
            return true;
    return false;
}
} // namespace AdapterInfo
