// The form's side of a connection: what starts and ends one, what the user is told, and the
// indicator; the connection itself runs on the shared flow (CLinkFlow).

#include "utility/shell/MainForm.h"

#include <algorithm>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QPushButton>

#include "link/KordexComm.h"
#include "link/KordexSock.h"
#include "link/LinkFlow.h"
#include "link/SerialPort.h"
#include "protocol/DeviceLink.h"
#include "protocol/KordexFunc.h"
#include "utility/base/LangText.h"
#include "utility/base/PageAgent.h"
#include "utility/controls/MsgBox.h"
#include "utility/pages/PageBinder.h"
#include "utility/shell/ControllerList.h"

namespace
{
// "COM<n>": the number after removing every "COM", read like a decimal atoi.
int ComNumber(QString strText)
{
    strText.remove(QLatin1String("COM"));
    int nNumber = 0;
    qsizetype i = 0;
    while (i < strText.size() && strText[i].isSpace())
        ++i;
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == QLatin1Char('-') || strText[i] == QLatin1Char('+')))
        bNegative = strText[i++] == QLatin1Char('-');
    for (; i < strText.size() && strText[i].isDigit() && nNumber < 100000; ++i)
        nNumber = nNumber * 10 + strText[i].digitValue();
    return bNegative ? -nNumber : nNumber;
}
} // namespace

bool CMainForm::IsNetworkAttached() const
{
    return m_func.NetworkLink() != nullptr && m_pLocal == nullptr;
}

bool CMainForm::IsSerialAttached() const
{
    return m_func.SerialLink() != nullptr;
}

bool CMainForm::HasLink() const
{
    return m_bClosing || IsSerialAttached() || IsNetworkAttached() || IsLocalAttached() ||
           m_comm.IsOpen() || m_sock.IsOpen();
}

void CMainForm::OnConnectButton()
{
    if (m_bClosing)
        return;
    if (!CloseActiveLink(ELinkEnd::User))
        StartConnection();
}

void CMainForm::Disconnect()
{
    if (!m_bClosing)
        CloseActiveLink(ELinkEnd::User);
}

void CMainForm::ConnectLocal(CDeviceLink& link, const QString& strPlace)
{
    if (HasLink())
    {
        // Only the newest link waits: one asked for meanwhile takes the place of another.
        const bool bWaiting = m_pLocalWaiting != nullptr;
        m_pLocalWaiting = &link;
        m_strLocalWaiting = strPlace;
        if (!bWaiting)
            CloseLink(
                [this]
                {
                    if (CDeviceLink* pLink = std::exchange(m_pLocalWaiting, nullptr))
                        ConnectLocal(*pLink, m_strLocalWaiting);
                });
        return;
    }
    m_pIndicator->Begin("IDS_LINK_FILE", strPlace);
    m_pControllers->setEnabled(false);
    SetStatus(LangText::Text("IDS_MSG_FILEOPEN"));
    m_pLocal = &link;
    link.Open();
    if (!m_flow.StartNetwork(link))
        CloseActiveLink(ELinkEnd::User);
}

bool CMainForm::CloseActiveLink(ELinkEnd eEnd)
{
    // While the record is read again the controller is not ready, but it was and will be.
    if (IsControllerReady() || (m_bRereading && HasLink()))
    {
        m_pControllers->setEnabled(true);
        CloseLink();
        SetStatus(LangText::Text("IDS_MSG_DISCONNECT"), Qt::black, s_nMessageMs);
        SetUiState(false);
    }
    else if (IsSerialAttached() && m_comm.IsSearching())
    {
        m_pControllers->setEnabled(true);
        m_comm.StopSearch();
        ClearStatus();
        CloseLink();
        SetUiState(false);
    }
    else if (IsNetworkAttached() || IsLocalAttached() || m_comm.IsOpen() || IsSerialAttached())
    {
        m_pControllers->setEnabled(true);
        ClearStatus();
        CloseLink();
        SetUiState(false);
    }
    else
        return false;
    emit LinkEnded(eEnd);
    return true;
}

