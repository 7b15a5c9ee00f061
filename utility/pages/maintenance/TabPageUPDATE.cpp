#include "utility/pages/maintenance/TabPageUPDATE.h"

#include <array>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "protocol/LiveStatus.h"
#include "protocol/KordexFunc.h"
#include "protocol/firmware/FwPackage.h"
#include "utility/base/AccessKit.h"
#include "utility/base/ConfigReread.h"
#include "utility/base/LangText.h"
#include "utility/controls/MsgBox.h"
#include "utility/controls/ProgTextCtrl.h"
#include "utility/controls/StateLamp.h"

namespace
{
enum : int
{
    IDC_HEADER = 2012,
    IDC_SYSINFO1 = 10002,
    IDC_SYSINFO2 = 10003,
    IDC_FWUPDATE1 = 10005,
    IDC_FWUPDATE2 = 10006,
    IDC_FWUPDATE3 = 10007,
    IDC_FWPATH = 10008,
    IDC_FWFILE = 10009,
    IDC_FWUPDATE = 10010,
    IDC_PROGRESS = 10012,
    IDC_HDMI_LINE = 10013,
    IDC_HDMIFRESET_TEXT = 10014,
    IDC_HDMIFRESET = 10015,
    IDC_HDMIFRESET_NOTE = 5615,
    IDC_FACTORYDATA_SAVE = 10016,
    IDC_FACTORYDATA_CLEAR = 10017,
    IDC_FACTORYDATA_RESET = 10018,
    IDC_FACTORYDATA_LAMP = 22710,
    IDC_PORT_LINE = 2511,
    IDC_COMMCONF = 2512,
};

// The controller's device code that takes serial port settings.
constexpr int32_t s_nPortDevice = 0x13;

// Ports by row (rows 1..6) and by check box position (0..7): the rows show the ports in the
// order 485, 232, PAD, USB, PROJ, SYSTEM; position c stands for the port of row c + 1, and the
// last two for ports 7 (no box) and 8.
constexpr std::array<int, 8> s_anPortAt = {1, 3, 2, 5, 6, 4, 7, 8};
constexpr int s_nRows = 6;
// Rows whose format the page shows but does not change (SYSTEM, USB, PROJ).
constexpr bool FixedRow(int nRow)
{
    return nRow >= 4;
}
constexpr const char* s_apszPortNames[] = {"485", "PAD",  "232", "SYSTEM",
                                           "USB", "PROJ", "",    "E.CT"};
// The settings of a port's row, in the order of its lists.
constexpr const char* s_apszSerialColumnKeys[] = {
    "IDC_STATIC_PRS_BAUDRATE", "IDC_STATIC_PRS_DATABIT", "IDC_STATIC_PRS_STOPBIT",
    "IDC_STATIC_PRS_PARITY"};
constexpr const char* s_apszPortKeys[] = {"IDC_CHECK_COMPORT1",
                                          "IDC_CHECK_COMPORT2",
                                          "IDC_CHECK_COMPORT3",
                                          "IDC_CHECK_COMPORT4",
                                          "IDC_CHECK_COMPORT5",
                                          "IDC_CHECK_COMPORT6",
                                          nullptr,
                                          "IDC_CHECK_COMPORT8"};

constexpr int RowBase(int nRow)
{
    return 2521 + 20 * (nRow - 1);
}
constexpr int CheckId(int nRow, int nPosition)
{
    return RowBase(nRow) + 10 + nPosition;
}
// Position 6 (port 7) has no check box.
constexpr bool HasCheck(int nPosition)
{
    return nPosition != 6;
}

std::string PortField(int nPort, const char* pszWhat)
{
    return "ports.port" + std::to_string(nPort) + "." + pszWhat;
}

const std::vector<stTEXTITEM>& Texts()
{
    static const std::vector<stTEXTITEM> s_vTexts = []
    {
        static std::deque<std::string> s_vLabels;
        std::vector<stTEXTITEM> v = {
            {IDC_HEADER, "IDC_PAGEUPDATE_HEADER"},
            {IDC_SYSINFO1, "IDC_STATIC_SYSINFO1"},
            {IDC_FWUPDATE1, "IDC_STATIC_FWUPDATE1"},
            {IDC_FWUPDATE2, "IDC_STATIC_FWUPDATE2"},
            {IDC_FWUPDATE3, "IDC_STATIC_FWUPDATE3"},
            {IDC_FWFILE, "IDC_BUTTON_FWFILE"},
            {IDC_FWUPDATE, "IDC_BUTTON_FWUPDATE"},
            {IDC_HDMIFRESET_TEXT, "IDC_STATIC_HDMIFRESET"},
            {IDC_HDMIFRESET, "IDC_BUTTON_HDMIFRESET"},
            {IDC_HDMIFRESET_NOTE, "IDC_STATIC_HDMIFRESET1"},
            {IDC_FACTORYDATA_SAVE, "IDC_BUTTON_FACTORYDATA_SAVE"},
            {IDC_FACTORYDATA_CLEAR, "IDC_BUTTON_FACTORYDATA_CLEAR"},
            {IDC_FACTORYDATA_RESET, "IDC_BUTTON_FACTORYDATA_RESET"},
            {IDC_COMMCONF, "IDC_STATIC_COMMCONF"},
        };
        for (int nRow = 1; nRow <= s_nRows; ++nRow)
        {
            const int b = RowBase(nRow);
            s_vLabels.push_back(std::string(s_apszPortNames[s_anPortAt[nRow - 1] - 1]) + " :");
            // The port names and the line settings are the same in every language.
            v.push_back(Fixed(b, s_vLabels.back().c_str()));
            v.push_back(Fixed(b + 1,
                              "600|1200|2400|4800|9600|14400|19200|28800|38400|56000|57600|115200|"
                              "128000|256000"));
            v.push_back(Fixed(b + 2, "8|9"));
            v.push_back(Fixed(b + 3, "1|0.5|2|1.5"));
            v.push_back(Fixed(b + 4, "NONE|ODD|EVEN"));
            v.push_back({b + 5, "IDC_BUTTON_COM_APPLY"});
            for (int c = 0; c < 8; ++c)
                if (HasCheck(c))
                    v.push_back({CheckId(nRow, c), s_apszPortKeys[s_anPortAt[c] - 1]});
        }
        return v;
    }();
    return s_vTexts;
}

// The format lists of each row are written with its Apply button; each routing box at once.
std::vector<stBIND> Bindings()
{
    std::vector<stBIND> v;
    for (int nRow = 1; nRow <= s_nRows; ++nRow)
    {
        const int b = RowBase(nRow);
        const int nPort = s_anPortAt[nRow - 1];
        v.push_back(List(b + 1, PortField(nPort, "baud")).Group(b + 5));
        v.push_back(List(b + 2, PortField(nPort, "data_bits")).Group(b + 5));
        v.push_back(List(b + 3, PortField(nPort, "stop_bits")).Group(b + 5));
        v.push_back(List(b + 4, PortField(nPort, "parity")).Group(b + 5));
        for (int c = 0; c < 8; ++c)
            if (HasCheck(c))
                v.push_back(Check(CheckId(nRow, c),
                                  PortField(nPort, ("route.port" + std::to_string(s_anPortAt[c]))
                                                       .c_str())));
    }
    return v;
}

bool IsPortDevice(const CPageBinder& binder)
{
    return binder.Read("controller.device_code") == s_nPortDevice;
}

std::vector<stRULE> Rules()
{
    std::vector<int> vSection = {IDC_PORT_LINE, IDC_COMMCONF};
    std::vector<int> vChangeable;
    std::vector<int> vFixed;
    for (int nRow = 1; nRow <= s_nRows; ++nRow)
    {
        const int b = RowBase(nRow);
        // Every control of the row, the routing box of port 8 included.
        for (int nId : {b, b + 1, b + 2, b + 3, b + 4, b + 5})
            vSection.push_back(nId);
        for (int nId : {b + 1, b + 2, b + 3, b + 4, b + 5})
            (FixedRow(nRow) ? vFixed : vChangeable).push_back(nId);
        for (int c = 0; c < 8; ++c)
            if (HasCheck(c))
            {
                vSection.push_back(CheckId(nRow, c));
                // A port is not routed to itself.
                (c == nRow - 1 ? vFixed : vChangeable).push_back(CheckId(nRow, c));
            }
    }
    std::vector<stRULE> v;
    // The section shows for controllers that have serial ports; only the controller with the
    // port device code takes changes.
    v.push_back({true, vSection,
                 [](const CPageBinder& binder)
                 { return binder.IsConnected() && binder.Read("controller.device_code") != 0; }});
    v.push_back({false, vChangeable, IsPortDevice});
    v.push_back({false, vFixed, [](const CPageBinder&) { return false; }});
    v.push_back(ShowWhen([](const CKordexFunc& func)
                         { return func.IsReady() && func.GetBoardType() == 0; },
                         {IDC_HDMI_LINE, IDC_HDMIFRESET_TEXT, IDC_HDMIFRESET, IDC_HDMIFRESET_NOTE}));
    v.push_back({false,
                 {IDC_FACTORYDATA_CLEAR, IDC_FACTORYDATA_RESET},
                 [](const CPageBinder& binder)
                 {
                     return binder.Func() != nullptr && binder.IsConnected() &&
                            CTabPageUPDATE::HasFactoryData(*binder.Func());
                 }});
    return v;
}

// Buttons that send their system command as they are pressed, without a question.
const std::pair<int, uint8_t> s_aCommandButtons[] = {
    {IDC_HDMIFRESET, KSYS_HDMI_RESET},
    {IDC_FACTORYDATA_SAVE, KSYS_USERFACTORY_SAVE},
    {IDC_FACTORYDATA_CLEAR, KSYS_USERFACTORY_CLEAR},
};

// pText is the address of a text member of the packed record (see IdentText).
QString RecordText(const void* pText)
{
    return QString::fromStdU16String(IdentText(pText));
}

} // namespace

