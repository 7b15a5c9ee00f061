#include "utility/pages/system/TabPageNETWORK.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include "protocol/KordexFunc.h"
#include "protocol/LiveStatus.h"
#include "utility/base/PageAgent.h"
#include "utility/base/RefusedText.h"
#include "utility/controls/ByteLimitValidator.h"
#include "utility/controls/LinkLamp.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/PageLayout.h"

namespace
{
// The three sections, each with its Apply and Cancel; an Apply writes its whole block in one go.
struct stSECTION
{
    int nSection;
    int nApply;
    int nCancel;
    const char* pszBlock;
    uint32_t dwTimeoutMs;
};
constexpr int s_nNetApply = 2931;
constexpr int s_nWebApply = 2947;
constexpr int s_nTcpApply = 2962;
const stSECTION s_aSections[] = {
    {CTabPageNETWORK::SectionNetwork, s_nNetApply, 2932, "network", 0},
    {CTabPageNETWORK::SectionWeb, s_nWebApply, 2948, "webman", 1000},
    {CTabPageNETWORK::SectionTcp, s_nTcpApply, 2963, "tcpman", 1000},
};
const stSECTION& SectionOf(int nSection)
{
    return s_aSections[nSection - CTabPageNETWORK::SectionNetwork];
}

// The addressing choices: automatic (DHCP) addresses and automatic DNS servers.
constexpr int s_nStaticIp = 2915;
constexpr int s_nDhcp = 2916;
constexpr int s_nManualDns = 2924;
constexpr int s_nAutoDns = 2925;
// The web manager's host and port share one edit, outside the bindings.
constexpr int s_nWebHost = 2941;
// The longest host text: 59 bytes of host, a colon and five digits.
constexpr int s_nHostEditBytes = 59 + 6;

// An address the controller reports it uses now (under DHCP the one it was given).
auto InUse(std::array<uint8_t, 4> LiveStatus::stADDRESSES::*pAddress)
{
    return [pAddress](const CKordexFunc& func) -> std::optional<std::vector<uint8_t>>
    {
        auto lock = func.LockInfo();
        const stKORDEXCONFIG* pConfig = func.GetConfig();
        if (pConfig == nullptr)
            return std::nullopt;
        const auto aby = LiveStatus::Decode(*pConfig).addresses.*pAddress;
        return std::vector<uint8_t>(aby.begin(), aby.end());
    };
}

// Nothing is written before a section's Apply. The radios come before the addresses: an
// address shows the stored or the used one by the choice shown.
std::vector<stBIND> Bindings()
{
    using A = LiveStatus::stADDRESSES;
    return {
        Hex(2905, "network.mac.byte1").Group(s_nNetApply),
        Hex(2906, "network.mac.byte2").Group(s_nNetApply),
        Hex(2907, "network.mac.byte3").Group(s_nNetApply),
        Hex(2908, "network.mac.byte4").Group(s_nNetApply),
        Hex(2909, "network.mac.byte5").Group(s_nNetApply),
        Hex(2910, "network.mac.byte6").Group(s_nNetApply),
        Spin(2912, 2913, "network.mgmt_port").Typed().Group(s_nNetApply),
        Radio(s_nStaticIp, "network.dhcp", 0).Group(s_nNetApply),
        Radio(s_nDhcp, "network.dhcp", 1).Group(s_nNetApply),
        Radio(s_nManualDns, "network.auto_dns", 0).Group(s_nNetApply),
        Radio(s_nAutoDns, "network.auto_dns", 1).Group(s_nNetApply),
        // A fixed address needs its address and mask; gateway and DNS servers may be none.
        Ip(2919, "network.ip")
            .Address(RefusedText::EAddress::Required)
            .InUseWhen(s_nDhcp, InUse(&A::abyIp))
            .Group(s_nNetApply),
        Ip(2921, "network.subnet")
            .Address(RefusedText::EAddress::Required)
            .InUseWhen(s_nDhcp, InUse(&A::abyMask))
            .Group(s_nNetApply),
        Ip(2923, "network.gateway").InUseWhen(s_nDhcp, InUse(&A::abyGateway)).Group(s_nNetApply),
        Ip(2928, "network.dns1").InUseWhen(s_nAutoDns, InUse(&A::abyDns1)).Group(s_nNetApply),
        Ip(2930, "network.dns2").InUseWhen(s_nAutoDns, InUse(&A::abyDns2)).Group(s_nNetApply),

        Check(2935, "webman.enable").Group(s_nWebApply),
        Spin(2938, 2939, "webman.local_port").Typed().Group(s_nWebApply),
        Text(2943, "webman.path").KeepNul().Group(s_nWebApply),
        Text(2945, "webman.index").KeepNul().Group(s_nWebApply),

        Check(2951, "tcpman.enable").Group(s_nTcpApply),
        Spin(2954, 2955, "tcpman.local_port").Typed().Group(s_nTcpApply),
        Text(2957, "tcpman.server")
            .KeepNul()
            .Address(RefusedText::EAddress::Host)
            .Group(s_nTcpApply),
        Spin(2959, 2960, "tcpman.server_port").Typed().Group(s_nTcpApply),
    };
}

// Addresses chosen by the controller are greyed with their labels; automatic DNS needs DHCP;
// each manager's fields follow its check box.
const stRULE s_aRules[] = {
    EnableUnlessChecked(s_nDhcp, {2918, 2919, 2920, 2921, 2922, 2923}),
    EnableWhenChecked(s_nDhcp, {s_nAutoDns}),
    EnableUnlessChecked(s_nAutoDns, {2927, 2928, 2929, 2930}),
    EnableWhenChecked(2935, {2937, 2938, 2939, 2940, 2941, 2942, 2943, 2944, 2945}),
    EnableWhenChecked(2951, {2953, 2954, 2955, 2956, 2957, 2958, 2959, 2960}),
};

const stTEXTITEM s_aTexts[] = {
    {2901, "IDC_PAGENETWORK_HEADER"},
    {2903, "IDC_STATIC_NEXOMAC_DESC"},
    {2904, "IDC_STATIC_NEXOMAC"},
    // The six bytes share the label: each one's tooltip is its place.
    Fixed(2905, "#1", true),
    Fixed(2906, "#2", true),
    Fixed(2907, "#3", true),
    Fixed(2908, "#4", true),
    Fixed(2909, "#5", true),
    Fixed(2910, "#6", true),
    {2911, "IDC_STATIC_NEXOPORT"},
    {2914, "IDC_STATIC_IPCONF_DESC"},
    {2915, "IDC_RADIO_DHCP0"},
    {2916, "IDC_RADIO_DHCP1"},
    {2918, "IDC_STATIC_IPADDR"},
    {2920, "IDC_STATIC_SUBNET"},
    {2922, "IDC_STATIC_GATEWAY"},
    {2924, "IDC_RADIO_AUTODNS0"},
    {2925, "IDC_RADIO_AUTODNS1"},
    {2927, "IDC_STATIC_DNS1"},
    {2929, "IDC_STATIC_DNS2"},
    {2931, "IDC_BUTTON_NETWORK_SET"},
    {2932, "IDC_BUTTON_NETWORK_CANCEL"},
    {2934, "IDC_STATIC_HTTPMAN_DESC"},
    {2935, "IDC_CHECK_HTTPMAN"},
    {2937, "IDC_STATIC_HTTPMAN_NEXOPORT"},
    {2940, "IDC_STATIC_HTTPMAN_HOST"},
    {2942, "IDC_STATIC_HTTPMAN_URL"},
    {2944, "IDC_STATIC_HTTPMAN_INDEX"},
    {2947, "IDC_BUTTON_HTTPMAN_SET"},
    {2948, "IDC_BUTTON_HTTPMAN_CANCEL"},
    {2950, "IDC_STATIC_TCPMAN_DESC"},
    {2951, "IDC_CHECK_TCPMAN"},
    {2953, "IDC_STATIC_TCPMAN_NEXOPORT"},
    {2956, "IDC_STATIC_TCPMAN_HOST"},
    {2958, "IDC_STATIC_TCPMAN_PORT"},
    {2962, "IDC_BUTTON_TCPMAN_SET"},
    {2963, "IDC_BUTTON_TCPMAN_CANCEL"},
};

} // namespace

