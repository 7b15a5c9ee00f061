#include "utility/shell/ExportConfirm.h"

#include "protocol/KordexFunc.h"
#include "utility/shell/ConfigTransfer.h"
#include "utility/shell/MainApp.h"

void CExportConfirm::Start(CMainForm& form, const QString& strFile, QStringList* pvPictures,
                           Done fnDone)
{
    auto* pConfirm = new CExportConfirm(form, strFile, pvPictures, std::move(fnDone));
    // Begin can fail after it has connected the signals and queued some reads; Finish undoes the
    // connections in that case too.
    if (!pConfirm->Begin())
        pConfirm->Finish(0, QStringLiteral("the controller is not ready"));
}

CExportConfirm::CExportConfirm(CMainForm& form, QString strFile, QStringList* pvPictures,
                               Done fnDone)
    : QObject(&form), m_form(form), m_strFile(std::move(strFile)), m_pvPictures(pvPictures),
      m_fnDone(std::move(fnDone))
{
}

bool CExportConfirm::Begin()
{
    CKordexFunc& func = m_form.App().Func();
    {
        // The record of the read-all is the first read of every block.
        auto lock = func.LockInfo();
        const stKORDEXIDENT* pIdent = func.GetIdentity();
        const stKORDEXCONFIG* pConfig = func.GetConfig();
        if (pIdent == nullptr || pConfig == nullptr || !func.IsReady())
            return false;
        m_ident = *pIdent;
        m_confirm.Begin(*pConfig, CConfirmRead::ConfigRanges());
    }
    connect(&m_form, &CMainForm::RxData, this, &CExportConfirm::OnRxData);
    connect(&m_form, &CMainForm::LinkEnded, this,
            [this] { Finish(0, QStringLiteral("the link to the controller was lost")); });
    // Every read is queued at once; the link sends them one after the other. An unanswered
    // read is repeated by the link until it counts as lost.
    for (const CConfirmRead::stRANGE& range : m_confirm.TakeReads())
        if (func.ReadBlock(range.wAddress, range.wCount) != 1)
            return false;
    return true;
}

void CExportConfirm::OnRxData(int nMsg, int32_t nResult)
{
    if (m_bDone || nMsg != KMSG_READ)
        return;
    CKordexFunc& func = m_form.App().Func();
    {
        auto lock = func.LockInfo();
        const stKORDEXCONFIG* pConfig = func.GetConfig();
        if (pConfig == nullptr)
            return;
        m_confirm.OnAnswer(static_cast<uint32_t>(nResult), *pConfig);
    }
    for (const CConfirmRead::stRANGE& range : m_confirm.TakeReads())
        if (func.ReadBlock(range.wAddress, range.wCount) != 1)
        {
            Finish(0, QStringLiteral("the link to the controller was lost"));
            return;
        }
    if (!m_confirm.IsDone())
        return;
    const auto vFailed = m_confirm.Failed();
    if (!vFailed.empty())
    {
        Finish(0, QString::fromStdString(CConfirmRead::AddressList(vFailed)));
        return;
    }
    if (CConfigTransfer(m_form).WriteExport(m_strFile, m_ident, m_confirm.Result(), m_pvPictures) != 1)
    {
        Finish(0, QStringLiteral("cannot write %1").arg(m_strFile));
        return;
    }
    Finish(1, {});
}

void CExportConfirm::Finish(int nResult, const QString& strReason)
{
    if (m_bDone)
        return;
    m_bDone = true;
    // The callback may open a message box, which runs the event loop. With the flag set and the
    // signals cut first, a late answer or link loss cannot report a second time.
    disconnect(&m_form, nullptr, this, nullptr);
    if (m_fnDone)
        m_fnDone(nResult, strReason);
    deleteLater();
}