CTabPageUPDATE::CTabPageUPDATE(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 2011, "IDD_PAGEUPDATE", pParent), m_upload(*pFunc)
{
    SetTextTable(Texts());
    m_strDataFolder = QDir::tempPath();
    m_strProgramFolder = QCoreApplication::applicationDirPath();
    connect(&m_upload, &CFwUploadQt::Progress, this, &CTabPageUPDATE::OnProgress);
    connect(&m_upload, &CFwUploadQt::StateChanged, this, [this](int eState, int nStatus)
            { OnUploadState(CFwUpload::eSTATE(eState), nStatus); });
}

CTabPageUPDATE::~CTabPageUPDATE()
{
    // The worker is gone while the page is whole; what it queued finds no page.
    m_upload.Stop();
}

void CTabPageUPDATE::SetFolders(const QString& strDataFolder, const QString& strProgramFolder)
{
    m_strDataFolder = strDataFolder;
    m_strProgramFolder = strProgramFolder;
}

void CTabPageUPDATE::Initialise()
{
    for (const stBIND& bind : Bindings())
        Add(bind);
    for (int nRow = 1; nRow <= s_nRows; ++nRow)
        AddApplyButton(RowBase(nRow) + 5);
    AddRules(Rules());
    auto w = [this](int nId) { return Control(nId); };

    auto* pPage = new QVBoxLayout(this);
    pPage->setContentsMargins(16, 12, 16, 12);
    pPage->setSpacing(6);
    pPage->addWidget(AddLabel(IDC_HEADER, ELabelStyle::Header));
    pPage->addSpacing(6);

    // Firmware: model line, explanations, package, progress.
    auto* pInfo = new QHBoxLayout;
    pInfo->addWidget(AddLabel(IDC_SYSINFO1, ELabelStyle::Section));
    pInfo->addWidget(AddLabel(IDC_SYSINFO2, ELabelStyle::SectionLight));
    pInfo->addStretch(1);
    pPage->addLayout(pInfo);
    pPage->addWidget(AddLabel(IDC_FWUPDATE1, ELabelStyle::Section));
    pPage->addWidget(AddLabel(IDC_FWUPDATE2, ELabelStyle::SectionLight));
    pPage->addWidget(AddLabel(IDC_FWUPDATE3, ELabelStyle::SectionLight));
    auto* pPackage = new QHBoxLayout;
    auto* pPath = Register(IDC_FWPATH, new QLineEdit(this));
    pPath->setReadOnly(true);
    pPackage->addWidget(pPath, 1);
    pPackage->addWidget(AddButton(IDC_FWFILE));
    pPackage->addWidget(AddButton(IDC_FWUPDATE));
    pPage->addLayout(pPackage);
    m_pProgress = Register(IDC_PROGRESS, new CProgTextCtrl(this));
    m_pProgress->setMinimumHeight(22);
    // Between the texts the bar shows how far the upload is, in percent.
    m_pProgress->SetTemplate(QStringLiteral("%d"));
    pPage->addWidget(m_pProgress);

    // HDMI chip reset (HDMI board "TQ.220" only).
    auto* pHdmiLine = Register(IDC_HDMI_LINE, new QFrame(this));
    pHdmiLine->setFrameShape(QFrame::HLine);
    pHdmiLine->setFrameShadow(QFrame::Sunken);
    pPage->addSpacing(4);
    pPage->addWidget(pHdmiLine);
    pPage->addWidget(AddLabel(IDC_HDMIFRESET_TEXT, ELabelStyle::Section));
    auto* pHdmi = new QHBoxLayout;
    pHdmi->addWidget(AddButton(IDC_HDMIFRESET));
    pHdmi->addWidget(AddLabel(IDC_HDMIFRESET_NOTE, ELabelStyle::Note));
    pHdmi->addStretch(1);
    pPage->addLayout(pHdmi);

    // Factory-reset data with its lamp; the reset to the shipment state on a line of its own,
    // since three long button texts side by side do not fit the page in every language.
    pPage->addSpacing(8);
    auto* pFactory = new QHBoxLayout;
    for (int nId : {IDC_FACTORYDATA_SAVE, IDC_FACTORYDATA_CLEAR})
        pFactory->addWidget(AddButton(nId));
    m_pLamp = Register(IDC_FACTORYDATA_LAMP, new CStateLamp(this));
    pFactory->addSpacing(6);
    pFactory->addWidget(m_pLamp);
    pFactory->addStretch(1);
    pPage->addLayout(pFactory);
    auto* pShipment = new QHBoxLayout;
    pShipment->addWidget(AddButton(IDC_FACTORYDATA_RESET));
    pShipment->addStretch(1);
    pPage->addLayout(pShipment);

    // Serial ports: a row per port, the routing boxes after its Apply button.
    auto* pPortLine = Register(IDC_PORT_LINE, new QFrame(this));
    pPortLine->setFrameShape(QFrame::HLine);
    pPortLine->setFrameShadow(QFrame::Sunken);
    pPage->addSpacing(4);
    pPage->addWidget(pPortLine);
    pPage->addWidget(AddLabel(IDC_COMMCONF, ELabelStyle::Section));
    auto* pPorts = new QGridLayout;
    pPorts->setContentsMargins(16, 0, 0, 0);
    pPorts->setHorizontalSpacing(8);
    pPorts->setVerticalSpacing(3);
    for (int nRow = 1; nRow <= s_nRows; ++nRow)
    {
        const int b = RowBase(nRow);
        int nCol = 0;
        pPorts->addWidget(AddLabel(b), nRow, nCol++);
        for (int nId = b + 1; nId <= b + 5; ++nId)
            pPorts->addWidget(w(nId), nRow, nCol++);
        // The four lists have no column labels: each is named after the port and its setting.
        for (int nList = 0; nList < 4; ++nList)
            AccessKit::SetColumnKey(w(b + 1 + nList), s_apszSerialColumnKeys[nList]);
        nCol++;
        for (int c = 0; c < 8; ++c)
        {
            if (HasCheck(c))
                pPorts->addWidget(w(CheckId(nRow, c)), nRow, nCol);
            ++nCol;
        }
    }
    pPorts->setColumnMinimumWidth(6, 12);
    pPorts->setColumnStretch(15, 1);
    pPage->addLayout(pPorts);
    pPage->addStretch(1);

    ShowLoaded(0);
}