CTabPageNETWORK::CTabPageNETWORK(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 2900, "IDD_PAGENETWORK", pParent)
{
    SetTextTable(s_aTexts);
}

void CTabPageNETWORK::Initialise()
{
    for (const stBIND& bind : Bindings())
        Add(bind);
    AddRules(s_aRules);
    auto w = [this](int nId) { return Control(nId); };
    for (int i = 0; i < 6; ++i)
        if (auto* pByte = ControlAs<QLineEdit>(2905 + i))
        {
            pByte->setMaxLength(2);
            pByte->setFixedWidth(34);
            pByte->setAlignment(Qt::AlignCenter);
            // The maker's part of the address is not the installer's to change.
            pByte->setReadOnly(i < 3);
        }
    for (int nId : {2919, 2921, 2923, 2928, 2930})
        Control(nId)->setFixedWidth(150);
    auto* pWebHost = Register(s_nWebHost, new QLineEdit(this));
    pWebHost->setValidator(new CByteLimitValidator(s_nHostEditBytes, pWebHost));
    // A refused host says so until it reads.
    connect(pWebHost, &QLineEdit::textEdited, this,
            [this, pWebHost]
            {
                if (RefusedText::IsMarked(pWebHost))
                    HostRefused();
            });
    for (int nId : {2913, 2939, 2955, 2960})
        Control(nId)->setMinimumWidth(90);
    m_pWebLamp = Register(2946, new CLinkLamp(this));
    m_pTcpLamp = Register(2961, new CLinkLamp(this));
    for (const stSECTION& section : s_aSections)
        for (int nId : {section.nApply, section.nCancel})
            AddButton(nId)->setMinimumWidth(80);
    auto buttons = [&](const stSECTION& section) {
        return PageLayout::Row({w(section.nApply), w(section.nCancel)});
    };

    auto* pPage = new QVBoxLayout(this);
    pPage->setContentsMargins(16, 12, 16, 12);
    pPage->setSpacing(4);
    pPage->addWidget(AddLabel(2901, ELabelStyle::Header));
    auto* pColumns = new QHBoxLayout;
    pColumns->setSpacing(28);
    auto* pLeft = new QVBoxLayout;
    auto* pRight = new QVBoxLayout;
    pLeft->setSpacing(4);
    pRight->setSpacing(4);
    pColumns->addLayout(pLeft, 1);
    pColumns->addLayout(pRight, 1);
    pPage->addSpacing(6);
    pPage->addLayout(pColumns);
    pPage->addStretch(1);

    // Network: hardware address, port, addressing, DNS.
    pLeft->addWidget(AddLabel(2903, ELabelStyle::Section));
    pLeft->addLayout(
        PageLayout::Row({AddLabel(2904), w(2905), w(2906), w(2907), w(2908), w(2909), w(2910)}));
    pLeft->addLayout(PageLayout::Row({AddLabel(2911), w(2913)}));
    pLeft->addSpacing(8);
    pLeft->addWidget(AddLabel(2914, ELabelStyle::Section));
    pLeft->addLayout(PageLayout::ChoicesAndFields({{nullptr, w(s_nDhcp)},
                                                   {nullptr, w(s_nStaticIp)},
                                                   {AddLabel(2918), w(2919)},
                                                   {AddLabel(2920), w(2921)},
                                                   {AddLabel(2922), w(2923)},
                                                   {nullptr, w(s_nAutoDns)},
                                                   {nullptr, w(s_nManualDns)},
                                                   {AddLabel(2927), w(2928)},
                                                   {AddLabel(2929), w(2930)}}));
    pLeft->addLayout(buttons(s_aSections[0]));
    pLeft->addStretch(1);

    // The two managers, each a check box with its lamp, its fields and its buttons. 2952 is
    // the dialog's frame around the TCP fields; the grid stands for it.
    pRight->addWidget(AddLabel(2934, ELabelStyle::Section));
    pRight->addLayout(PageLayout::Row({w(2935), m_pWebLamp}));
    pRight->addLayout(PageLayout::Labelled({{AddLabel(2937), w(2939)},
                                            {AddLabel(2940), w(s_nWebHost)},
                                            {AddLabel(2942), w(2943)},
                                            {AddLabel(2944), w(2945)}},
                                           true));
    pRight->addLayout(buttons(s_aSections[1]));
    pRight->addSpacing(8);
    pRight->addWidget(AddLabel(2950, ELabelStyle::Section));
    pRight->addLayout(PageLayout::Row({w(2951), m_pTcpLamp}));
    pRight->addLayout(PageLayout::Labelled(
        {{AddLabel(2953), w(2955)}, {AddLabel(2956), w(2957)}, {AddLabel(2958), w(2960)}}, true));
    pRight->addLayout(buttons(s_aSections[2]));
    pRight->addStretch(1);
}