void CMainForm::StartConnection()
{
    const QString strText = m_pControllers->currentText();
    if (strText.compare(QLatin1String(s_pszSerialEntry), Qt::CaseInsensitive) == 0)
    {
        StartSerial(std::string());
        return;
    }
    if (strText.startsWith(QLatin1String("COM")))
    {
        const std::string strPort = ComPortPath(strText);
        if (!strPort.empty())
            StartSerial(strPort);
        return;
    }
    if (strText.startsWith(QLatin1String("/dev/")))
    {
        StartSerial(strText.toStdString());
        return;
    }
    StartNetwork();
}

void CMainForm::StartSerial(const std::string& strPort)
{
    if (ReportSerialDenied(strPort))
        return;
    m_pIndicator->Begin(strPort.empty() ? "IDS_LINK_SERIAL_ANY" : "IDS_LINK_SERIAL",
                        QString::fromStdString(strPort));
    m_pControllers->setEnabled(false);
    if (m_flow.StartSerial(strPort))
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

    // An address that cannot be used is said so, instead of nothing happening; the port of a
    // controller is never 0.
    std::string strHost;
    int nPort = 0;
    if (!CKordexSock::ParseAddress(strAddress.toStdString(), strHost, nPort) || nPort < 1 ||
        m_sock.Open(strAddress.toStdString()) == 0)
    {
        const QString strText = LangText::Format("IDS_MSG_ADDRESS_BAD", strAddress);
        CMsgBox::ShowText(this, LangText::BodyOf(strText), LangText::CaptionOf(strText),
                          QMessageBox::Warning);
        return;
    }
    m_pIndicator->Begin("IDS_LINK_NETWORK", strAddress);
    m_pControllers->setEnabled(false);
    SetStatus(LangText::Text("IDS_MSG_TCPSEARCH"));
    if (!m_flow.StartNetwork(m_sock))
        CloseActiveLink(ELinkEnd::User);
}

void CMainForm::CloseLink(std::function<void()> fnDone)
{
    if (fnDone)
        m_vCloseDone.push_back(std::move(fnDone));
    if (m_bClosing)
        return;
    const bool bSerial = IsSerialAttached() || m_comm.IsOpen();
    const bool bNetwork = IsNetworkAttached() || m_sock.IsOpen();
    m_timerClock.stop();
    // A number typed and not yet written goes out before the link does (the disconnect frame
    // queues behind it), and its hand-over to the agent runs while the record is there.
    if (IsControllerReady())
    {
        for (CPageBinder* pBinder : findChildren<CPageBinder*>())
            pBinder->FlushEditTimers();
        PageAgent::RunPending();
    }
    // Detached first, so that no page writes into a link that is going away; the links send
    // their disconnect frame themselves.
    m_flow.Detach();
    // A link inside the program closes at once; its answers still on their way are dropped.
    if (m_pLocal != nullptr)
    {
        m_pLocal->Close();
        m_pLocal = nullptr;
    }
    m_bClosing = true;
    // The button rests while the link closes; the focus would fall to the next control, a page
    // that is about to lock.
    if (m_pConnect->hasFocus())
        FocusOutsidePages();
    m_pConnect->setEnabled(false);
    if (m_thClose.joinable())
        m_thClose.join();
    m_thClose = std::thread(
        [this, bSerial, bNetwork]
        {
            if (bSerial)
                m_comm.Close();
            if (bNetwork)
                m_sock.Close();
            // By name: the call is made inside the event system and nothing of this thread's
            // making is handed over.
            QMetaObject::invokeMethod(this, "FinishClose", Qt::QueuedConnection);
        });
}

void CMainForm::FinishClose()
{
    if (m_thClose.joinable())
        m_thClose.join();
    m_flow.DropQueued();
    m_func.PortData().Clear();
    m_bClosing = false;
    m_pConnect->setEnabled(true);
    auto vDone = std::move(m_vCloseDone);
    m_vCloseDone.clear();
    for (auto& fn : vDone)
        fn();
}

