#include "utility/pages/projector/TabPagePROJ.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "common/DebugTrace.h"
#include "common/DataPaths.h"
#include "protocol/KordexFunc.h"
#include "protocol/ProjectorSlots.h"
#include "utility/base/LangText.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/projector/SubPROJIR.h"
#include "utility/pages/projector/SubPROJSerial.h"

namespace
{
const stTEXTITEM s_aTexts1[] = {
    {2701, "IDC_PAGEPROJ_HEADER"},
    {2703, "IDC_STATIC_PROJ_NAME"},
    {2705, "IDC_STATIC_PROJ_TYPE"},
    Fixed(2706, "RS-232|IR"),
    {2707, "IDC_BUTTON_PROJ_FILEIMPORT"},
    {2708, "IDC_BUTTON_PROJ_FILEEXPORT"},
};
const stTEXTITEM s_aTexts2[] = {
    {2701, "IDC_PAGEPROJ_HEADER"},
    {2703, "IDC_STATIC_PROJ_NAME"},
    {2705, "IDC_STATIC_PROJ_PORT"},
    {2706, "IDC_COMBO_PROJ_PORT"},
    {2707, "IDC_BUTTON_PROJ_FILEIMPORT"},
    {2708, "IDC_BUTTON_PROJ_FILEEXPORT"},
};
constexpr int s_nIr = 0;
// Holds for the first projector only; in the second one's list the same value 2 means PJ-CTRL.
constexpr int s_nSerial1 = 2;
constexpr int s_nUnused2 = 7;
} // namespace

CTabPagePROJ::CTabPagePROJ(CKordexFunc* pFunc, int nProjector, QWidget* pParent)
    : CTabPage(pFunc, 2700, nProjector == 0 ? "IDD_PAGEPROJ" : "IDD_PAGEPROJ2", pParent),
      m_nProjector(nProjector)
{
    if (nProjector == 0)
        SetTextTable(s_aTexts1);
    else
        SetTextTable(s_aTexts2);
}

void CTabPagePROJ::Initialise()
{
    // Field names count projectors from 1, so index 0 reads and writes "projector1.name" and
    // "projector1.port".
    const int p = m_nProjector + 1;
    // The name is written 500 ms after the last change, only when it differs from the record;
    // the type at once, and the page then shows the editor of the new type.
    auto* pName = AddEdit(Text(2704, FieldName("projector%d.name", p)));
    pName->setMaxLength(int(ProjectorSlots::s_nNameBytes));
    AddList(List(2706, FieldName("projector%d.port", p))
                .Codes(m_nProjector == 0 ? std::vector<int32_t>{s_nSerial1, s_nIr}
                                         : std::vector<int32_t>{s_nUnused2, 3, 4, 2}));

    auto* pPage = new QVBoxLayout(this);
    pPage->setContentsMargins(16, 12, 16, 12);
    pPage->setSpacing(8);
    pPage->addWidget(AddLabel(2701, ELabelStyle::Header));
    auto* pFrame = Register(2702, new QGroupBox(this));
    auto* pRow = new QHBoxLayout(pFrame);
    pRow->addWidget(AddLabel(2703));
    pName->setMinimumWidth(200);
    pRow->addWidget(pName);
    pRow->addSpacing(16);
    pRow->addWidget(AddLabel(2705));
    // The list was already made by AddList above; it is only fetched by its id and placed here.
    pRow->addWidget(Control(2706));
    pRow->addStretch(1);
    pRow->addWidget(AddButton(2707));
    pRow->addWidget(AddButton(2708));
    pPage->addWidget(pFrame);

    auto* pEditors = Register(2709, new QWidget(this));
    auto* pStack = new QVBoxLayout(pEditors);
    pStack->setContentsMargins(0, 0, 0, 0);
    m_pSerial = new CSubPROJSerial(Func(), m_nProjector, pEditors);
    pStack->addWidget(m_pSerial);
    // Without an infrared editor m_pIr stays nullptr on the second page, which is why the shared
    // methods test it. It starts hidden until Refresh has read a type.
    if (m_nProjector == 0)
    {
        m_pIr = new CSubPROJIR(Func(), pEditors);
        pStack->addWidget(m_pIr);
        m_pIr->hide();
    }
    pPage->addWidget(pEditors, 1);
}

void CTabPagePROJ::ApplyTexts()
{
    CTabPage::ApplyTexts();
    m_pSerial->ApplyTexts();
    if (m_pIr != nullptr)
        m_pIr->ApplyTexts();
    Refresh();
}

void CTabPagePROJ::Refresh()
{
    CTabPage::Refresh();
    const std::optional<int32_t> nType = ReadField(FieldName("projector%d.port", m_nProjector + 1));
    const bool bConnected = IsConnected();
    if (m_nProjector == 0)
    {
        if (bConnected)
            if (const auto* pName = ControlAs<QLineEdit>(2704))
                DebugTrace(false, "////////////// PROJECTOR NAME [%s] ///////////////////\n",
                           pName->text().toUtf8().constData());
        const bool bSerial = bConnected && nType == s_nSerial1;
        const bool bIr = bConnected && nType == s_nIr;
        m_pSerial->setVisible(bSerial);
        m_pIr->setVisible(bIr);
        if (bSerial)
            m_pSerial->Refresh();
        if (!bConnected)
            m_pIr->Reset();
        m_pIr->SetControlsEnabled(bIr);
        if (bIr)
        {
            m_pIr->ShowCodes();
            m_pIr->Binder().RunRules();
            m_pIr->ShowWaiting(m_pIr->IsLearning());
        }
    }
    else
    {
        m_pSerial->show();
        m_pSerial->Refresh();
    }
}