// --- refresh ---

void CTabPageNETWORK::Refresh(int nSection)
{
    if (!IsConnected())
    {
        // Without a controller every control shows empty or its minimum.
        CTabPage::Refresh();
        CFilling filling(Binder());
        ControlAs<QLineEdit>(s_nWebHost)->clear();
        m_pWebLamp->SetOn(false);
        m_pTcpLamp->SetOn(false);
        return;
    }
    {
        CFilling filling(Binder());
        if (nSection == SectionAll)
            RefreshLamps();
        if (nSection == SectionAll || nSection == SectionNetwork)
        {
            AssignHardwareAddress();
            Binder().RevertGroup(s_nNetApply);
            KeepDnsManual();
        }
        if (nSection == SectionAll || nSection == SectionWeb)
        {
            Binder().RevertGroup(s_nWebApply);
            FillHost();
        }
        if (nSection == SectionAll || nSection == SectionTcp)
            Binder().RevertGroup(s_nTcpApply);
    }
    Binder().RunRules();
}

void CTabPageNETWORK::RefreshLamps()
{
    LiveStatus::stSTATE state;
    if (IsConnected())
    {
        auto lock = Func()->LockInfo();
        if (const stKORDEXCONFIG* pConfig = Func()->GetConfig())
            state = LiveStatus::Decode(*pConfig);
    }
    m_pWebLamp->SetOn(state.bWebManagerLink);
    m_pTcpLamp->SetOn(state.bTcpManagerLink);
}

