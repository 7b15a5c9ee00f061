#include "utility/pages/system/TabPageNETWORK.h"

#include <cstring>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "protocol/KordexFunc.h"
#include "protocol/LiveStatus.h"
#include "utility/base/PageAgent.h"
#include "utility/controls/ByteLimitValidator.h"
#include "utility/controls/IpAddressEdit.h"
#include "utility/controls/LinkLamp.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/PageLayout.h"

namespace
{
// Apply groups: the network block, the web manager, the TCP manager.
constexpr int s_nNetApply = 2931;
constexpr int s_nNetCancel = 2932;
constexpr int s_nWebApply = 2947;
constexpr int s_nWebCancel = 2948;
constexpr int s_nTcpApply = 2962;
constexpr int s_nTcpCancel = 2963;
constexpr int s_nWebHost = 2941;
constexpr int s_nTcpHost = 2957;
// Each section's Apply writes the whole of its fields in one go.
constexpr const char* s_pszNetSection = "network";
constexpr const char* s_pszWebSection = "webman";
constexpr const char* s_pszTcpSection = "tcpman";
// The longest host text: 59 bytes of host, a colon and five digits.
constexpr int s_nHostEditBytes = 59 + 6;

// Address controls: id, static field, the address in use that the controller reports.
using InUse = std::array<uint8_t, 4> LiveStatus::stADDRESSES::*;
struct stADDRESS
{
    int nId;
    const char* pszField;
    InUse pInUse;
};
const stADDRESS s_aAddressing[] = {
    {2919, "network.ip", &LiveStatus::stADDRESSES::abyIp},
    {2921, "network.subnet", &LiveStatus::stADDRESSES::abyMask},
    {2923, "network.gateway", &LiveStatus::stADDRESSES::abyGateway},
};
const stADDRESS s_aDns[] = {
    {2928, "network.dns1", &LiveStatus::stADDRESSES::abyDns1},
    {2930, "network.dns2", &LiveStatus::stADDRESSES::abyDns2},
};

std::vector<stBIND> Bindings()
{
    std::vector<stBIND> v;
    for (int i = 0; i < 6; ++i)
        v.push_back(Hex(2905 + i, FieldName("network.mac.byte%d", i + 1)).Group(s_nNetApply));
    v.push_back(Spin(2912, 2913, "network.mgmt_port").Group(s_nNetApply).Typed());
    v.push_back(Radio(2915, "network.dhcp", 0).Group(s_nNetApply));
    v.push_back(Radio(2916, "network.dhcp", 1).Group(s_nNetApply));
    v.push_back(Radio(2924, "network.auto_dns", 0).Group(s_nNetApply));
    v.push_back(Radio(2925, "network.auto_dns", 1).Group(s_nNetApply));

    v.push_back(Check(2935, "webman.enable").Group(s_nWebApply));
    v.push_back(Spin(2938, 2939, "webman.local_port").Group(s_nWebApply).Typed());
    v.push_back(Text(2943, "webman.path").KeepNul().Group(s_nWebApply));
    v.push_back(Text(2945, "webman.index").KeepNul().Group(s_nWebApply));

    v.push_back(Check(2951, "tcpman.enable").Group(s_nTcpApply));
    v.push_back(Spin(2954, 2955, "tcpman.local_port").Group(s_nTcpApply).Typed());
    v.push_back(Text(s_nTcpHost, "tcpman.server").KeepNul().Group(s_nTcpApply));
    v.push_back(Spin(2959, 2960, "tcpman.server_port").Group(s_nTcpApply).Typed());
    return v;
}

const stRULE s_aRules[] = {
    EnableWhenChecked(2935, {2937, 2938, 2939, 2940, 2941, 2942, 2943, 2944, 2945}),
    EnableWhenChecked(2951, {2953, 2954, 2955, 2956, 2957, 2958, 2959, 2960}),
};

const stTEXTITEM s_aTexts[] = {
    {2901, "IDC_PAGENETWORK_HEADER", "컨트롤러의 네트워크 및 자동절전 환경를 설정할 수 있습니다."},
    {2903, "IDC_STATIC_NEXOMAC_DESC", "컨트롤러 MAC 주소 및 원격 관리 포트를 설정할 수 있습니다."},
    {2904, "IDC_STATIC_NEXOMAC", "MAC 주소:"},
    // The six bytes share the label: each one's tooltip is its place.
    {2905, nullptr, "#1", -1, true},
    {2906, nullptr, "#2", -1, true},
    {2907, nullptr, "#3", -1, true},
    {2908, nullptr, "#4", -1, true},
    {2909, nullptr, "#5", -1, true},
    {2910, nullptr, "#6", -1, true},
    {2911, "IDC_STATIC_NEXOPORT", "관리 포트:"},
    {2914, "IDC_STATIC_IPCONF_DESC", "컨트롤러의 네트워크 주소를 설정 할 수 있습니다."},
    {2915, "IDC_RADIO_DHCP0", "다음 IP 주소 사용"},
    {2916, "IDC_RADIO_DHCP1", "자동으로 IP 주소 받기"},
    {2918, "IDC_STATIC_IPADDR", "IP 주소:"},
    {2920, "IDC_STATIC_SUBNET", "서브넷 마스크:"},
    {2922, "IDC_STATIC_GATEWAY", "기본 게이트웨이:"},
    {2924, "IDC_RADIO_AUTODNS0", "다음 DNS 서버 주소 사용"},
    {2925, "IDC_RADIO_AUTODNS1", "자동으로 DNS 서버 주소 받기"},
    {2927, "IDC_STATIC_DNS1", "기본 DNS 서버:"},
    {2929, "IDC_STATIC_DNS2", "보조 DNS 서버:"},
    {2931, "IDC_BUTTON_NETWORK_SET", "적용"},
    {2932, "IDC_BUTTON_NETWORK_CANCEL", "취소"},
    {2934, "IDC_STATIC_HTTPMAN_DESC", "웹방식 관제프로그램을 설정할 수 있습니다."},
    {2935, "IDC_CHECK_HTTPMAN", "웹방식 관제프로그램을 사용합니다."},
    {2937, "IDC_STATIC_HTTPMAN_NEXOPORT", "컨트롤러 포트:"},
    {2940, "IDC_STATIC_HTTPMAN_HOST", "관제서버 주소:"},
    {2942, "IDC_STATIC_HTTPMAN_URL", "웹페이지 경로:"},
    {2944, "IDC_STATIC_HTTPMAN_INDEX", "고유 인덱스:"},
    {2947, "IDC_BUTTON_HTTPMAN_SET", "적용"},
    {2948, "IDC_BUTTON_HTTPMAN_CANCEL", "취소"},
    {2950, "IDC_STATIC_TCPMAN_DESC", "TCP 서버방식 관제프로그램을 설정할 수 있습니다."},
    {2951, "IDC_CHECK_TCPMAN", "TCP 서버방식 관제프로그램을 사용합니다."},
    {2953, "IDC_STATIC_TCPMAN_NEXOPORT", "컨트롤러 포트:"},
    {2956, "IDC_STATIC_TCPMAN_HOST", "관제서버 주소:"},
    {2958, "IDC_STATIC_TCPMAN_PORT", "관제서버 포트:"},
    {2962, "IDC_BUTTON_TCPMAN_SET", "적용"},
    {2963, "IDC_BUTTON_TCPMAN_CANCEL", "취소"},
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
    for (const auto& address :
         {s_aAddressing[0], s_aAddressing[1], s_aAddressing[2], s_aDns[0], s_aDns[1]})
        Register(address.nId, new CIpAddressEdit(this))->setFixedWidth(150);
    auto* pWebHost = Register(s_nWebHost, new QLineEdit(this));
    pWebHost->setValidator(new CByteLimitValidator(s_nHostEditBytes, pWebHost));
    for (int nId : {2913, 2939, 2955, 2960})
        Control(nId)->setMinimumWidth(90);
    m_pWebLamp = Register(2946, new CLinkLamp(this));
    m_pTcpLamp = Register(2961, new CLinkLamp(this));
    for (int nId :
         {s_nNetApply, s_nNetCancel, s_nWebApply, s_nWebCancel, s_nTcpApply, s_nTcpCancel})
        AddButton(nId)->setMinimumWidth(80);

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
    auto* pMac = PageLayout::Row({AddLabel(2904)});
    for (int i = 0; i < 6; ++i)
        pMac->insertWidget(pMac->count() - 1, w(2905 + i));
    pLeft->addLayout(pMac);
    pLeft->addLayout(PageLayout::Row({AddLabel(2911), w(2913)}));
    pLeft->addSpacing(8);
    pLeft->addWidget(AddLabel(2914, ELabelStyle::Section));
    pLeft->addLayout(PageLayout::Row({w(2916)}));
    pLeft->addLayout(PageLayout::Row({w(2915)}));
    auto* pGrid = new QGridLayout;
    pGrid->setContentsMargins(36, 0, 0, 0);
    pGrid->setVerticalSpacing(3);
    int nRow = 0;
    for (auto [nLabel, nEdit] :
         {std::pair{2918, 2919}, std::pair{2920, 2921}, std::pair{2922, 2923}})
    {
        pGrid->addWidget(AddLabel(nLabel), nRow, 0);
        pGrid->addWidget(w(nEdit), nRow++, 1);
    }
    pGrid->setColumnStretch(2, 1);
    pLeft->addLayout(pGrid);
    pLeft->addLayout(PageLayout::Row({w(2925)}));
    pLeft->addLayout(PageLayout::Row({w(2924)}));
    auto* pDns = new QGridLayout;
    pDns->setContentsMargins(36, 0, 0, 0);
    pDns->setVerticalSpacing(3);
    pDns->addWidget(AddLabel(2927), 0, 0);
    pDns->addWidget(w(2928), 0, 1);
    pDns->addWidget(AddLabel(2929), 1, 0);
    pDns->addWidget(w(2930), 1, 1);
    pDns->setColumnStretch(2, 1);
    pLeft->addLayout(pDns);
    pLeft->addLayout(PageLayout::Row({w(s_nNetApply), w(s_nNetCancel)}));
    pLeft->addStretch(1);

    // The two managers, each a check box, its fields, its lamp and its buttons.
    auto managerGrid = [](QVBoxLayout* pColumn)
    {
        auto* pFields = new QGridLayout;
        pFields->setContentsMargins(36, 0, 0, 0);
        pFields->setVerticalSpacing(3);
        pFields->setColumnStretch(1, 1);
        pColumn->addLayout(pFields);
        return pFields;
    };
    pRight->addWidget(AddLabel(2934, ELabelStyle::Section));
    pRight->addLayout(PageLayout::Row({w(2935), m_pWebLamp}));
    auto* pWeb = managerGrid(pRight);
    pWeb->addWidget(AddLabel(2937), 0, 0);
    pWeb->addLayout(PageLayout::Row({w(2939)}, 0), 0, 1);
    nRow = 1;
    for (auto [nLabel, nEdit] :
         {std::pair{2940, s_nWebHost}, std::pair{2942, 2943}, std::pair{2944, 2945}})
    {
        pWeb->addWidget(AddLabel(nLabel), nRow, 0);
        pWeb->addWidget(w(nEdit), nRow++, 1);
    }
    pRight->addLayout(PageLayout::Row({w(s_nWebApply), w(s_nWebCancel)}));
    pRight->addSpacing(8);
    pRight->addWidget(AddLabel(2950, ELabelStyle::Section));
    pRight->addLayout(PageLayout::Row({w(2951), m_pTcpLamp}));
    auto* pTcp = managerGrid(pRight);
    pTcp->addWidget(AddLabel(2953), 0, 0);
    pTcp->addLayout(PageLayout::Row({w(2955)}, 0), 0, 1);
    pTcp->addWidget(AddLabel(2956), 1, 0);
    pTcp->addWidget(w(s_nTcpHost), 1, 1);
    pTcp->addWidget(AddLabel(2958), 2, 0);
    pTcp->addLayout(PageLayout::Row({w(2960)}, 0), 2, 1);
    pRight->addLayout(PageLayout::Row({w(s_nTcpApply), w(s_nTcpCancel)}));
    pRight->addStretch(1);
    // 2952 is the dialog's frame around the TCP fields; the grid stands for it.
}

// --- refresh ---

void CTabPageNETWORK::Refresh(int nSection)
{
    if (!IsConnected())
    {
        // Without a controller every control shows empty or its minimum.
        CTabPage::Refresh();
        CFilling filling(Binder());
        for (const auto& address :
             {s_aAddressing[0], s_aAddressing[1], s_aAddressing[2], s_aDns[0], s_aDns[1]})
            IpEdit(address.nId)->clear();
        if (auto* pHost = ControlAs<QLineEdit>(s_nWebHost))
            pHost->clear();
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
            FillNetwork();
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
        stKORDEXCONFIG* pConfig = Func()->GetConfig();
        if (pConfig == nullptr)
            return;
        std::vector<uint8_t> vMac = FieldCatalog::LoadBytes(*pConfig, *pMac);
        if (vMac.size() != 6 || vMac[3] != 0xFF || vMac[4] != 0xFF || vMac[5] != 0xFF)
            return;
        // A controller without an address of its own gets three random bytes (0-254 each).
        for (int i = 3; i < 6; ++i)
            vMac[size_t(i)] = static_cast<uint8_t>(QRandomGenerator::global()->bounded(255));
        FieldCatalog::StoreBytes(*pConfig, *pMac, vMac);
    }
    Func()->WriteRange(pMac->wAddress, pMac->wBytes, 0);
    PageAgent::Request(this, -1);
}

void CTabPageNETWORK::FillNetwork()
{
    ShowAddressing();
}

void CTabPageNETWORK::ShowAddress(int nId, const char* pszField, InUse pInUse, bool bInUse)
{
    CIpAddressEdit::Bytes aby{};
    if (const stFIELD* pField = Binder().Field(pszField))
    {
        auto lock = Func()->LockInfo();
        if (const stKORDEXCONFIG* pConfig = Func()->GetConfig())
        {
            if (bInUse)
                aby = LiveStatus::Decode(*pConfig).addresses.*pInUse;
            else
            {
                const std::vector<uint8_t> v = FieldCatalog::LoadBytes(*pConfig, *pField);
                std::copy_n(v.begin(), std::min<size_t>(4, v.size()), aby.begin());
            }
        }
    }
    CIpAddressEdit* pEdit = IpEdit(nId);
    pEdit->SetAddress(aby);
    pEdit->setEnabled(!bInUse);
}

void CTabPageNETWORK::ShowAddressing()
{
    const bool bDhcp = Checked(2916);
    for (const stADDRESS& address : s_aAddressing)
        ShowAddress(address.nId, address.pszField, address.pInUse, bDhcp);
    for (int nLabel : {2918, 2920, 2922})
        Control(nLabel)->setEnabled(!bDhcp);
    if (!bDhcp)
    {
        // Static addressing needs static DNS servers.
        ControlAs<QRadioButton>(2924)->setChecked(true);
    }
    Control(2925)->setEnabled(bDhcp);
    ShowDns();
}

void CTabPageNETWORK::ShowDns()
{
    const bool bAuto = Checked(2925);
    for (const stADDRESS& address : s_aDns)
        ShowAddress(address.nId, address.pszField, address.pInUse, bAuto);
    for (int nLabel : {2927, 2929})
        Control(nLabel)->setEnabled(!bAuto);
}

void CTabPageNETWORK::FillHost()
{
    QString strHost;
    int nPort = 0;
    if (const stFIELD* pHost = Binder().Field("webman.server"))
    {
        auto lock = Func()->LockInfo();
        if (const stKORDEXCONFIG* pConfig = Func()->GetConfig())
            strHost = QString::fromStdString(FieldCatalog::LoadText(*pConfig, *pHost));
    }
    nPort = ReadField("webman.server_port").value_or(0);
    ControlAs<QLineEdit>(s_nWebHost)->setText(HostText(strHost, nPort));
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
    switch (nId)
    {
    case 2915:
    case 2916:
    {
        CFilling filling(Binder());
        ShowAddressing();
        break;
    }
    case 2924:
    case 2925:
    {
        CFilling filling(Binder());
        ShowDns();
        break;
    }
    case s_nNetApply:
        ApplyNetwork();
        break;
    case s_nNetCancel:
        Refresh(SectionNetwork);
        break;
    case s_nWebApply:
        ApplyWeb();
        break;
    case s_nWebCancel:
        Refresh(SectionWeb);
        break;
    case s_nTcpApply:
        ApplyTcp();
        break;
    case s_nTcpCancel:
        Refresh(SectionTcp);
        break;
    default:
        break;
    }
}

bool CTabPageNETWORK::Checked(int nId) const
{
    const auto* pButton = ControlAs<QAbstractButton>(nId);
    return pButton != nullptr && pButton->isChecked();
}

CIpAddressEdit* CTabPageNETWORK::IpEdit(int nId) const
{
    return ControlAs<CIpAddressEdit>(nId);
}

bool CTabPageNETWORK::StoreAddress(int nId, const char* pszField)
{
    const std::optional<CIpAddressEdit::Bytes> aby = IpEdit(nId)->Address();
    const stFIELD* pField = Binder().Field(pszField);
    if (!aby || pField == nullptr)
        return false;
    auto lock = Func()->LockInfo();
    stKORDEXCONFIG* pConfig = Func()->GetConfig();
    return pConfig != nullptr && FieldCatalog::StoreBytes(*pConfig, *pField, *aby);
}

void CTabPageNETWORK::StoreText(const char* pszField, const QString& strText)
{
    const stFIELD* pField = Binder().Field(pszField);
    if (pField == nullptr)
        return;
    // The text is cut on a character boundary so that its terminating NUL fits.
    const QByteArray utf8 = CByteLimitValidator::Fit(strText, pField->wBytes - 1).toUtf8();
    auto lock = Func()->LockInfo();
    if (stKORDEXCONFIG* pConfig = Func()->GetConfig())
        FieldCatalog::StoreText(*pConfig, *pField,
                                std::string_view(utf8.constData(), size_t(utf8.size())));
}

void CTabPageNETWORK::ApplyNetwork()
{
    if (!IsConnected())
        return;
    // An empty or invalid address byte counts as 0.
    for (int i = 0; i < 6; ++i)
    {
        auto* pByte = ControlAs<QLineEdit>(2905 + i);
        bool bOk = false;
        const uint nValue = pByte->text().toUInt(&bOk, 16);
        if (!bOk || nValue > 0xFF)
            pByte->setText(QStringLiteral("00"));
    }
    const stFIELD* pMac = Binder().Field("network.mac");
    std::vector<uint8_t> vOldMac;
    {
        auto lock = Func()->LockInfo();
        if (const stKORDEXCONFIG* pConfig = Func()->GetConfig(); pConfig && pMac)
            vOldMac = FieldCatalog::LoadBytes(*pConfig, *pMac);
    }
    const bool bDhcpChanged = ReadField("network.dhcp").value_or(0) != (Checked(2916) ? 1 : 0);
    const bool bDnsChanged = ReadField("network.auto_dns").value_or(0) != (Checked(2925) ? 1 : 0);

    Binder().StoreGroup(s_nNetApply);
    if (!Checked(2916))
        for (const stADDRESS& address : s_aAddressing)
            StoreAddress(address.nId, address.pszField);
    if (!Checked(2925))
        for (const stADDRESS& address : s_aDns)
            StoreAddress(address.nId, address.pszField);
    bool bMacChanged = false;
    {
        auto lock = Func()->LockInfo();
        if (stKORDEXCONFIG* pConfig = Func()->GetConfig())
        {
            // The addresses in use are the controller's to report again.
            LiveStatus::ClearAddresses(*pConfig);
            bMacChanged = pMac != nullptr && FieldCatalog::LoadBytes(*pConfig, *pMac) != vOldMac;
        }
    }
    Func()->WriteSpan(FieldCatalog::SpanOf(s_pszNetSection), 0);
    {
        CFilling filling(Binder());
        if ((bMacChanged || bDhcpChanged) && Checked(2916))
            for (const stADDRESS& address : s_aAddressing)
                ShowAddress(address.nId, address.pszField, address.pInUse, true);
        if ((bMacChanged || bDnsChanged) && Checked(2925))
            for (const stADDRESS& address : s_aDns)
                ShowAddress(address.nId, address.pszField, address.pInUse, true);
    }
    if (bMacChanged)
        PageAgent::Request(this, -1);
}

void CTabPageNETWORK::ApplyWeb()
{
    if (!IsConnected())
        return;
    auto* pHost = ControlAs<QLineEdit>(s_nWebHost);
    const std::optional<stHOSTPORT> hostPort = ParseHost(pHost->text());
    if (!hostPort)
    {
        // The edit keeps what was typed so that the port can be corrected.
        CMsgBox::Show(this, "IDS_MSGBOX_HTTPMAN_PORT", QMessageBox::Warning);
        pHost->setFocus();
        return;
    }
    // The group stores the path and the index (an unedited text goes back as it is).
    Binder().StoreGroup(s_nWebApply);
    StoreText("webman.server", hostPort->strHost);
    if (const stFIELD* pPort = Binder().Field("webman.server_port"))
        Func()->StoreField(*pPort, hostPort->nPort);
    Func()->WriteSpan(FieldCatalog::SpanOf(s_pszWebSection), 1000);
}

void CTabPageNETWORK::ApplyTcp()
{
    if (!IsConnected())
        return;
    Binder().StoreGroup(s_nTcpApply);
    Func()->WriteSpan(FieldCatalog::SpanOf(s_pszTcpSection), 1000);
}
