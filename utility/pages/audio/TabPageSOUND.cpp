#include "utility/pages/audio/TabPageSOUND.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "protocol/LiveStatus.h"
#include "protocol/KordexFunc.h"
#include "utility/base/AccessibleChoice.h"
#include "utility/pages/audio/SubGEQ.h"
#include "utility/pages/audio/SubPEQ.h"
#include "utility/pages/audio/SubSND.h"

namespace
{
constexpr int s_nModes = 5;

const stTEXTITEM s_aTexts[] = {
    {5002, "IDC_CHECK_SOUNDSET01"},
    {5003, "IDC_CHECK_SOUNDSET02"},
    {5004, "IDC_CHECK_SOUNDSET03"},
    {5005, "IDC_CHECK_SOUNDSET04"},
    {5006, "IDC_CHECK_SOUNDSET05"},
    {5007, "IDC_CHECK_SOUNDSET06"},
    {5008, "IDC_CHECK_SOUNDSET07"},
    {5009, "IDC_CHECK_SOUNDSET08"},
};
} // namespace

CTabPageSOUND::CTabPageSOUND(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 5000, "IDD_PAGESOUND", pParent)
{
    SetTextTable(s_aTexts);
}

void CTabPageSOUND::Initialise()
{
    auto* pPage = new QVBoxLayout(this);
    pPage->setContentsMargins(16, 12, 16, 12);
    pPage->setSpacing(8);

    auto* pButtons = Register(5001, new QGroupBox(this));
    auto* pRow = new QHBoxLayout(pButtons);
    pRow->setSpacing(6);
    for (int c = 0; c < s_nChannels; ++c)
    {
        QPushButton* pButton = AddButton(ButtonId(c));
        pButton->setCheckable(true);
        // One channel of the eight is shown at a time: a choice of one.
        AccessibleChoice::Mark(pButton);
        pButton->setMinimumWidth(96);
        pRow->addWidget(pButton);
    }
    pRow->addStretch(1);
    pPage->addWidget(pButtons);

    auto* pUpper = Register(5010, new QFrame(this));
    auto* pUpperLayout = new QVBoxLayout(pUpper);
    pUpperLayout->setContentsMargins(0, 0, 0, 0);
    m_pSND = new CSubSND(Func(), pUpper);
    pUpperLayout->addWidget(m_pSND);
    pPage->addWidget(pUpper, 1);

    auto* pLower = Register(5011, new QFrame(this));
    pLower->setFrameShape(QFrame::StyledPanel);
    auto* pLowerLayout = new QVBoxLayout(pLower);
    pLowerLayout->setContentsMargins(0, 0, 0, 0);
    m_pGEQ = new CSubGEQ(Func(), pLower);
    m_pPEQ = new CSubPEQ(Func(), pLower);
    pLowerLayout->addWidget(m_pGEQ);
    pLowerLayout->addWidget(m_pPEQ);
    pLower->setMinimumHeight(240);
    pPage->addWidget(pLower);

    m_pSND->hide();
    m_pGEQ->hide();
    m_pPEQ->hide();
    // Another equaliser type shows the other equaliser at once.
    connect(m_pSND, &CSubSND::EqTypeChanged, this,
            [this]
            {
                if (m_nChannel >= 0)
                    SelectChannel(m_nChannel);
            });
}

void CTabPageSOUND::ApplyTexts()
{
    CTabPage::ApplyTexts();
    for (CBoundWidget* pSub : {static_cast<CBoundWidget*>(m_pSND),
                               static_cast<CBoundWidget*>(m_pGEQ),
                               static_cast<CBoundWidget*>(m_pPEQ)})
        if (pSub != nullptr)
            pSub->ApplyTexts();
}

void CTabPageSOUND::CheckButton(int nChannel)
{
    for (int c = 0; c < s_nChannels; ++c)
        if (auto* pButton = ControlAs<QPushButton>(ButtonId(c)))
            pButton->setChecked(c == nChannel);
}

