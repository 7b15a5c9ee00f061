#pragma once

#include <optional>

#include "protocol/LiveStatus.h"
#include "utility/pages/TabPage.h"

class QSpinBox;

// The controller test page: system power, modes, HDMI routing, projectors, screens, volumes and
// mutes operated live. It edits nothing in the configuration: every button sends its operating
// command at once, and the page shows what the controller's next status report says.
class CTabPageSIC : public CTabPage
{
    Q_OBJECT

public:
    explicit CTabPageSIC(CKordexFunc* pFunc, QWidget* pParent = nullptr);
    void Initialise() override;
    // Every button from the status, then the volumes.
    void Refresh() override;
    void ApplyTexts() override;
    // The levels and mutes of the three channels from the status.
    void RefreshVolumes();
    void OnStatusNotice(int nMsg) override;

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    QSpinBox* VolumeBox(int nVolume) const;

    // The live state a refresh decoded once for all of its buttons.
    std::optional<LiveStatus::stSTATE> m_state;
};
