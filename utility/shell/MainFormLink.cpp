// The form's side of a connection: what starts and ends one, what the user is told, and the
// indicator; the links and the connection flow are the application's link (CFormLink).

#include "utility/shell/MainForm.h"

#include <algorithm>

#include <QComboBox>
#include <QPushButton>

#include "link/LinkFlow.h"
#include "protocol/DeviceLink.h"
#include "protocol/KordexFunc.h"
#include "utility/base/LangText.h"
#include "utility/base/PageAgent.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/PageBinder.h"
#include "utility/shell/ControllerList.h"
#include "utility/shell/FormLink.h"

void CMainForm::OnConnectButton()
{
    if (m_link.IsClosing())
        return;
    if (!CloseActiveLink(ELinkEnd::User))
        StartConnection();
}

void CMainForm::Disconnect()
{
    if (!m_link.IsClosing())
        CloseActiveLink(ELinkEnd::User);
}

void CMainForm::ConnectLocal(CDeviceLink& link, const QString& strPlace)
{
    if (m_link.HasLink())
    {
        m_link.OpenAfterClose([this, pLink = &link, strPlace] { ConnectLocal(*pLink, strPlace); });
        return;
    }
    m_pIndicator->Begin("IDS_LINK_FILE", strPlace);
    m_pControllers->setEnabled(false);
    SetStatus(LangText::Text("IDS_MSG_FILEOPEN"));
    if (!m_link.StartLocal(link))
        CloseActiveLink(ELinkEnd::User);
}

bool CMainForm::CloseActiveLink(ELinkEnd eEnd)
{
    // While the record is read again the controller is not ready, but it was and will be.
    if (IsControllerReady() || (m_bRereading && m_link.HasLink()))
    {
        m_pControllers->setEnabled(true);
        m_link.Close();
        SetStatus(LangText::Text("IDS_MSG_DISCONNECT"), Qt::black, s_nMessageMs);
        SetUiState(false);
    }
    else if (m_link.IsSerialAttached() && m_link.IsSearching())
    {
        m_pControllers->setEnabled(true);
        m_link.StopSearch();
        ClearStatus();
        m_link.Close();
        SetUiState(false);
    }
    // A socket whose connect could not go out is open but not attached: it is closed as well.
    else if (m_link.IsOpen())
    {
        m_pControllers->setEnabled(true);
        ClearStatus();
        m_link.Close();
        SetUiState(false);
    }
    else
        return false;
    emit LinkEnded(eEnd);
    return true;
}

void CMainForm::OnLinkClosing()
{
    m_timerClock.stop();
    // A number typed and not yet written goes out before the link does (the disconnect frame
    // queues behind it), and its hand-over to the agent runs while the record is there.
    if (IsControllerReady())
    {
        for (CPageBinder* pBinder : findChildren<CPageBinder*>())
            pBinder->FlushEditTimers();
        PageAgent::RunPending();
    }
    // The button rests while the link closes; the focus would fall to the next control, a page
    // that is about to lock.
    if (m_pConnect->hasFocus())
        FocusOutsidePages();
    m_pConnect->setEnabled(false);
}

void CMainForm::StartConnection()
{
    const LinkChoice::stCHOICE choice = LinkChoice::Of(m_pControllers->currentText().toStdString());
    switch (choice.eKind)
    {
    case LinkChoice::EKind::SerialSearch:
    case LinkChoice::EKind::SerialPort:
        StartSerial(choice.strPort);
        break;
    case LinkChoice::EKind::Network:
        StartNetwork();
        break;
    case LinkChoice::EKind::None:
        break;
    }
}

void CMainForm::StartSerial(const std::string& strPort)
{
    if (ReportSerialDenied(strPort))
        return;
    m_pIndicator->Begin(strPort.empty() ? "IDS_LINK_SERIAL_ANY" : "IDS_LINK_SERIAL",
                        QString::fromStdString(strPort));
    m_pControllers->setEnabled(false);
    if (m_link.StartSerial(strPort))
    {
        SetStatus(LangText::Text("IDS_MSG_SEARCH"));
        return;
    }
    // A search that cannot even start leaves nothing to stop: give the list back.
    m_pControllers->setEnabled(true);
    SetLinkState(ELinkState::NotFound);
    SetStatus(LangText::Text("IDS_MSG_COMNOTFOUND"), Qt::black, s_nMessageMs);
}

void CMainForm::ChooseController(const QString& strAddress)
{
    int nFound = -1;
    for (int i = 0; i < m_pControllers->count() && nFound < 0; ++i)
        if (ControllerList::AddressOf(m_pControllers->itemText(i))
                .compare(strAddress, Qt::CaseInsensitive) == 0)
            nFound = i;
    if (nFound < 0)
    {
        m_pControllers->addItem(strAddress);
        nFound = m_pControllers->count() - 1;
    }
    m_pControllers->setCurrentIndex(nFound);
}