// ---------------------------------------------------------------- texts

QString CTabPageUPDATE::ModelLine(const CKordexFunc& func)
{
    if (!func.IsReady())
        return {};
    const bool bBoard0 = func.GetBoardType() == 0;
    auto lock = func.LockInfo();
    const stKORDEXIDENT* pIdent = func.GetIdentity();
    if (pIdent == nullptr)
        return {};
    const QString strName = RecordText(&pIdent->szDeviceName);
    const uint8_t* pV = pIdent->byFwVersion;
    if (bBoard0)
    {
        const uint8_t* pX = pIdent->byIdentExtra;
        return LangText::Format("IDC_STATIC_SYSINFO_D54", strName,
                                RecordText(&pIdent->stHdmiInfo.szModelName), pV[0], pV[1], pV[2],
                                pV[3], pX[0], pX[1], pX[2], pX[3]);
    }
    return LangText::Format("IDC_STATIC_SYSINFO2", strName, pV[0], pV[1], pV[2], pV[3]);
}

bool CTabPageUPDATE::HasFactoryData(const CKordexFunc& func)
{
    auto lock = func.LockInfo();
    const stKORDEXCONFIG* pConfig = func.GetConfig();
    return pConfig != nullptr && LiveStatus::Decode(*pConfig).bFactoryData;
}

