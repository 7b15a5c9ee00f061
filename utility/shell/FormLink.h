#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QObject>

#include "link/LinkFlow.h"
#include "link/LinkTiming.h"
#include "utility/shell/LinkChoice.h"

class CDeviceLink;
class CGuiLinkLoop;
class CKordexComm;
class CKordexFunc;
class CKordexSock;

// The utility's connection to a controller: the serial and the network link, a link to a
// controller model inside the program, and the connection flow that runs on them. It opens a
// link and starts the flow on it, and closes the links on a thread of its own (the disconnect
// frame may have to wait its turn, which the interface thread must not), so nothing here waits
// for the controller. What the flow finds (every answer, ready, ended) and the two ends of a
// close are told by signals, on the interface thread; what the user sees of it is the form's.
class CFormLink : public QObject
{
    Q_OBJECT

public:
    // How an open of an address went.
    enum class EOpen
    {
        Started,  // the connect is out
        Unusable, // the address cannot be used, or no socket could be opened for it
        Failed,   // the socket is open, but the connect could not go out
    };

    CFormLink(CKordexFunc& func, const stLinkTiming& timing);
    // Closes whatever is still open and waits for it.
    ~CFormLink() override;
    CFormLink(const CFormLink&) = delete;
    CFormLink& operator=(const CFormLink&) = delete;

    // --- opening (nothing may be attached) ---
    // Searches a fixed serial port (a device path) or every port (empty). False when the
    // search cannot even start.
    bool StartSerial(const std::string& strPort);
    // Opens "host[:port]" and sends the connect; a port of 0 is no controller's.
    EOpen StartNetwork(const std::string& strAddress);
    // Opens a link inside the program; it stays attached until the next close. False when the
    // connect could not go out (the link is attached all the same, for the close).
    bool StartLocal(CDeviceLink& link);
    // Runs fnOpen once the link there is has closed, closing it now if no close runs. Only the
    // newest request waits: one made meanwhile takes the place of the one before.
    void OpenAfterClose(std::function<void()> fnOpen);

    // --- closing ---
    // Detaches the links and closes them off the interface thread: Closing is told first,
    // Closed once both are closed, then fnDone runs (every fnDone given meanwhile, in order).
    // A close asked for while one runs joins it.
    void Close(std::function<void()> fnDone = {});
    // Closes everything at once and waits for it (the window is going); nothing is told and no
    // fnDone runs.
    void CloseNow();
    bool IsClosing() const { return m_bClosing; }

    // --- state ---
    // A link is attached, searching, open or still closing.
    bool HasLink() const { return m_bClosing || IsOpen(); }
    // A link is attached or open (and no close runs for it yet).
    bool IsOpen() const;
    bool IsNetworkAttached() const;
    bool IsSerialAttached() const;
    bool IsLocalAttached() const { return m_pLocal != nullptr; }
    bool IsSocketOpen() const;
    bool IsSearching() const;
    void StopSearch();
    // The serial link's device ("/dev/ttyUSB0").
    std::string SerialPort() const;
    CLinkFlow::eState FlowState() const;
    // The flow's handlers on the links' own threads (see CLinkFlow::SetDirect).
    void SetDirect(std::function<bool(int nMsg, int32_t nResult)> fnData,
                   std::function<bool(int nReason)> fnTimeout);

    // The serial devices a connection to strPort (every listed port when empty) would open that
    // this user may not (LinkChoice::Denied).
    static LinkChoice::stDENIED DeniedSerial(const std::string& strPort);
    // Whether this user may open a serial device: 0, or the errno of the refusal (a seam: tests
    // run with rights that are never refused).
    static std::function<int(const std::string&)> s_fnSerialAccess;

signals:
    // Every notice of the flow, after the flow acted on it.
    void RxData(int nMsg, int32_t nResult);
    void RxTimeout(int nReason);
    // The identity answer made the record ready, or found a firmware-only controller.
    void Ready(bool bFirmwareOnly);
    // The flow ended the connection (CLinkFlow::RESULT_LOST or RESULT_NOT_FOUND); the links are
    // still there for the owner to close.
    void Ended(int nReason);
    // A close starts: the links are still attached (what must go out before they go, can).
    void Closing();
    // The links are closed; a new connection can start.
    void Closed();

private slots:
    void FinishClose(quint64 nClose);

private:
    CKordexFunc& m_func;
    // The flow's loop outlives the links, whose threads post to it; the flow lets go of the
    // links before they go.
    std::unique_ptr<CGuiLinkLoop> m_pLoop;
    std::unique_ptr<CKordexSock> m_pSock;
    std::unique_ptr<CKordexComm> m_pComm;
    std::unique_ptr<CLinkFlow> m_pFlow;
    CDeviceLink* m_pLocal = nullptr; // attached as the network link while it is there

    bool m_bClosing = false;
    quint64 m_nClose = 0; // counts the closes: the end of one that was waited for is dropped
    std::thread m_thClose;
    std::vector<std::function<void()>> m_vCloseDone;
    std::function<void()> m_fnOpenWaiting;
};