void CMainForm::StartNetwork()
{
    const QString strText = m_pControllers->currentText();
    const int nIndex = m_pControllers->currentIndex();
    QString strAddress = strText;
    if (nIndex >= 0 && m_pControllers->itemText(nIndex) == strText)
        strAddress = ControllerList::AddressOf(strText);
    else
        ChooseController(strText);

    // An address that cannot be used is said so, instead of nothing happening.
    const CFormLink::EOpen eOpen = m_link.StartNetwork(strAddress.toStdString());
    if (eOpen == CFormLink::EOpen::Unusable)
    {
        const QString strText = LangText::Format("IDS_MSG_ADDRESS_BAD", strAddress);
        CMsgBox::ShowText(this, LangText::BodyOf(strText), LangText::CaptionOf(strText),
                          QMessageBox::Warning);
        return;
    }
    m_pIndicator->Begin("IDS_LINK_NETWORK", strAddress);
    m_pControllers->setEnabled(false);
    SetStatus(LangText::Text("IDS_MSG_TCPSEARCH"));
    if (eOpen == CFormLink::EOpen::Failed)
        CloseActiveLink(ELinkEnd::User);
}

void CMainForm::OnSerialPortsChanged(const std::vector<std::string>& vPorts)
{
    FillControllerList();
    if (!m_link.IsSerialAttached() || !IsControllerReady())
        return;
    const std::string strPort = m_link.SerialPort();
    // The connect button's handling for a ready link: closed, with the disconnect message.
    if (std::find(vPorts.begin(), vPorts.end(), strPort) == vPorts.end() && !m_link.IsClosing())
        CloseActiveLink(ELinkEnd::Lost);
}

void CMainForm::OnUploadCompleted()
{
    // The controller restarts with the new firmware: the link ends here.
    CloseActiveLink(ELinkEnd::User);
    CMsgBox::Show(this, "IDS_FWMSG_UPLOAD_COMPLETED", QMessageBox::Information);
}

QString CMainForm::ConnectedText() const
{
    return LangText::Text(m_link.IsSerialAttached()  ? "IDS_MSG_CONNECT"
                          : m_link.IsLocalAttached() ? "IDS_MSG_FILECONNECTION"
                                                     : "IDS_MSG_TCPCONNECTION");
}

void CMainForm::SetLinkState(ELinkState eState)
{
    if (m_pIndicator)
        m_pIndicator->SetState(eState);
}

void CMainForm::UpdateLinkState(int nMsg, int32_t nResult)
{
    m_pIndicator->Follow(nMsg, nResult, m_link.HasLink() && !m_link.IsClosing());
}

bool CMainForm::ReportSerialDenied(const std::string& strPort)
{
    const LinkChoice::stDENIED denied = CFormLink::DeniedSerial(strPort);
    if (denied.vPorts.empty())
        return false;
    QStringList vDenied;
    for (const std::string& strPath : denied.vPorts)
        vDenied << QString::fromStdString(strPath);
    const QString strGroup = denied.strGroup.empty() ? QStringLiteral("dialout")
                                                     : QString::fromLocal8Bit(denied.strGroup);
    const QString strText = LangText::Format("IDS_MSG_SERIAL_DENIED",
                                             vDenied.join(QLatin1String(", ")), strGroup, strGroup);
    CMsgBox::ShowText(this, LangText::BodyOf(strText), LangText::CaptionOf(strText),
                      QMessageBox::Warning);
    SetLinkState(ELinkState::Idle);
    return true;
}

void CMainForm::OnControllerIdentified(bool bFirmwareOnly)
{
    ClearStatus();
    SetUiState(bFirmwareOnly);
    emit ControllerReady(bFirmwareOnly);
}

void CMainForm::OnLinkEnd(int nReason)
{
    if (m_link.IsClosing())
        return;
    if (nReason != CLinkFlow::RESULT_NOT_FOUND)
    {
        CloseActiveLink(ELinkEnd::Lost);
        return;
    }
    const bool bNetwork = m_link.IsNetworkAttached();
    if (!m_link.HasLink())
        return;
    m_pControllers->setEnabled(true);
    m_link.Close();
    SetUiState(false);
    SetStatus(LangText::Text(bNetwork ? "IDS_MSG_TCPNOTFOUND" : "IDS_MSG_COMNOTFOUND"), Qt::black,
              s_nMessageMs);
    emit LinkEnded(ELinkEnd::NotFound);
}