void CMainForm::OnSerialPortsChanged(const std::vector<std::string>& vPorts)
{
    FillControllerList();
    if (!IsSerialAttached() || !IsControllerReady())
        return;
    const std::string strPort = m_comm.GetPort();
    // The connect button's handling for a ready link: closed, with the disconnect message.
    if (std::find(vPorts.begin(), vPorts.end(), strPort) == vPorts.end() && !m_bClosing)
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
    return LangText::Text(IsSerialAttached()  ? "IDS_MSG_CONNECT"
                          : IsLocalAttached() ? "IDS_MSG_FILECONNECTION"
                                              : "IDS_MSG_TCPCONNECTION");
}

void CMainForm::SetLinkState(ELinkState eState)
{
    if (m_pIndicator)
        m_pIndicator->SetState(eState);
}

void CMainForm::UpdateLinkState(int nMsg, int32_t nResult)
{
    m_pIndicator->Follow(nMsg, nResult, HasLink() && !m_bClosing);
}

std::function<int(const std::string&)> CMainForm::s_fnSerialAccess = [](const std::string& strPath)
{ return ::access(strPath.c_str(), R_OK | W_OK) == 0 ? 0 : errno; };

bool CMainForm::ReportSerialDenied(const std::string& strPort)
{
    const std::vector<std::string> vPorts =
        strPort.empty() ? CSerialPort::EnumeratePortPaths() : std::vector<std::string>{strPort};
    QStringList vDenied;
    QString strGroup;
    for (const std::string& strPath : vPorts)
    {
        if (s_fnSerialAccess(strPath) != EACCES)
            continue;
        vDenied << QString::fromStdString(strPath);
        // The group that owns the device is the one to join (normally "dialout").
        struct stat st
        {
        };
        if (strGroup.isEmpty() && ::stat(strPath.c_str(), &st) == 0 && st.st_gid != 0)
            if (const group* pGroup = ::getgrgid(st.st_gid))
                strGroup = QString::fromLocal8Bit(pGroup->gr_name);
    }
    // The automatic search goes on while any port can be opened.
    if (vDenied.isEmpty() || vDenied.size() < static_cast<qsizetype>(vPorts.size()))
        return false;
    if (strGroup.isEmpty())
        strGroup = QStringLiteral("dialout");
    const QString strText = LangText::Format("IDS_MSG_SERIAL_DENIED",
                                             vDenied.join(QLatin1String(", ")), strGroup, strGroup);
    CMsgBox::ShowText(this, LangText::BodyOf(strText), LangText::CaptionOf(strText),
                      QMessageBox::Warning);
    SetLinkState(ELinkState::Idle);
    return true;
}

std::string CMainForm::ComPortPath(const QString& strText)
{
    if (!strText.startsWith(QLatin1String("COM")))
        return {};
    // The Windows port names map onto the standard serial devices.
    const int nPort = ComNumber(strText);
    if (nPort < 1 || nPort > 255)
        return {};
    return "/dev/ttyS" + std::to_string(nPort - 1);
}

void CMainForm::OnControllerIdentified(bool bFirmwareOnly)
{
    ClearStatus();
    SetUiState(bFirmwareOnly);
    emit ControllerReady(bFirmwareOnly);
}

void CMainForm::OnLinkEnd(int nReason)
{
    if (m_bClosing)
        return;
    if (nReason != CLinkFlow::RESULT_NOT_FOUND)
    {
        CloseActiveLink(ELinkEnd::Lost);
        return;
    }
    const bool bNetwork = IsNetworkAttached();
    if (!HasLink())
        return;
    m_pControllers->setEnabled(true);
    CloseLink();
    SetUiState(false);
    SetStatus(LangText::Text(bNetwork ? "IDS_MSG_TCPNOTFOUND" : "IDS_MSG_COMNOTFOUND"), Qt::black,
              s_nMessageMs);
    emit LinkEnded(ELinkEnd::NotFound);
}