void CTabPageNETWORK::OnStatusNotice(int nMsg)
{
    // The status block replaces the whole page (unapplied edits included); the link byte alone
    // only moves the lamps.
    if (nMsg == KMSG_STATUS)
        Refresh(SectionAll);
    else if (nMsg == KMSG_NET_STATUS)
        RefreshLamps();
}

void CTabPageNETWORK::AssignHardwareAddress()
{
    const stFIELD* pMac = Binder().Field("network.mac");
    if (pMac == nullptr)
        return;
    {
        auto lock = Func()->LockInfo();
        std::vector<uint8_t> vMac = Func()->ReadFieldBytes(*pMac).value_or(std::vector<uint8_t>{});
        if (vMac.size() != 6 || vMac[3] != 0xFF || vMac[4] != 0xFF || vMac[5] != 0xFF)
            return;
        // A controller without an address of its own gets three random bytes (0-254 each).
        for (int i = 3; i < 6; ++i)
            vMac[size_t(i)] = static_cast<uint8_t>(QRandomGenerator::global()->bounded(255));
        Func()->StoreFieldBytes(*pMac, vMac);
    }
    Func()->WriteSpan({pMac->wAddress, pMac->wBytes}, 0);
    PageAgent::Request(this, -1);
}

void CTabPageNETWORK::KeepDnsManual()
{
    // Static addressing needs static DNS servers.
    if (Checked(s_nDhcp) || Checked(s_nManualDns))
        return;
    CFilling filling(Binder());
    ControlAs<QRadioButton>(s_nManualDns)->setChecked(true);
    Binder().FillFollowing(s_nManualDns);
}

void CTabPageNETWORK::FillHost()
{
    std::string strHost;
    if (const stFIELD* pHost = Binder().Field("webman.server"))
    {
        const std::vector<uint8_t> v =
            Func()->ReadFieldBytes(*pHost).value_or(std::vector<uint8_t>{});
        strHost.assign(v.begin(), std::find(v.begin(), v.end(), uint8_t(0)));
    }
    const int nPort = ReadField("webman.server_port").value_or(0);
    auto* pHost = ControlAs<QLineEdit>(s_nWebHost);
    RefusedText::Clear(pHost);
    pHost->setText(HostText(QString::fromStdString(strHost), nPort));
}

QString CTabPageNETWORK::HostText(const QString& strHost, int nPort)
{
    if (nPort == 0 || nPort == 80)
        return strHost;
    return strHost + u':' + QString::number(nPort);
}

std::optional<CTabPageNETWORK::stHOSTPORT> CTabPageNETWORK::ParseHost(const QString& strText)
{
    stHOSTPORT hostPort;
    const qsizetype nColon = strText.lastIndexOf(u':');
    if (nColon < 0)
    {
        hostPort.strHost = strText;
        return hostPort;
    }
    // The port is checked before anything is stored: a port the field cannot hold is refused,
    // not cut to its low bits.
    const QString strPort = strText.mid(nColon + 1).trimmed();
    bool bOk = false;
    const qlonglong nPort = strPort.toLongLong(&bOk);
    if (strPort.isEmpty() || !bOk || nPort < 1 || nPort > 65535)
        return std::nullopt;
    hostPort.strHost = strText.left(nColon);
    hostPort.nPort = int(nPort);
    return hostPort;
}

// --- apply ---

void CTabPageNETWORK::OnControl(int nId, EControlEvent eEvent)
{
    if (eEvent != EControlEvent::Clicked)
        return;
    // The binder has shown the addresses of the clicked choice already.
    if (nId == s_nStaticIp || nId == s_nDhcp)
    {
        KeepDnsManual();
        Binder().RunRules();
    }
    for (const stSECTION& section : s_aSections)
        if (nId == section.nApply)
            Apply(section.nSection);
        else if (nId == section.nCancel)
            Refresh(section.nSection);
}