void CTabPagePROJ::OnControl(int nId, EControlEvent eEvent)
{
    if (!IsConnected())
        return;
    // The timer event of the type list is left out, so it does not refresh the page.
    if (nId == 2706 && eEvent != EControlEvent::TimerDue)
        Refresh();
    else if (nId == 2707)
        Import();
    else if (nId == 2708)
        Export();
}

void CTabPagePROJ::OnStatusNotice(int nMsg)
{
    if (nMsg == KMSG_LIVE_STATUS || nMsg == KMSG_STATUS)
        m_pSerial->ShowLampHours();
}

void CTabPagePROJ::OnPortData()
{
    m_pSerial->ShowReplyData();
}

void CTabPagePROJ::OnIrLearnAnswer(int nStatus)
{
    if (m_pIr != nullptr)
        m_pIr->OnLearnAnswer(nStatus);
}

QString CTabPagePROJ::ProtocolFolder()
{
    // The data folder by the one rule the utility, the agent and kordexctl share.
    const QString strBase = QString::fromStdString(DataPaths::UserDataFolder());
    if (strBase.isEmpty())
        return {};
    const QString strFolder = QDir::cleanPath(strBase) + QLatin1String("/protocol");
    // The sample is written only when the folder has just been made, so a user who deletes it does
    // not get it back. NewOnly makes the open fail rather than overwrite an existing file.
    if (!QDir(strFolder).exists() && QDir().mkpath(strFolder))
    {
        QFile file(strFolder + QLatin1String("/Sample.ini"));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.write(QByteArray::fromStdString(ProjectorSlots::SampleFileText()));
    }
    return strFolder;
}

QString CTabPagePROJ::FileFilter(const char* pszKey) const
{
    // The text holds the filter, a line break and the default extension.
    const QString strText = LangText::Text(pszKey);
    const qsizetype nBreak = strText.lastIndexOf(u'\n');
    const QString strFilter = nBreak >= 0 ? strText.left(nBreak) : strText;
    return strFilter.isEmpty() ? QStringLiteral("*.ini") : strFilter;
}

void CTabPagePROJ::Import()
{
    const std::optional<int32_t> nType = ReadField("projector1.port");
    // With infrared control the file holds the learned codes, never a whole configuration.
    if (m_nProjector == 0 && nType == s_nIr)
    {
        const QString strPath =
            CMsgBox::GetOpenFileName(this, {}, ProtocolFolder(), FileFilter("IDS_FILTER_PIR"));
        if (strPath.isEmpty())
            return;
        const QString strMessage = m_pIr->ImportFile(strPath);
        if (!strMessage.isEmpty())
            CMsgBox::ShowText(this, LangText::BodyOf(strMessage), LangText::CaptionOf(strMessage),
                              QMessageBox::Warning);
        return;
    }
    if (m_nProjector == 0 && nType != s_nSerial1)
        return;
    const QString strPath =
        CMsgBox::GetOpenFileName(this, {}, ProtocolFolder(), FileFilter("IDS_FILTER_PROJ232"));
    if (strPath.isEmpty())
        return;
    const CSubPROJSerial::stIMPORT result = m_pSerial->ImportFile(strPath);
    if (!result.bOk)
    {
        if (!result.strMessage.isEmpty())
            CMsgBox::ShowText(this, LangText::BodyOf(result.strMessage),
                              LangText::CaptionOf(result.strMessage), QMessageBox::Warning);
        return;
    }
    CTabPage::Refresh(); // the name box shows the imported name
}

void CTabPagePROJ::Export()
{
    if (m_nProjector == 0 && ReadField("projector1.port") == s_nIr)
    {
        QString strPath =
            CMsgBox::GetSaveFileName(this, {}, ProtocolFolder(), FileFilter("IDS_FILTER_PIR"));
        if (strPath.isEmpty())
            return;
        if (QFileInfo(strPath).suffix().isEmpty())
            strPath += QLatin1String(".ini");
        if (!m_pIr->ExportFile(strPath))
            CMsgBox::Show(this, "IDS_MSG_PIRFILE_FAILED", QMessageBox::Warning);
        return;
    }
    if (m_nProjector == 0 && ReadField("projector1.port") != s_nSerial1)
        return;
    QString strPath =
        CMsgBox::GetSaveFileName(this, {}, ProtocolFolder(), FileFilter("IDS_FILTER_PROJ232"));
    if (strPath.isEmpty())
        return;
    if (QFileInfo(strPath).suffix().isEmpty())
        strPath += QLatin1String(".ini");
    if (!m_pSerial->ExportFile(strPath))
        CMsgBox::Show(this, "IDS_MSG_PROJFILE_FAILED", QMessageBox::Warning);
}
