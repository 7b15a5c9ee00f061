#include "utility/shell/OfflineSession.h"

#include <fstream>
#include <string>

#include <QFileInfo>

#include "protocol/ConfigFile.h"
#include "protocol/DeviceLink.h"
#include "protocol/FactoryDefaults.h"
#include "protocol/KordexDevice.h"
#include "protocol/KordexFunc.h"
#include "utility/base/LangText.h"
#include "utility/shell/FormLink.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainForm.h"

COfflineSession::COfflineSession(CMainForm& form, QObject* pParent)
    : QObject(pParent), m_form(form)
{
    connect(&m_form, &CMainForm::ControllerReady, this, [this] { OnReady(); });
    connect(&m_form, &CMainForm::LinkEnded, this, [this] { End(); });
}

// The form is gone by now (the frame deletes it first) and has detached the link.
COfflineSession::~COfflineSession() = default;

bool COfflineSession::Open(const QString& strFile, QString* pError)
{
    const std::string strPath = strFile.toStdString();
    std::string strHeader;
    {
        std::ifstream in(strPath, std::ios::binary);
        std::getline(in, strHeader);
    }
    stDEVIDENT ident;
    // A file with no usable record would open as an empty unit and be saved as one.
    ConfigFile::stCONFIGPARSE parse;
    auto pCheck = std::make_unique<stKORDEXCONFIG>();
    // Registers the file does not hold keep their factory values, as on a new unit.
    auto pDevice = std::make_unique<CKordexDevice>(
        stDEVFACTORY{FactoryDefaults::Registers(), FactoryDefaults::Status()});
    if (!ConfigFile::ParseHeader(strHeader, &ident.strName, &ident.abyFwVersion) ||
        ConfigFile::ReadFile(strPath, nullptr, pCheck.get(), &parse) != ConfigFile::CF_OK ||
        parse.nStored == 0 || pDevice->LoadFile(strPath) != ConfigFile::CF_OK)
    {
        *pError = LangText::Format("IDS_MSG_OFFLINE_BADFILE", strFile);
        return false;
    }
    pDevice->SetIdentity(ident);
    // Whatever the form is connected to ends (a file open before with it, unsaved changes and
    // all, as with a controller); a file whose link has gone already ends here.
    m_form.Disconnect();
    End();
    m_pDevice = std::move(pDevice);
    // Answers come on the next turn of the event loop; a task left when the session is gone
    // is dropped with its context.
    m_pLink = std::make_unique<CDeviceLink>(
        *m_pDevice, m_form.App().Func(),
        [this](std::function<void()> fnTask)
        { QMetaObject::invokeMethod(this, std::move(fnTask), Qt::QueuedConnection); });
    m_strFile = QFileInfo(strFile).absoluteFilePath();
    m_form.ConnectLocal(*m_pLink, QFileInfo(strFile).fileName());
    return true;
}

void COfflineSession::OnReady()
{
    if (!m_pLink || !m_form.Link().IsLocalAttached())
        return;
    m_bReady = true;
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
    if (!m_pLink)
        return;
    // The form has closed the link (it ends a connection before it says so).
    m_pLink.reset();
    m_pDevice.reset();
    m_bReady = false;
    m_strFile.clear();
    emit FileChanged(QString());
}
