#pragma once

#include "utility/pages/TabPage.h"

class CSubGEQ;
class CSubPEQ;
class CSubSND;

// The sound sets page: eight channel buttons (MODE #1..#5, MIC #1, MIC #2, MAIN OUT) over the
// selected channel's options and, for a microphone, its graphic or parametric equaliser.
// Choosing a mode also makes the controller play it (the mode command).
class CTabPageSOUND : public CTabPage
{
    Q_OBJECT

public:
    static constexpr int s_nChannels = 8;
    static int ButtonId(int nChannel) { return 5002 + nChannel; }

    explicit CTabPageSOUND(CKordexFunc* pFunc, QWidget* pParent = nullptr);
    void Initialise() override;
    void ApplyTexts() override;
    void Refresh() override;

    // Checks channel c's button and shows its views; a mode also sends the mode command.
    void SelectChannel(int nChannel);
    // The checked channel, -1 before the first refresh after connecting.
    int Channel() const { return m_nChannel; }

    CSubSND* Options() const { return m_pSND; }
    CSubGEQ* Graphic() const { return m_pGEQ; }
    CSubPEQ* Parametric() const { return m_pPEQ; }

    // Live volumes and the current mode arrive with the status answers.
    void OnStatusNotice(int nMsg) override;
    // The export's pictures: channels 0..5 alone, then back to the page as it was; nothing is
    // sent to the controller.
    int PictureViews() const override { return 6; }
    void SelectPictureView(int nView) override;

protected:
    void OnControl(int nId, EControlEvent eEvent) override;

private:
    // Shows channel c's views without touching the buttons or the controller.
    void ShowViews(int nChannel);
    void CheckButton(int nChannel);

    int m_nChannel = -1;
    CSubSND* m_pSND = nullptr;
    CSubGEQ* m_pGEQ = nullptr;
    CSubPEQ* m_pPEQ = nullptr;
};
