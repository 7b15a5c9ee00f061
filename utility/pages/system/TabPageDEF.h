#pragma once

#include <functional>
#include <vector>

#include "common/AdapterList.h"
#include "utility/pages/TabPage.h"

class QTreeWidget;

// The start modes and PC control page: start presets, power-off targets, the PC power card and
// wake-on-LAN with this PC's adapters. Every change is written at once; choosing wake-on-LAN
// or an adapter hands the settings over to the agent on this PC.
class CTabPageDEF : public CTabPage
{
    Q_OBJECT

public:
    using AdapterProvider = std::function<std::vector<stADAPTER>()>;

    explicit CTabPageDEF(CKordexFunc* pFunc, QWidget* pParent = nullptr);

    void Initialise() override;
    void Refresh() override;

    // Where the adapters of this PC come from (the system's list unless a test gives its own).
    void SetAdapterProvider(AdapterProvider fnProvider) { m_fnAdapters = std::move(fnProvider); }
    // The wake-on-LAN section is usable: a serial link, or the network link with the
    // this-computer tick set.
    bool WolUsable() const;
    // Chooses the adapter row nRow (-1 = a click below the rows), as a click in the list does.
    void ChooseAdapter(int nRow);

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    void FillMac();
    void UpdateWolSection();
    bool WolChosen() const;

    QTreeWidget* m_pAdapters = nullptr;
    AdapterProvider m_fnAdapters;
};
