/*
 * Shows the levels and options of one sound channel and writes the user's changes back. The same
 * six slider groups serve each kind of channel: GroupField works out from the current channel
 * which field, range and unit stand behind a group, and filling, labelling and writing all ask it.
 * ShowChannel must therefore set the channel and the binder's row before it touches the groups.
 * The live volume is no record field like the others; it shares one byte with the mute flag and
 * has its own path. The remaining options are bound to fields, and rules decide which of them a
 * channel has.
 */
#include "utility/pages/audio/SubSND.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "protocol/LiveStatus.h"
#include "protocol/KordexFunc.h"
#include "utility/base/LangText.h"
#include "utility/controls/NumSpinCtrl.h"
#include "utility/controls/SliderSpin.h"
#include "utility/pages/PageLayout.h"

namespace
{
constexpr int s_nFrameStart = 5061;
constexpr int s_nFramePhantom = 5071;
constexpr int s_nFrameMic = 5075;
constexpr int s_nMute = 5083;
constexpr int s_nReset = 23059;
// Entry g is the value ResetMainOut stores in sound.main.p(g + 1), so the order must stay that of
// the fields.
constexpr uint8_t s_abyMainOutFactory[CSubSND::s_nGroups] = {3, 3, 0, 0, 0, 6};

bool IsMic(int nChannel)
{
    return nChannel == 5 || nChannel == 6;
}

// Choices are written at once; the start volume 500 ms after its last change.
std::vector<stBIND> Bindings()
{
    std::vector<stBIND> v = Radios({5062, 5063}, "sound.channel{row}.start.mode");
    v.push_back(Spin(5064, 5065, "sound.channel{row}.start.volume").Timer());
    v.push_back(Radio(5074, "sound.mic1.phantom", 1));
    v.push_back(Radio(5073, "sound.mic1.phantom", 0));
    v.push_back(Radio(5077, "sound.mic.compressor", 1));
    v.push_back(Radio(5078, "sound.mic.compressor", 0));
    v.push_back(Radio(5080, "sound.mic.eq_type", 1));
    v.push_back(Radio(5081, "sound.mic.eq_type", 0));
    return v;
}

// The binder's row is the channel's number (channel index + 1).
int ChannelOf(const CPageBinder& binder)
{
    // The rules see only the binder, so the channel is worked back from its row: row 6 is channel
    // 5, the first microphone.
    return binder.Row() - 1;
}

// The start volume works while it is set at start; the frames each kind of channel has.
const stRULE s_aRules[] = {
    EnableWhen("sound.channel{row}.start.mode", [](int32_t n) { return n == 1; }, {5064, 5065}),
    {true,
     {s_nFrameStart, 5082, s_nMute},
     [](const CPageBinder& b) { return ChannelOf(b) != CSubSND::s_nMainOut; }},
    {true, {s_nFramePhantom}, [](const CPageBinder& b) { return ChannelOf(b) == 5; }},
    {true, {s_nFrameMic}, [](const CPageBinder& b) { return IsMic(ChannelOf(b)); }},
    {true, {s_nReset}, [](const CPageBinder& b) { return ChannelOf(b) == CSubSND::s_nMainOut; }},
};

// What the six groups show for each kind of channel, and their tick spacing. A field's "{row}"
// is the channel's number, "{mic}" the microphone's (1, 2); no field hides the group.
struct stGROUPROW
{
    const char* pszField; // s_pszLiveVolume: the channel's live volume, 0 - 99
    int nTick;
    const char* pszUnit = nullptr; // text key of the unit assistive tools tell with the range
};
// GroupField recognises the live volume by comparing this pointer, not the text. Tables must name
// this constant; a literal with the same words need not match.
constexpr const char* s_pszLiveVolume = "live volume";
constexpr const char* s_pszDecibel = "IDS_UNIT_DB";
// Only two of the six entries are given. The others are zero-initialised, so their null field
// hides groups 2 to 5.
constexpr stGROUPROW s_aModeGroups[CSubSND::s_nGroups] = {
    {s_pszLiveVolume, 10},
    {"sound.channel{row}.gain", 5, s_pszDecibel},
};
// The sixth entry is left null, so a microphone shows five groups.
constexpr stGROUPROW s_aMicGroups[CSubSND::s_nGroups] = {
    {s_pszLiveVolume, 10},
    {"sound.channel{row}.gain", 5, s_pszDecibel},
    {"sound.mic{mic}.bass", 7, s_pszDecibel},
    {"sound.mic{mic}.mid", 7, s_pszDecibel},
    {"sound.mic{mic}.treble", 7, s_pszDecibel},
};
// The main output uses all six groups. No entry has a unit, so the range is told as bare numbers.
constexpr stGROUPROW s_aMainOutGroups[CSubSND::s_nGroups] = {
    {"sound.main.p1", 10},
    {"sound.main.p2", 10},
    {"sound.main.p3", 7},
    {"sound.main.p4", 7},
    {"sound.main.p5", 7},
    {"sound.main.p6", 8},
};

const stTEXTITEM s_aTexts[] = {
    Fixed(5012, "VOLUME"),
    Fixed(5016, "GAIN"),
    Fixed(5020, "BASS"),
    Fixed(5024, "MID"),
    Fixed(5028, "TREBLE"),
    Fixed(5032, "TREBLE"),
    {5062, "IDC_RADIO_SOUNDOPT_LASTVOL"},
    {5063, "IDC_RADIO_SOUNDOPT_DEFVOL"},
    {5072, "IDC_STATIC_SOUNDOPT_PHPWR"},
    {5074, "IDC_RADIO_SOUNDOPT_PHPWR1"},
    {5073, "IDC_RADIO_SOUNDOPT_PHPWR0"},
    // One compressor and one equaliser type serve both microphones: the frame says so on
    // each microphone's view.
    {s_nFrameMic, "IDC_STATIC_SOUNDOPT_MICSHARED"},
    {5076, "IDC_STATIC_SOUNDOPT_MICCOMP"},
    {5077, "IDC_RADIO_SOUNDOPT_MICCOMP1"},
    {5078, "IDC_RADIO_SOUNDOPT_MICCOMP0"},
    {5079, "IDC_STATIC_SOUNDOPT_MICEQ"},
    {5080, "IDC_RADIO_SOUNDOPT_MICEQ1"},
    {5081, "IDC_RADIO_SOUNDOPT_MICEQ0"},
    {5082, "IDC_STATIC_VOLUME_MUTE"},
    {5083, "IDC_CHECK_VOLUME_MUTE"},
    {23059, "IDC_BUTTON_SOUNDRESET"},
};

// Rows of this page are spaced wider than the kit's default.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int nIndent = 0)
{
    // Rows start flush with their frame here, where the kit would indent them by 16 pixels.
    return PageLayout::Row(widgets, nIndent, 10);
}
} // namespace

