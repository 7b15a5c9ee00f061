#include "utility/shell/ImportRunner.h"

#include <algorithm>

#include <QTimer>

#include "protocol/KordexFunc.h"
#include "utility/base/LangText.h"
#include "utility/controls/MsgBox.h"
#include "utility/shell/ConfigTransfer.h"
#include "utility/shell/MainApp.h"

int CImportRunner::Parse(CKordexFunc& func, const std::string& strFile, stKORDEXCONFIG* pFile,
                         stKORDEXCONFIG* pHeld, ConfigFile::stCONFIGPARSE* pParse)
{
    std::string strName;
    {
        auto lock = func.LockInfo();
        const stKORDEXIDENT* pIdent = func.GetIdentity();
        const stKORDEXCONFIG* pConfig = func.GetConfig();
        if (pIdent == nullptr || pConfig == nullptr)
            return ConfigFile::CF_UNREADABLE;
        *pFile = *pConfig;
        *pHeld = *pConfig;
        strName = ConfigFile::DeviceNameUtf8(*pIdent);
    }
    return ConfigFile::ReadFile(strFile, strName.c_str(), pFile, pParse);
}

void CImportRunner::Start(CMainForm& form, const std::string& strFile, bool bNetwork)
{
    auto* pRunner = new CImportRunner(form);
    if (!pRunner->Begin(strFile, bNetwork))
        pRunner->deleteLater();
}

CImportRunner::CImportRunner(CMainForm& form) : QObject(&form), m_form(form) {}

bool CImportRunner::Begin(const std::string& strFile, bool bNetwork)
{
    CKordexFunc& func = m_form.App().Func();
    ConfigFile::stCONFIGPARSE parse;
    auto pFile = std::make_unique<stKORDEXCONFIG>();
    auto pHeld = std::make_unique<stKORDEXCONFIG>();
    // Read again over the fresh record: what the file does not hold stays the controller's.
    if (CImportRun::Check(Parse(func, strFile, pFile.get(), pHeld.get(), &parse), parse) !=
        CImportRun::eFile::Usable)
    {
        CMsgBox::Show(&m_form, "IDS_MSG_ENVFILE_UNREADABLE", QMessageBox::Critical);
        return false;
    }
    if (!m_form.HoldPages())
    {
        CMsgBox::Show(&m_form, "IDS_MSG_IMPORT_LOST", QMessageBox::Warning);
        return false;
    }
    m_pRun->Begin(*pFile, *pHeld, parse, bNetwork);
    {
        auto lock = func.LockInfo();
        if (stKORDEXCONFIG* pConfig = func.GetConfig())
            m_pRun->Store(*pConfig);
    }
    connect(&m_form, &CMainForm::RxData, this, &CImportRunner::OnRxData);
    connect(&m_form, &CMainForm::LinkEnded, this,
            [this]
            {
                m_pRun->OnLinkEnd();
                Finish();
            });
    Pump();
    if (!m_bDone && !m_pRun->Writes().empty())
        m_form.SetStatus(LangText::Format("IDS_MSG_IMPORT_WRITING", int(m_pRun->Writes().size())),
                         Qt::black, CMainForm::s_nMessageMs * 3);
    return true;
}

void CImportRunner::Pump()
{
    CKordexFunc& func = m_form.App().Func();
    while (!m_bDone)
    {
        const CImportRun::stACTION action = m_pRun->Next();
        int nSent = 1;
        switch (action.eKind)
        {
        case CImportRun::eAction::Write:
            if (!m_sinceWrites.isValid())
                m_sinceWrites.start();
            nSent = func.WriteBlock(action.write.wAddress, action.vBytes.data(),
                                    action.write.wCount, action.write.dwTimeoutMs);
            break;
        case CImportRun::eAction::Apply:
            nSent = func.SystemCommand(KSYS_APPLY);
            break;
        case CImportRun::eAction::Read:
            nSent = func.ReadBlock(action.range.wAddress, action.range.wCount);
            break;
        case CImportRun::eAction::Delay:
            if (!m_bDelaying)
            {
                m_bDelaying = true;
                const qint64 nLeft = qint64(action.dwDelayMs) - m_sinceWrites.elapsed();
                QTimer::singleShot(int(std::max<qint64>(nLeft, 0)), this,
                                   [this]
                                   {
                                       m_bDelaying = false;
                                       m_pRun->OnDelayOver();
                                       Pump();
                                   });
            }
            return;
        case CImportRun::eAction::Wait:
            return;
        case CImportRun::eAction::Finished:
            Finish();
            return;
        }
        if (nSent != 1)
        {
            // No link to queue on: the import ends as if the link had ended.
            m_pRun->OnLinkEnd();
            Finish();
            return;
        }
    }
}

void CImportRunner::OnRxData(int nMsg, int32_t nResult)
{
    if (m_bDone)
        return;
    {
        CKordexFunc& func = m_form.App().Func();
        auto lock = func.LockInfo();
        const stKORDEXCONFIG* pConfig = func.GetConfig();
        if (pConfig == nullptr)
            return;
        m_pRun->OnAnswer(nMsg, nResult, *pConfig);
    }
    Pump();
}

void CImportRunner::Finish()
{
    if (m_bDone)
        return;
    m_bDone = true;
    disconnect(&m_form, nullptr, this, nullptr);
    deleteLater();
    const CImportRun::eResult eResult = m_pRun->Result();
    if (eResult != CImportRun::eResult::Lost)
    {
        CKordexFunc& func = m_form.App().Func();
        auto lock = func.LockInfo();
        if (stKORDEXCONFIG* pConfig = func.GetConfig())
            m_pRun->StoreReadBack(*pConfig);
    }
    // The pages show what the controller now holds before the result is told.
    m_form.ReleasePages();
    if (eResult == CImportRun::eResult::Lost)
    {
        CMsgBox::Show(&m_form, "IDS_MSG_IMPORT_LOST", QMessageBox::Warning);
        return;
    }
    int nCount = 0;
    const QStringList vDiffs = CConfigTransfer::DifferingRegisters(
        m_pRun->File(), m_pRun->ReadBack().Result(), m_pRun->WritesNetwork(), &nCount);
    if (nCount == 0)
    {
        CMsgBox::Show(&m_form, "IDS_MSG_IMPORT_DONE", QMessageBox::Information);
        return;
    }
    QString strList = vDiffs.join(QLatin1Char('\n'));
    if (nCount > vDiffs.size())
        strList += QStringLiteral("\n...");
    CMsgBox::ShowFormatted(&m_form, "IDS_MSG_IMPORT_DIFFERS",
                           LangText::Format("IDS_MSG_IMPORT_DIFFERS", nCount, strList),
                           QMessageBox::Warning);
}