// ---------------------------------------------------------------- refresh and notices

void CTabPageUPDATE::Refresh()
{
    // An upload in progress goes on: only the model line and the lamp follow the controller.
    if (IsUploading())
    {
        ShowModelAndLamp();
        return;
    }
    CTabPage::Refresh();
    ShowModelAndLamp();
    ResetUpload();
}

void CTabPageUPDATE::ShowModelAndLamp()
{
    if (auto* pLine = ControlAs<QLabel>(IDC_SYSINFO2))
        pLine->setText(Func() != nullptr ? ModelLine(*Func()) : QString());
    const bool bSaved = IsConnected() && HasFactoryData(*Func());
    if (m_pLamp != nullptr)
    {
        m_pLamp->SetOn(bSaved);
        m_pLamp->setToolTip(LangText::Text(bSaved ? "IDC_MSG_FACTORYDATA_SAVED"
                                                  : "IDC_MSG_FACTORYDATA_UNUSED"));
    }
    if (IsConnected())
    {
        for (int nId : {IDC_FACTORYDATA_CLEAR, IDC_FACTORYDATA_RESET})
            if (QWidget* pButton = Control(nId))
                pButton->setEnabled(bSaved);
    }
}

void CTabPageUPDATE::OnStatusNotice(int nMsg)
{
    if (nMsg == KMSG_LIVE_STATUS || nMsg == KMSG_STATUS || nMsg == KMSG_LEVELS)
        ShowModelAndLamp();
}