bool CTabPageNETWORK::Checked(int nId) const
{
    const auto* pButton = ControlAs<QAbstractButton>(nId);
    return pButton != nullptr && pButton->isChecked();
}

void CTabPageNETWORK::Apply(int nSection)
{
    if (!IsConnected())
        return;
    const stSECTION& section = SectionOf(nSection);
    // A section with a refused box writes nothing; every refused box says why.
    const bool bHostRefused = nSection == SectionWeb && HostRefused();
    if (Binder().RefusesGroup(section.nApply) || bHostRefused)
        return;
    if (nSection == SectionNetwork)
        return ApplyNetwork();
    if (nSection == SectionWeb && !StoreHost())
        return;
    if (Binder().StoreGroup(section.nApply) < 0)
        return;
    Func()->WriteSpan(FieldCatalog::SpanOf(section.pszBlock), section.dwTimeoutMs);
}

bool CTabPageNETWORK::HostRefused()
{
    auto* pHost = ControlAs<QLineEdit>(s_nWebHost);
    QString strReason;
    // A port that does not read is said by its own message when the section is applied.
    if (pHost->isEnabled())
        if (const std::optional<stHOSTPORT> hostPort = ParseHost(pHost->text()))
            strReason = RefusedText::AddressReason(hostPort->strHost, RefusedText::EAddress::Host);
    if (RefusedText::Check(pHost, strReason))
    {
        pHost->setFocus();
        return true;
    }
    return false;
}

void CTabPageNETWORK::ApplyNetwork()
{
    const stSECTION& section = SectionOf(SectionNetwork);
    const stFIELD* pMac = Binder().Field("network.mac");
    const auto vOldMac = pMac != nullptr ? Func()->ReadFieldBytes(*pMac) : std::nullopt;
    const bool bDhcpChanged = ReadField("network.dhcp").value_or(0) != (Checked(s_nDhcp) ? 1 : 0);
    const bool bDnsChanged =
        ReadField("network.auto_dns").value_or(0) != (Checked(s_nAutoDns) ? 1 : 0);
    // Addresses the controller chooses store nothing: their static fields stay as they were.
    // A refused byte or address (checked by Apply) stores nothing at all.
    if (Binder().StoreGroup(section.nApply) < 0)
        return;
    {
        // The addresses in use are the controller's to report again.
        auto lock = Func()->LockInfo();
        if (stKORDEXCONFIG* pConfig = Func()->GetConfig())
            LiveStatus::ClearAddresses(*pConfig);
    }
    const bool bMacChanged = pMac != nullptr && Func()->ReadFieldBytes(*pMac) != vOldMac;
    Func()->WriteSpan(FieldCatalog::SpanOf(section.pszBlock), section.dwTimeoutMs);
    // A new address or a new choice leaves the addresses in use empty until the next status.
    if ((bMacChanged || bDhcpChanged) && Checked(s_nDhcp))
        Binder().FillFollowing(s_nDhcp);
    if ((bMacChanged || bDnsChanged) && Checked(s_nAutoDns))
        Binder().FillFollowing(s_nAutoDns);
    // The controller's address is part of the agent's settings.
    if (bMacChanged)
        PageAgent::Request(this, -1);
}

bool CTabPageNETWORK::StoreHost()
{
    auto* pHost = ControlAs<QLineEdit>(s_nWebHost);
    const std::optional<stHOSTPORT> hostPort = ParseHost(pHost->text());
    if (!hostPort)
    {
        // The edit keeps what was typed so that the port can be corrected.
        CMsgBox::Show(this, "IDS_MSGBOX_HTTPMAN_PORT", QMessageBox::Warning);
        pHost->setFocus();
        return false;
    }
    if (const stFIELD* pField = Binder().Field("webman.server"))
    {
        // Cut on a character boundary so that the closing NUL fits.
        const QByteArray utf8 = hostPort->strHost.toUtf8();
        const std::string_view strHost(utf8.constData(), size_t(utf8.size()));
        std::vector<uint8_t> vBytes(pField->wBytes, 0);
        const size_t nFit = FieldCatalog::Utf8Fit(strHost, pField->wBytes - 1u);
        std::copy_n(reinterpret_cast<const uint8_t*>(strHost.data()), nFit, vBytes.begin());
        Func()->StoreFieldBytes(*pField, vBytes);
    }
    if (const stFIELD* pPort = Binder().Field("webman.server_port"))
        Func()->StoreField(*pPort, hostPort->nPort);
    return true;
}
