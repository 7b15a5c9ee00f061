#include "agent/AdapterInfo.h"

#include <memory>

#include <cstring>

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSysInfo>

#include "common/DebugTrace.h"

namespace AdapterInfo
{
namespace
{
int TypeNumber(QNetworkInterface::InterfaceType eType)
{
    switch (eType)
    {
    case QNetworkInterface::Ethernet:
        return 6;
    case QNetworkInterface::Fddi:
        return 15;
    case QNetworkInterface::Ppp:
        return 23;
    case QNetworkInterface::Loopback:
        return 24;
    case QNetworkInterface::Slip:
        return 28;
    default:
        return 1;
    }
}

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
        const QList<QByteArray> vWords = line.simplified().split(' ');
        if (vWords.size() >= 2 && vWords[0] == "nameserver")
            vServers << QString::fromLatin1(vWords[1]);
    }
    return vServers;
}

// Default gateway of an interface from the kernel's IPv4 routing table.
QString DefaultGateway(const QString& sInterface)
{
    for (const QByteArray& line : ReadLines("/proc/net/route"))
    {
        const QList<QByteArray> v = line.simplified().split(' ');
        if (v.size() < 3 || QString::fromLatin1(v[0]) != sInterface || v[1] != "00000000")
            continue;
        bool bOk = false;
        const quint32 dwLe = v[2].toUInt(&bOk, 16);
        if (!bOk)
            continue;
        // The table holds the address in network order read as a little-endian number.
        const quint32 dw =
            ((dwLe & 0xFF) << 24) | ((dwLe & 0xFF00) << 8) | ((dwLe >> 8) & 0xFF00) | (dwLe >> 24);
        return QHostAddress(dw).toString();
    }
    return QString();
}

bool IpForwarding()
{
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
    std::vector<stAdapterInfo> v;
    for (const QNetworkInterface& itf : QNetworkInterface::allInterfaces())
    {
        if (static_cast<int>(v.size()) == s_nMaxAdapters)
            break;
        // The loopback has no hardware address of its own (all zeros) and is not an adapter a
        // controller can wake.
        if (itf.type() == QNetworkInterface::Loopback)
            continue;
        stAdapterInfo st;
        st.sName = itf.name();
        st.sDescription = itf.humanReadableName().left(260);
        st.nType = TypeNumber(itf.type());
        const QStringList vBytes =
            itf.hardwareAddress().split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString& s : vBytes)
        {
            if (st.nAddressLength == 8)
                break;
            st.abyAddress[st.nAddressLength++] = static_cast<uint8_t>(s.toUInt(nullptr, 16));
        }
        for (const QNetworkAddressEntry& entry : itf.addressEntries())
        {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            st.sIpAddress = entry.ip().toString();
            st.sIpMask = entry.netmask().toString();
            break;
        }
        st.sGateway = DefaultGateway(itf.name());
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
    return [pLast]
    {
        if (!Trace::IsEnabled())
            return SystemAdapters();
        QString sReport;
        std::vector<stAdapterInfo> v = SystemAdapters(&sReport);
        if (sReport != *pLast)
        {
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
    for (const stAdapterInfo& st : vAdapters)
        if (st.nAddressLength >= 6 && std::memcmp(st.abyAddress, pbyAddress, 6) == 0)
            return true;
    return false;
}
} // namespace AdapterInfo