void CTabPageUPDATE::OnFirmwareAck(uint32_t dwAddress)
{
    m_upload.Engine().OnBlockReply(dwAddress);
}

void CTabPageUPDATE::OnFirmwareTimeout()
{
    m_upload.Engine().OnBlockTimeout();
}

void CTabPageUPDATE::OnFirmwareEnd(int nResult)
{
    // A stray or repeated answer, with no upload finishing, closes nothing (the upload takes
    // it only while it waits for it).
    m_upload.Engine().OnFinishReply(nResult);
}

// ---------------------------------------------------------------- package and upload

uint32_t CTabPageUPDATE::LoadPackage(const QString& strPath)
{
    m_upload.Stop();
    const FwPackage::stFWPACKAGE package =
        FwPackage::Load(strPath.toStdString(), m_strDataFolder.toStdString(), m_fw);
    const bool bLoaded = package.nResult == FwPackage::FWP_OK && m_fw.Size() != 0;
    m_strPackage = bLoaded ? strPath : QString();
    ShowLoaded(bLoaded ? package.dwBlocks : 0);
    return bLoaded ? package.dwBlocks : 0;
}

void CTabPageUPDATE::ShowLoaded(uint32_t dwBlocks)
{
    const bool bReady = IsConnected();
    const bool bImage = dwBlocks != 0 && bReady;
    if (auto* pPath = ControlAs<QLineEdit>(IDC_FWPATH))
        pPath->setText(bImage ? m_strPackage : QString());
    if (m_pProgress != nullptr)
    {
        m_pProgress->SetRange(0, int(dwBlocks));
        // The text after the position: setting a position empties it.
        m_pProgress->SetPos(0);
        m_pProgress->SetCustomText(bImage ? LangText::Text("IDC_PROGRESS_FWPROC1") : QString());
    }
    for (int nId : {IDC_FWPATH, IDC_FWFILE})
        if (QWidget* pControl = Control(nId))
            pControl->setEnabled(bReady);
    if (QWidget* pUpgrade = Control(IDC_FWUPDATE))
        pUpgrade->setEnabled(bImage);
}

void CTabPageUPDATE::ResetUpload()
{
    m_upload.Stop();
    // The image stays in memory; the page is ready to send it again.
    ShowLoaded(m_strPackage.isEmpty() ? 0 : FwPackage::BlockCount(m_fw.Size()));
}

