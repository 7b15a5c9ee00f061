#include "utility/shell/FormLink.h"

#include <cerrno>
#include <unistd.h>

#include "link/KordexComm.h"
#include "link/KordexSock.h"
#include "link/SerialPort.h"
#include "protocol/DeviceLink.h"
#include "protocol/KordexFunc.h"
#include "utility/shell/GuiLinkLoop.h"

std::function<int(const std::string&)> CFormLink::s_fnSerialAccess = [](const std::string& strPath)
{ return ::access(strPath.c_str(), R_OK | W_OK) == 0 ? 0 : errno; };

CFormLink::CFormLink(CKordexFunc& func, const stLinkTiming& timing)
    : m_func(func), m_pLoop(std::make_unique<CGuiLinkLoop>()),
      m_pSock(std::make_unique<CKordexSock>(&func, timing)),
      m_pComm(std::make_unique<CKordexComm>(&func))
{
    m_pComm->SetTiming(timing);
    // The flow takes the notices of the protocol object and the serial link.
    m_pFlow = std::make_unique<CLinkFlow>(func, m_pComm.get(), *m_pLoop);
    m_pFlow->SetRxDataHandler([this](int nMsg, int32_t nResult) { emit RxData(nMsg, nResult); });
    m_pFlow->SetRxTimeoutHandler([this](int nReason) { emit RxTimeout(nReason); });
    m_pFlow->SetReadyHandler([this](bool bFirmwareOnly) { emit Ready(bFirmwareOnly); });
    m_pFlow->SetEndHandler([this](int nReason) { emit Ended(nReason); });
}

CFormLink::~CFormLink()
{
    m_pFlow->SetRxDataHandler({});
    m_pFlow->SetRxTimeoutHandler({});
    m_pFlow->SetReadyHandler({});
    m_pFlow->SetEndHandler({});
    CloseNow();
    m_pFlow.reset();
}

bool CFormLink::StartSerial(const std::string& strPort)
{
    return m_pFlow->StartSerial(strPort);
}

CFormLink::EOpen CFormLink::StartNetwork(const std::string& strAddress)
{
    std::string strHost;
    int nPort = 0;
    if (!CKordexSock::ParseAddress(strAddress, strHost, nPort) || nPort < 1 ||
        m_pSock->Open(strAddress) == 0)
        return EOpen::Unusable;
    return m_pFlow->StartNetwork(*m_pSock) ? EOpen::Started : EOpen::Failed;
}

bool CFormLink::StartLocal(CDeviceLink& link)
{
    m_pLocal = &link;
    link.Open();
    return m_pFlow->StartNetwork(link);
}

void CFormLink::OpenAfterClose(std::function<void()> fnOpen)
{
    const bool bWaiting = static_cast<bool>(m_fnOpenWaiting);
    m_fnOpenWaiting = std::move(fnOpen);
    if (bWaiting)
        return;
    Close(
        [this]
        {
            if (auto fn = std::exchange(m_fnOpenWaiting, nullptr))
                fn();
        });
}

void CFormLink::Close(std::function<void()> fnDone)
{
    if (fnDone)
        m_vCloseDone.push_back(std::move(fnDone));
    if (m_bClosing)
        return;
    const bool bSerial = IsSerialAttached() || m_pComm->IsOpen();
    const bool bNetwork = IsNetworkAttached() || m_pSock->IsOpen();
    emit Closing();
    // Detached first, so that nothing writes into a link that is going away; the links send
    // their disconnect frame themselves.
    m_pFlow->Detach();
    // A link inside the program closes at once; its answers still on their way are dropped.
    if (m_pLocal != nullptr)
        std::exchange(m_pLocal, nullptr)->Close();
    m_bClosing = true;
    if (m_thClose.joinable())
        m_thClose.join();
    const quint64 nClose = ++m_nClose;
    m_thClose = std::thread(
        [this, bSerial, bNetwork, nClose]
        {
            if (bSerial)
                m_pComm->Close();
            if (bNetwork)
                m_pSock->Close();
            // By name: the call is made inside the event system and nothing of this thread's
            // making is handed over but the number.
            QMetaObject::invokeMethod(this, "FinishClose", Qt::QueuedConnection,
                                      Q_ARG(quint64, nClose));
        });
}

void CFormLink::FinishClose(quint64 nClose)
{
    if (nClose != m_nClose || !m_bClosing)
        return;
    if (m_thClose.joinable())
        m_thClose.join();
    m_pFlow->DropQueued();
    m_func.PortData().Clear();
    m_bClosing = false;
    emit Closed();
    auto vDone = std::move(m_vCloseDone);
    m_vCloseDone.clear();
    for (auto& fn : vDone)
        fn();
}

void CFormLink::CloseNow()
{
    if (m_thClose.joinable())
        m_thClose.join();
    // The end of a close that ran is no longer told.
    ++m_nClose;
    m_bClosing = false;
    m_vCloseDone.clear();
    m_fnOpenWaiting = nullptr;
    m_pFlow->Detach();
    if (m_pLocal != nullptr)
        std::exchange(m_pLocal, nullptr)->Close();
    m_pComm->Close();
    m_pSock->Close();
    m_pFlow->DropQueued();
    m_func.PortData().Clear();
}

bool CFormLink::IsOpen() const
{
    return IsSerialAttached() || IsNetworkAttached() || IsLocalAttached() || m_pComm->IsOpen() ||
           m_pSock->IsOpen();
}

bool CFormLink::IsNetworkAttached() const
{
    return m_func.NetworkLink() != nullptr && m_pLocal == nullptr;
}

bool CFormLink::IsSerialAttached() const
{
    return m_func.SerialLink() != nullptr;
}

bool CFormLink::IsSocketOpen() const
{
    return m_pSock->IsOpen();
}

bool CFormLink::IsSearching() const
{
    return m_pComm->IsSearching();
}

void CFormLink::StopSearch()
{
    m_pComm->StopSearch();
}

std::string CFormLink::SerialPort() const
{
    return m_pComm->GetPort();
}

CLinkFlow::eState CFormLink::FlowState() const
{
    return m_pFlow->GetState();
}

void CFormLink::SetDirect(std::function<bool(int, int32_t)> fnData,
                          std::function<bool(int)> fnTimeout)
{
    m_pFlow->SetDirect(std::move(fnData), std::move(fnTimeout));
}

LinkChoice::stDENIED CFormLink::DeniedSerial(const std::string& strPort)
{
    return LinkChoice::Denied(strPort.empty() ? CSerialPort::EnumeratePortPaths()
                                              : std::vector<std::string>{strPort},
                              s_fnSerialAccess);
}