CSubSND::CSubSND(CKordexFunc* pFunc, QWidget* pParent) : CBoundWidget(pFunc, pParent)
{
    setObjectName(QStringLiteral("6000"));
    SetTextTable(s_aTexts);
    // The bound controls have to exist before the layout below fetches them by id through w.
    for (const stBIND& bind : Bindings())
        Add(bind);
    AddRules(s_aRules);
    auto w = [this](int nId) { return Control(nId); };

    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(8, 8, 8, 8);
    pLayout->setSpacing(18);
    for (int g = 0; g < s_nGroups; ++g)
    {
        auto* pColumn = new QVBoxLayout;
        QLabel* pLabel = AddLabel(LabelId(g), ELabelStyle::SectionLight);
        pLabel->setAlignment(Qt::AlignHCenter);
        auto* pGroup = new CSliderSpin(this);
        pGroup->setMinimumHeight(210);
        // The slider, the spin and its edit field each get an id of their own. The edit's id is
        // the one the edit timer reports back to OnControl.
        Register(SliderId(g), pGroup->Slider());
        Register(SpinId(g), pGroup->Spin());
        Register(EditId(g), pGroup->Spin()->Edit());
        // An edit is written at once, and the restarted timer leads to a second WriteGroup when it
        // runs out. That second call writes only if the stored value still differs from the one
        // shown.
        connect(pGroup, &CSliderSpin::ValueEdited, this,
                [this, g]
                {
                    WriteGroup(g);
                    Binder().RestartEditTimer(EditId(g));
                });
        m_apGroups[size_t(g)] = pGroup;
        pColumn->addWidget(pLabel);
        pColumn->addWidget(pGroup, 1);
        pLayout->addLayout(pColumn);
    }

    auto* pSide = new QVBoxLayout;
    pSide->setSpacing(8);
    // The frames are registered like controls so that the rules can show and hide them by id.
    auto* pStart = Register(s_nFrameStart, new QGroupBox(this));
    auto* pStartRows = new QVBoxLayout(pStart);
    pStartRows->addWidget(w(5062));
    pStartRows->addLayout(Row({w(5063), w(5065)}));
    pSide->addWidget(pStart);

    auto* pPhantom = Register(s_nFramePhantom, new QGroupBox(this));
    auto* pPhantomRow = Row({AddLabel(5072), w(5074), w(5073)});
    pPhantom->setLayout(pPhantomRow);
    pSide->addWidget(pPhantom);

    auto* pMic = Register(s_nFrameMic, new QGroupBox(this));
    auto* pMicRows = new QGridLayout(pMic);
    pMicRows->addWidget(AddLabel(5076), 0, 0);
    pMicRows->addWidget(w(5077), 0, 1);
    pMicRows->addWidget(w(5078), 0, 2);
    pMicRows->addWidget(AddLabel(5079), 1, 0);
    pMicRows->addWidget(w(5080), 1, 1);
    pMicRows->addWidget(w(5081), 1, 2);
    pMicRows->setColumnStretch(3, 1);
    pSide->addWidget(pMic);

    pSide->addLayout(Row({AddLabel(5082), AddCheck(s_nMute)}));
    pSide->addLayout(Row({AddButton(s_nReset)}));
    pSide->addStretch(1);
    pLayout->addLayout(pSide, 1);
}

