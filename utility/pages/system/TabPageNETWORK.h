#pragma once

#include <optional>

#include <QString>

#include "utility/pages/TabPage.h"

class CLinkLamp;

// The controller network page: hardware address, management port, addressing and DNS, the web
// manager and the TCP manager, each section with its own Apply and Cancel, and the two manager
// link lamps. Nothing is written before Apply.
class CTabPageNETWORK : public CTabPage
{
    Q_OBJECT

public:
    // Sections of Refresh.
    enum ESection
    {
        SectionAll = 0,
        SectionNetwork = 1,
        SectionWeb = 2,
        SectionTcp = 3,
    };

    explicit CTabPageNETWORK(CKordexFunc* pFunc, QWidget* pParent = nullptr);

    void Initialise() override;
    void Refresh() override { Refresh(SectionAll); }
    void Refresh(int nSection);
    void RefreshLamps();
    void OnStatusNotice(int nMsg) override;

    // The web manager's host edit: the host, with ":port" unless the port is 0 or 80.
    static QString HostText(const QString& strHost, int nPort);
    // The host edit read back: the host and the port (80 without a ":"); nothing when the text
    // after the last ":" is not a port 1-65535.
    struct stHOSTPORT
    {
        QString strHost;
        int nPort = 80;
    };
    static std::optional<stHOSTPORT> ParseHost(const QString& strText);

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    void AssignHardwareAddress();
    // Static addressing needs static DNS servers: the manual choice is checked.
    void KeepDnsManual();
    void FillHost();
    void Apply(int nSection);
    void ApplyNetwork();
    // The web manager's host and port from the host edit; false (and a message) for a port
    // the field cannot hold.
    bool StoreHost();
    // The web manager's host is neither an address nor a name: the box is marked and says why.
    bool HostRefused();
    bool Checked(int nId) const;

    CLinkLamp* m_pWebLamp = nullptr;
    CLinkLamp* m_pTcpLamp = nullptr;
};
