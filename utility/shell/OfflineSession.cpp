#include "utility/shell/OfflineSession.h"

#include <cstdio>
#include <fstream>

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>

#include "protocol/ConfigFile.h"
#include "protocol/KordexFunc.h"
#include "tools/kordex-sim/KordexSim.h"
#include "utility/base/LangText.h"
#include "utility/pages/TabPage.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainForm.h"

namespace
{
// Pages that act on a present unit rather than on its settings.
constexpr int s_anLiveTabs[] = {
    CMainForm::TAB_UPDATE,
    CMainForm::TAB_SIC,
};
} // namespace

COfflineSession::COfflineSession(CMainForm& form, QObject* pParent)
    : QObject(pParent), m_form(form)
{
    connect(&m_form, &CMainForm::ControllerReady, this, &COfflineSession::OnReady);
    connect(&m_form, &CMainForm::LinkEnded, this, [this] { End(); });
}

COfflineSession::~COfflineSession() = default;

bool COfflineSession::ParseHeader(const std::string& strLine, std::string* pName,
                                  std::array<uint8_t, 4>* pFirmware)
{
    static constexpr std::string_view s_strHead = "/* ";
    static constexpr std::string_view s_strTail = " Configuration File */";
    std::string_view line = strLine;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (!line.starts_with(s_strHead) || !line.ends_with(s_strTail))
        return false;
    line = line.substr(s_strHead.size(), line.size() - s_strHead.size() - s_strTail.size());
    // The name may hold "-v" itself: the version is after the last one.
    const size_t nV = line.rfind("-v");
    if (nV == std::string_view::npos)
        return false;
    unsigned nMajor = 0, nMinor = 0, nRest = 0;
    char chEnd = 0;
    const std::string strVersion(line.substr(nV + 2));
    if (std::sscanf(strVersion.c_str(), "%u.%u.%u%c", &nMajor, &nMinor, &nRest, &chEnd) != 3 ||
        nMajor > 255 || nMinor > 255 || nRest > 9999)
        return false;
    *pName = std::string(line.substr(0, nV));
    *pFirmware = {static_cast<uint8_t>(nMajor), static_cast<uint8_t>(nMinor),
                  static_cast<uint8_t>(nRest / 100), static_cast<uint8_t>(nRest % 100)};
    return true;
}

bool COfflineSession::Open(const QString& strFile, QString* pError)
{
    const std::string strPath = strFile.toStdString();
    std::string strHeader;
    {
        std::ifstream in(strPath, std::ios::binary);
        std::getline(in, strHeader);
    }
    stSIMOPTIONS options;
    if (!ParseHeader(strHeader, &options.stIdent.strName, &options.stIdent.abyFwVersion))
    {
        *pError = LangText::Format("IDS_MSG_OFFLINE_BADFILE", strFile);
        return false;
    }
    // A file with no usable record would open as a factory-new unit and be saved as one.
    ConfigFile::stCONFIGPARSE parse;
    auto pCheck = std::make_unique<stKORDEXCONFIG>();
    if (ConfigFile::ReadFile(strPath, nullptr, pCheck.get(), &parse) != ConfigFile::CF_OK ||
        parse.nStored == 0)
    {
        *pError = LangText::Format("IDS_MSG_OFFLINE_BADFILE", strFile);
        return false;
    }
    auto pSim = std::make_unique<CKordexSim>(options);
    if (pSim->LoadState(strPath) != ConfigFile::CF_OK || pSim->StartUdp("127.0.0.1", 0) <= 0)
    {
        *pError = LangText::Format("IDS_MSG_OFFLINE_BADFILE", strFile);
        return false;
    }
    // A file open before is given up (its unsaved changes with it, as with a controller).
    End();
    // The connect button closes whatever link there is (its end also ends a file open before);
    // the stand-in takes over once the link is closed.
    if (m_form.HasLink())
        m_form.OnConnectButton();
    m_pSim = std::move(pSim);
    m_strFile = QFileInfo(strFile).absoluteFilePath();
    if (m_form.HasLink() || m_form.IsClosing())
        m_form.CloseLink([this] { Connect(); });
    else
        Connect();
    return true;
}

void COfflineSession::Connect()
{
    if (!m_pSim)
        return;
    QComboBox* pList = m_form.Controllers();
    m_strAddress = Address();
    pList->addItem(m_strAddress);
    pList->setCurrentIndex(pList->count() - 1);
    m_form.OnConnectButton();
}

QString COfflineSession::Address() const
{
    return m_pSim ? QStringLiteral("127.0.0.1:%1").arg(m_pSim->UdpPort()) : QString();
}

void COfflineSession::OnReady(bool)
{
    if (!m_pSim)
        return;
    m_bReady = true;
    for (int nTab : s_anLiveTabs)
    {
        m_form.Tabs()->setTabEnabled(nTab, false);
        if (CTabPage* pPage = m_form.Page(nTab))
            pPage->setEnabled(false);
    }
    if (auto* pReset = m_form.findChild<QPushButton*>(QString::number(CMainForm::IDC_FACTORYRESET)))
        pReset->setEnabled(false);
    emit FileChanged(m_strFile);
}

bool COfflineSession::Save(QString* pError)
{
    CKordexFunc& func = m_form.App().Func();
    auto pIdent = std::make_unique<stKORDEXIDENT>();
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    {
        auto lock = func.LockInfo();
        if (!m_bReady || func.GetIdentity() == nullptr || func.GetConfig() == nullptr)
        {
            *pError = LangText::Format("IDS_MSG_OFFLINE_NOTSAVED", m_strFile);
            return false;
        }
        *pIdent = *func.GetIdentity();
        *pConfig = *func.GetConfig();
    }
    if (ConfigFile::WriteFile(m_strFile.toStdString(), *pIdent, *pConfig) != 1)
    {
        *pError = LangText::Format("IDS_MSG_OFFLINE_NOTSAVED", m_strFile);
        return false;
    }
    return true;
}

void COfflineSession::End()
{
    if (!m_pSim)
        return;
    // The link is closing already (or closed); the stand-in may go once nothing talks to it.
    // Its socket answers only the sender, so a late frame finds the port simply closed.
    m_pSim->Stop();
    m_pSim.reset();
    m_bReady = false;
    QComboBox* pList = m_form.Controllers();
    if (const int nItem = pList->findText(m_strAddress); nItem >= 0 && !m_strAddress.isEmpty())
        pList->removeItem(nItem);
    m_strAddress.clear();
    for (int nTab : s_anLiveTabs)
    {
        m_form.Tabs()->setTabEnabled(nTab, true);
        if (CTabPage* pPage = m_form.Page(nTab))
            pPage->setEnabled(true);
    }
    m_strFile.clear();
    emit FileChanged(QString());
}