void CTabPageUPDATE::Browse()
{
    const QString strFile = CMsgBox::GetOpenFileName(
        this, LangText::Text("IDC_BUTTON_FWFILE"),
        m_strProgramFolder + QLatin1String("/firmware"), LangText::Text("IDS_FILTER_FWFILE"));
    if (strFile.isEmpty())
        return;
    if (LoadPackage(strFile) == 0)
    {
        CMsgBox::Show(this, "IDS_FWMSG_FILE_ERROR", QMessageBox::Critical);
        return;
    }
    uint32_t dwRunning = 0;
    {
        auto lock = Func()->LockInfo();
        if (const stKORDEXIDENT* pIdent = Func()->GetIdentity())
            dwRunning = FwVersionValue(*pIdent);
    }
    if (FwPackage::CrossesDataReset(dwRunning, m_fw.Version()))
        CMsgBox::Show(this, "IDS_MSG_UPDATE_DATARESET", QMessageBox::Information);
}

void CTabPageUPDATE::StartUpload()
{
    if (m_strPackage.isEmpty() || m_fw.Size() == 0 || !IsConnected() || IsUploading())
        return;
    for (int nId : {IDC_FWPATH, IDC_FWFILE, IDC_FWUPDATE})
        if (QWidget* pControl = Control(nId))
            pControl->setEnabled(false);
    if (m_upload.Start(m_fw) != 1)
    {
        ResetUpload();
        return;
    }
    if (m_pProgress != nullptr)
        m_pProgress->SetCustomText(LangText::Text("IDC_PROGRESS_FWPROC2"));
}

void CTabPageUPDATE::OnProgress(uint32_t dwPosition, uint32_t dwBlocks)
{
    if (m_pProgress == nullptr || !IsUploading())
        return;
    const QString strText = m_pProgress->CustomText();
    m_pProgress->SetRange(0, int(dwBlocks));
    m_pProgress->SetPos(int(dwPosition));
    // The first block keeps the "uploading" text until the bar moves.
    if (dwPosition == 0)
        m_pProgress->SetCustomText(strText);
}

void CTabPageUPDATE::OnUploadState(CFwUpload::eSTATE eState, int nStatus)
{
    switch (eState)
    {
    case CFwUpload::FWU_DONE:
        emit UploadCompleted();
        break;
    case CFwUpload::FWU_FAILED:
        // The controller's status byte and what the technician can do about it.
        ResetUpload();
        CMsgBox::ShowFormatted(this, "IDS_FWMSG_UPLOAD_FAILED",
                               LangText::Format("IDS_FWMSG_UPLOAD_FAILED",
                                                QStringLiteral("0x%1").arg(nStatus & 0xFF, 2, 16,
                                                                           QLatin1Char('0'))),
                               QMessageBox::Warning);
        break;
    case CFwUpload::FWU_RESET:
        // Six failures in a row for one block: the user is told, and may start again.
        ResetUpload();
        CMsgBox::Show(this, "IDS_FWMSG_UPLOAD_STOPPED", QMessageBox::Warning);
        break;
    case CFwUpload::FWU_IDLE:
    case CFwUpload::FWU_SENDING:
    case CFwUpload::FWU_FINISHING:
        break;
    }
}

// ---------------------------------------------------------------- buttons

void CTabPageUPDATE::OnControl(int nId, EControlEvent eEvent)
{
    if (eEvent != EControlEvent::Clicked || Func() == nullptr)
        return;
    for (const auto& [nButton, byCode] : s_aCommandButtons)
        if (nId == nButton)
            Func()->SystemCommand(byCode);
    switch (nId)
    {
    case IDC_FWFILE:
        Browse();
        break;
    case IDC_FWUPDATE:
        StartUpload();
        break;
    case IDC_FACTORYDATA_RESET:
        // Every setting of the controller is replaced: asked first, and read again afterwards
        // (the read goes out behind the command, so it sees the new settings).
        if (CMsgBox::Show(this, "IDS_MSG_FACTORYDATA_RESET_ASK", QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            break;
        if (Func()->SystemCommand(KSYS_FACTORY_SHIPMENT) == 1)
            ConfigReread::Request();
        break;
    default:
        break;
    }
}