void CTabPageSOUND::ShowViews(int nChannel)
{
    if (m_pSND == nullptr)
        return;
    if (!IsConnected())
    {
        m_pSND->hide();
        m_pGEQ->hide();
        m_pPEQ->hide();
        return;
    }
    m_pSND->ShowChannel(nChannel);
    m_pGEQ->ShowChannel(nChannel);
    m_pPEQ->ShowChannel(nChannel);
    // Only the microphones have an equaliser: for the others the frame would stand empty,
    // and the options take the room.
    if (QWidget* pLower = Control(5011))
        pLower->setVisible(!m_pGEQ->isHidden() || !m_pPEQ->isHidden());
}

void CTabPageSOUND::SelectChannel(int nChannel)
{
    if (nChannel < 0 || nChannel >= s_nChannels)
        return;
    m_nChannel = nChannel;
    CheckButton(nChannel);
    ShowViews(nChannel);
    // Only channels 0 to 4 are modes the controller can switch to; a microphone or the main output
    // changes just the view.
    if (nChannel < s_nModes && IsConnected())
        Func()->SelectMode(nChannel, EModeCode::SoundSet);
}

void CTabPageSOUND::Refresh()
{
    CTabPage::Refresh();
    const bool bConnected = IsConnected();
    for (QWidget* pSub : {static_cast<QWidget*>(m_pSND), static_cast<QWidget*>(m_pGEQ),
                          static_cast<QWidget*>(m_pPEQ)})
        if (pSub != nullptr)
            pSub->setEnabled(bConnected);
    if (!bConnected)
    {
        // The next connection starts again from the controller's current mode.
        m_nChannel = -1;
        CheckButton(-1);
        ShowViews(-1);
        return;
    }
    // A chosen channel stays while connected, even when the controller's mode changes; only the
    // values are renewed.
    if (m_nChannel >= 0)
    {
        m_pSND->Refresh();
        m_pPEQ->RefreshList();
        // A widget on a tab that isn't in front counts as not visible, so the microphone number
        // also tells whether the equaliser is in use.
        if (m_pGEQ->isVisible() || m_pGEQ->Mic() != 0)
            m_pGEQ->Refresh();
        return;
    }
    int nMode = 0;
    {
        // The lock is held just long enough to read the mode and is gone before SelectChannel
        // calls the controller. Without a configuration the mode stays 0.
        auto lock = Func()->LockInfo();
        if (const stKORDEXCONFIG* pConfig = Func()->GetConfig())
            nMode = LiveStatus::Decode(*pConfig).nMode;
    }
    if (nMode < s_nModes)
        SelectChannel(nMode);
    else
    {
        // A mode index the controller cannot play: show MODE #1 without asking it to switch.
        m_nChannel = 0;
        CheckButton(0);
        ShowViews(0);
    }
}

void CTabPageSOUND::OnStatusNotice(int nMsg)
{
    if (nMsg == KMSG_STATUS || nMsg == KMSG_LEVELS)
        Refresh();
}

void CTabPageSOUND::SelectPictureView(int nView)
{
    if (m_pSND == nullptr)
        return;
    const bool bAll = nView < 0 || nView >= s_nChannels;
    for (int c = 0; c < s_nChannels; ++c)
        if (QWidget* pButton = Control(ButtonId(c)))
            pButton->setVisible(bAll || c == nView);
    // Only the view changes: m_nChannel keeps the user's choice and no mode switch is sent. View 5
    // leaves just the MIC #1 button and its settings, and a later -1 brings back all buttons and
    // the remembered channel.
    if (!bAll)
        ShowViews(nView);
    else if (m_nChannel >= 0)
        ShowViews(m_nChannel);
}

void CTabPageSOUND::OnControl(int nId, EControlEvent eEvent)
{
    // The button ids are consecutive, so the distance from the first is the channel; ids of other
    // controls fall outside the range and are ignored.
    const int nChannel = nId - ButtonId(0);
    if (eEvent != EControlEvent::Clicked || nChannel < 0 || nChannel >= s_nChannels)
        return;
    if (!IsConnected())
    {
        // The click has already toggled the button, so the earlier state is put back.
        CheckButton(m_nChannel);
        return;
    }
    SelectChannel(nChannel);
}