void CSubSND::ApplyTexts()
{
    CBoundWidget::ApplyTexts();
    // The six group labels come from one entry per channel kind; a missing piece leaves its
    // label empty.
    const QStringList lstLabels =
        LangText::Text(m_nChannel == s_nMainOut ? "IDC_STATIC_SND02" : "IDC_STATIC_SND01")
            .split(u'|');
    for (int g = 0; g < s_nGroups; ++g)
    {
        if (auto* pLabel = ControlAs<QLabel>(LabelId(g)))
            pLabel->setText(g < lstLabels.size() ? lstLabels[g] : QString());
        // The number tells its range with the unit of the level.
        const stGROUPFIELD group = GroupField(g);
        QString strRange = QStringLiteral("%1 – %2").arg(group.nLow).arg(group.nHigh);
        if (group.pszUnit != nullptr)
            strRange += u' ' + LangText::Text(group.pszUnit);
        m_apGroups[size_t(g)]->Spin()->setAccessibleDescription(strRange);
    }
    UpdateNames();
}

// Picks the table for the channel's kind, then turns the group's entry into a field name and
// limits. For channel 6 and group 2, "sound.mic{mic}.bass" becomes "sound.mic2.bass", since 6 - 4
// = 2. A {row} in the name is left for the binder, whose row is 7 for that channel.
CSubSND::stGROUPFIELD CSubSND::GroupField(int nGroup) const
{
    const stGROUPROW* pRows = m_nChannel == s_nMainOut ? s_aMainOutGroups
                              : IsMic(m_nChannel)      ? s_aMicGroups
                                                       : s_aModeGroups;
    const stGROUPROW& row = pRows[nGroup];
    stGROUPFIELD group;
    group.bShown = row.pszField != nullptr;
    group.nTick = row.nTick;
    group.pszUnit = row.pszUnit;
    if (row.pszField == s_pszLiveVolume)
    {
        // The live volume has no field to look up, so its upper limit is set here and the name
        // stays empty.
        group.bLiveVolume = true;
        group.nHigh = 99;
        return group;
    }
    if (!group.bShown)
        return group;
    group.strField = row.pszField;
    static const std::string s_strMic = "{mic}";
    if (const size_t nAt = group.strField.find(s_strMic); nAt != std::string::npos)
        group.strField.replace(nAt, s_strMic.size(), std::to_string(m_nChannel - 4));
    // The limits come from the field's own description, so sliders and spins follow it without a
    // second table.
    if (const stFIELD* pField = Binder().Field(group.strField))
    {
        group.nLow = pField->nMin;
        group.nHigh = pField->nMax;
    }
    return group;
}

std::optional<int32_t> CSubSND::GroupValue(const stGROUPFIELD& group) const
{
    // No value means hidden, not connected or not readable, which WriteGroup must tell apart from
    // a stored 0.
    if (!group.bShown || !IsConnected())
        return std::nullopt;
    // The mask drops the mute flag, so a muted channel still shows the level it had.
    if (group.bLiveVolume)
        return Func()->GetAudioLevel(m_nChannel + 1) & LiveStatus::s_byLevelMask;
    return ReadField(group.strField);
}

void CSubSND::ShowChannel(int nChannel)
{
    // A channel number out of range is brought to the nearest valid one, so the tables and rules
    // get a channel they know.
    m_nChannel = std::clamp(nChannel, 0, s_nMainOut);
    Binder().SetRow(m_nChannel + 1);
    for (int g = 0; g < s_nGroups; ++g)
    {
        const stGROUPFIELD group = GroupField(g);
        m_apGroups[size_t(g)]->setVisible(group.bShown);
        Control(LabelId(g))->setVisible(group.bShown);
        // Ranges are set before Refresh fills in the values; otherwise a value could be judged by
        // the previous channel's limits.
        m_apGroups[size_t(g)]->SetRange(group.nLow, group.nHigh, group.nTick);
    }
    Binder().RunRules();
    ApplyTexts();
    show();
    Refresh();
}

void CSubSND::Refresh()
{
    CBoundWidget::Refresh();
    CFilling filling(Binder());
    // A group without a value shows 0. The group is worked out anew each time, so nothing about
    // the channel is kept between calls.
    for (int g = 0; g < s_nGroups; ++g)
        m_apGroups[size_t(g)]->SetValue(GroupValue(GroupField(g)).value_or(0));
    if (auto* pMute = ControlAs<QCheckBox>(s_nMute))
        pMute->setChecked(IsConnected() && m_nChannel != s_nMainOut &&
                          (Func()->GetAudioLevel(m_nChannel + 1) & LiveStatus::s_byLevelMuted) != 0);
}

void CSubSND::WriteGroup(int nGroup)
{
    if (!IsConnected() || !IsLoaded())
        return;
    const stGROUPFIELD group = GroupField(nGroup);
    const std::optional<int32_t> nStored = GroupValue(group);
    const int nValue = m_apGroups[size_t(nGroup)]->Value();
    // An unchanged value stops here. This ends the timer's second call after a successful write,
    // and it also means that entering the level a muted channel already has does not unmute it.
    if (!nStored || *nStored == nValue)
        return;
    if (!group.bLiveVolume)
    {
        WriteField(group.strField, nValue, 300);
        return;
    }
    // A new volume also unmutes the channel: the live byte takes it with bit 7 clear, and the
    // mute box follows at once.
    {
        // The lock covers only the change to the record and is released at the end of this block,
        // before SetAudioLevel is called. Without a record the store is skipped.
        auto lock = Func()->LockInfo();
        if (stKORDEXCONFIG* pConfig = Func()->GetConfig())
            LiveStatus::StoreLevel(*pConfig, m_nChannel, static_cast<uint8_t>(nValue));
    }
    if (auto* pMute = ControlAs<QCheckBox>(s_nMute))
        pMute->setChecked(false);
    Func()->SetAudioLevel(m_nChannel, static_cast<uint8_t>(nValue));
}

void CSubSND::SendMute(bool bMuted)
{
    if (!IsConnected() || m_nChannel == s_nMainOut)
        return;
    // The record follows the controller's answer.
    Func()->SetAudioMute(m_nChannel + 1, bMuted ? EMute::Mute : EMute::Unmute);
}

void CSubSND::ResetMainOut()
{
    if (!IsConnected())
        return;
    // A number still waiting for its timer would write its old value over the reset.
    Binder().StopTimers();
    // All values are stored before the single write below, so the six go out together. A field the
    // binder does not know is skipped.
    for (int g = 0; g < s_nGroups; ++g)
        if (const stFIELD* pField = Binder().Field(FieldName("sound.main.p%d", g + 1)))
            Func()->StoreField(*pField, static_cast<int8_t>(s_abyMainOutFactory[g]));
    Func()->WriteSpan(Binder().SpanOf("sound.main.p?"), 1000);
    // The groups still show the old numbers; this fills them from the reset record.
    Refresh();
}

void CSubSND::OnControl(int nId, EControlEvent eEvent)
{
    // A due timer is handled before the test for clicks, which would drop it. It arrives under the
    // id of the group's edit field.
    for (int g = 0; g < s_nGroups; ++g)
        if (nId == EditId(g) && eEvent == EControlEvent::TimerDue)
            WriteGroup(g);
    if (eEvent != EControlEvent::Clicked || !IsLoaded())
        return;
    if (nId == s_nMute)
        if (auto* pMute = ControlAs<QCheckBox>(s_nMute))
            SendMute(pMute->isChecked());
    if (nId == s_nReset)
        ResetMainOut();
    // The signal carries no value: CSubGEQ and CSubPEQ read the equaliser type themselves in
    // ShowChannel, and 1 selects the parametric one.
    if (nId == 5080 || nId == 5081)
        emit EqTypeChanged();
}
