#include "utility/pages/projector/TabPageSIC.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "protocol/KordexFunc.h"
#include "protocol/LiveStatus.h"
#include "utility/base/LangText.h"

namespace
{
// The state of the active record, or nothing without a controller.
std::optional<LiveStatus::stSTATE> State(const CKordexFunc* pFunc)
{
    if (pFunc == nullptr || !pFunc->IsReady())
        return std::nullopt;
    auto lock = pFunc->LockInfo();
    const stKORDEXCONFIG* pConfig = pFunc->GetConfig();
    if (pConfig == nullptr)
        return std::nullopt;
    return LiveStatus::Decode(*pConfig);
}

// A group of buttons: the value of the live state it shows (a value outside the coding checks
// none of its buttons) and the operating command a button of it sends for its value.
struct stGROUP
{
    int (*fnShown)(const LiveStatus::stSTATE& state, int nSub);
    int (*fnSend)(CKordexFunc& func, int nSub, int nValue);
};
// 0 off, 1 on with preset #1, 2 on with preset #2.
const stGROUP s_power = {
    [](const LiveStatus::stSTATE& s, int) { return !s.bOn ? 0 : s.bPreset2 ? 2 : 1; },
    [](CKordexFunc& f, int, int n)
    {
        static const ESystemPower s_aePower[] = {ESystemPower::Off, ESystemPower::StartMode1,
                                                 ESystemPower::StartMode2};
        return f.SystemPower(s_aePower[n]);
    }};
// Mode index 0..4; MODE #5 has no code in the mode command and sends nothing.
const stGROUP s_mode = {
    [](const LiveStatus::stSTATE& s, int) { return s.nMode; },
    [](CKordexFunc& f, int, int n) { return f.SelectMode(n, EModeCode::Live); }};
// Output nSub (0..3): input 1..5.
const stGROUP s_route = {
    [](const LiveStatus::stSTATE& s, int nSub) { return s.anRoutes[size_t(nSub)]; },
    [](CKordexFunc& f, int nSub, int n) { return f.HdmiRoute(uint8_t(nSub + 1), uint8_t(n)); }};
// Projector group nSub (0 unnumbered, 1, 2): 0 off, 1 on; input 0..3; 1 cut, 0 shown.
const stGROUP s_projPower = {
    [](const LiveStatus::stSTATE& s, int nSub) { return int(s.aProjectors[size_t(nSub)].bPower); },
    [](CKordexFunc& f, int nSub, int n) { return f.ProjectorPower(nSub, n == 1); }};
const stGROUP s_projInput = {
    [](const LiveStatus::stSTATE& s, int nSub) { return s.aProjectors[size_t(nSub)].nInput; },
    [](CKordexFunc& f, int nSub, int n) { return f.ProjectorInput(nSub, n + 1); }};
const stGROUP s_projCut = {
    [](const LiveStatus::stSTATE& s, int nSub) { return int(s.aProjectors[size_t(nSub)].bCut); },
    [](CKordexFunc& f, int nSub, int n) { return f.ProjectorPicture(nSub, n == 1); }};
// Motor nSub (0, 1): 1 up, 0 stop, 2 down. This page addresses a motor by one selector bit.
const stGROUP s_motor = {
    [](const LiveStatus::stSTATE& s, int nSub) { return s.anMotors[size_t(nSub)]; },
    [](CKordexFunc& f, int nSub, int n)
    { return f.MoveMotor(nSub, EMotorAction(n), EMotorForm::Single); }};

// A button: its group, the group's instance and the value it stands for.
struct stBUTTON
{
    int nId;
    const stGROUP* pGroup;
    int nSub;
    int nValue;
    const char* pszText;
};

struct stVOLUME
{
    int nLabel;
    int nEdit;
    int nSpin;
    int nMute;
    int nChannel; // 5, 6 for the microphones; -1 for the source of the current mode
    const char* pszLabel;
};
const stVOLUME s_aVolumes[] = {
    {23032, 23034, 23035, 23033, -1, "SELECTED SOURCE VOLUME :"},
    {23036, 23037, 23038, 23039, 5, "MIC #1 VOLUME :"},
    {23040, 23041, 23042, 23043, 6, "MIC #2 VOLUME :"},
};

constexpr int s_nMode5 = 23027;

// The buttons in table order: system power, modes, HDMI outputs, projector groups, motors.
std::vector<stBUTTON> Buttons()
{
    std::vector<stBUTTON> v = {
        {23013, &s_power, 0, 0, "SYSTEM OFF"},
        {23014, &s_power, 0, 1, "START MODE #1 ON"},
        {23015, &s_power, 0, 2, "START MODE #2 ON"},
    };
    static const char* const s_apszModes[] = {"MODE #1", "MODE #2", "MODE #3", "MODE #4",
                                              "MODE #5"};
    for (int m = 0; m < 5; ++m)
        v.push_back({23023 + m, &s_mode, 0, m, s_apszModes[m]});
    static const char* const s_apszInputs[] = {"IN #1", "IN #2", "IN #3", "IN #4",
                                               "IN #5 (USB-C)"};
    for (int o = 0; o < 4; ++o)
        for (int i = 1; i <= 5; ++i)
            v.push_back({23052 + 6 * o + i, &s_route, o, i, s_apszInputs[i - 1]});
    // Each projector group: power off/on, four inputs, cut and show.
    const int anFirst[] = {23083, 23094, 23105};
    const int anInputs[] = {23087, 23097, 23108};
    const int anCut[] = {23091, 23102, 23113};
    static const char* const s_apszProjInputs[] = {"INPUT #1", "INPUT #2", "INPUT #3",
                                                   "INPUT #4"};
    for (int p = 0; p < LiveStatus::s_nProjectors; ++p)
    {
        v.push_back({anFirst[p], &s_projPower, p, 0, "POWER OFF"});
        v.push_back({anFirst[p] + 1, &s_projPower, p, 1, "POWER ON"});
        for (int i = 0; i < 4; ++i)
            v.push_back({anInputs[p] + i, &s_projInput, p, i, s_apszProjInputs[i]});
        v.push_back({anCut[p], &s_projCut, p, 1, "CUT"});
        v.push_back({anCut[p] + 1, &s_projCut, p, 0, "SHOW"});
    }
    for (int m = 0; m < 2; ++m)
    {
        v.push_back({23123 + 4 * m, &s_motor, m, 1, "UP"});
        v.push_back({23124 + 4 * m, &s_motor, m, 0, "STOP"});
        v.push_back({23125 + 4 * m, &s_motor, m, 2, "DOWN"});
    }
    return v;
}
const std::vector<stBUTTON> s_vButtons = Buttons();

// Each button a command binding: checked while its group shows its value in the state the
// page decoded for this fill, sending its group's command when clicked. The motor buttons show
// the motors' state only; they never check themselves.
stBIND Binding(const stBUTTON& button, const std::optional<LiveStatus::stSTATE>& state)
{
    const stGROUP& group = *button.pGroup;
    stBIND bind =
        CommandButton(button.nId, button.nValue)
            .Live(
                [&group, nSub = button.nSub, &state](const CKordexFunc&) -> std::optional<int32_t>
                {
                    if (!state)
                        return std::nullopt;
                    return group.fnShown(*state, nSub);
                })
            .Command([&group, nSub = button.nSub](CKordexFunc& func, int32_t nValue)
                     { return group.fnSend(func, nSub, nValue); });
    return button.pGroup == &s_motor ? bind.ShowOnly() : bind;
}

std::vector<stTEXTITEM> Texts()
{
    std::vector<stTEXTITEM> v = {
        {23001, "IDC_PAGESIC_HEADER"},
        Fixed(23012, "SYSTEM POWER :"),
        Fixed(23022, "MODE SELECT :"),
        Fixed(23052, "HDMI OUT #1 SELECT :"),
        Fixed(23058, "         #2 SELECT :"),
        Fixed(23064, "         #3 SELECT :"),
        Fixed(23070, "         #4 SELECT :"),
        Fixed(23082, "PROJECTOR POWER :"),
        Fixed(23085, "          SOURCE :"),
        Fixed(23086, "          CUT/SHOW :"),
        Fixed(23093, "PROJECTOR #1 POWER :"),
        Fixed(23096, "             SOURCE :"),
        Fixed(23101, "             CUT/SHOW :"),
        Fixed(23104, "PROJECTOR #2 POWER :"),
        Fixed(23107, "             SOURCE :"),
        Fixed(23112, "             CUT/SHOW :"),
        Fixed(23122, "MOTOR #1 :"),
        Fixed(23126, "MOTOR #2 :"),
    };
    for (const stVOLUME& volume : s_aVolumes)
    {
        v.push_back(Fixed(volume.nLabel, volume.pszLabel));
        v.push_back(Fixed(volume.nMute, "MUTE"));
    }
    for (const stBUTTON& button : s_vButtons)
        v.push_back(Fixed(button.nId, button.pszText));
    return v;
}
const std::vector<stTEXTITEM> s_vTexts = Texts();

std::vector<int> IdsWhere(const std::function<bool(const stBUTTON&)>& fn)
{
    std::vector<int> v;
    for (const stBUTTON& button : s_vButtons)
        if (fn(button))
            v.push_back(button.nId);
    return v;
}

// While the system is off only the two start buttons work; while it is on everything else.
// The source's volume and mute work only while the mode names a source.
std::vector<stRULE> Rules()
{
    const auto on = [](const CPageBinder& binder)
    {
        const auto state = State(binder.Func());
        return state && state->bOn;
    };
    // MODE #5 has no code in the mode command: it shows the mode but cannot choose it.
    std::vector<int> vWhileOn = IdsWhere(
        [](const stBUTTON& b)
        { return (b.pGroup != &s_power || b.nValue == 0) && b.nId != s_nMode5; });
    for (const stVOLUME& volume : s_aVolumes)
        if (volume.nChannel >= 0)
            vWhileOn.insert(vWhileOn.end(), {volume.nEdit, volume.nSpin, volume.nMute});
    const stVOLUME& source = s_aVolumes[0];
    return {
        {false, {s_nMode5}, [](const CPageBinder&) { return false; }},
        {false, vWhileOn, on},
        {false, IdsWhere([](const stBUTTON& b) { return b.pGroup == &s_power && b.nValue != 0; }),
         [on](const CPageBinder& binder) { return !on(binder); }},
        {false,
         {source.nEdit, source.nSpin, source.nMute},
         [](const CPageBinder& binder)
         {
             const auto state = State(binder.Func());
             return state && state->bOn && LiveStatus::SourceChannel(*state) >= 0;
         }},
    };
}
const std::vector<stRULE> s_vRules = Rules();

} // namespace

CTabPageSIC::CTabPageSIC(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 23000, "IDD_PAGESIC", pParent)
{
    SetTextTable(s_vTexts);
}

QSpinBox* CTabPageSIC::VolumeBox(int nVolume) const
{
    return ControlAs<QSpinBox>(s_aVolumes[nVolume].nSpin);
}

void CTabPageSIC::Initialise()
{
    auto* pPage = new QVBoxLayout(this);
    pPage->setContentsMargins(16, 12, 16, 12);
    pPage->setSpacing(6);
    pPage->addWidget(AddLabel(23001, ELabelStyle::Header));
    for (const stBUTTON& button : s_vButtons)
        Add(Binding(button, m_state));

    // One grid: a label, then the group's radio buttons, each group its own exclusive set.
    auto* pGrid = new QGridLayout;
    pGrid->setHorizontalSpacing(10);
    pGrid->setVerticalSpacing(4);
    int nLine = 0;
    const auto addLine = [&](int nLabel, std::initializer_list<int> ids)
    {
        pGrid->addWidget(AddLabel(nLabel), nLine, 0);
        auto* pButtons = new QButtonGroup(this);
        int nColumn = 1;
        for (int nId : ids)
        {
            auto* pButton = ControlAs<QAbstractButton>(nId);
            pButtons->addButton(pButton);
            pGrid->addWidget(pButton, nLine, nColumn++);
        }
        ++nLine;
    };
    addLine(23012, {23013, 23014, 23015});
    addLine(23022, {23023, 23024, 23025, 23026, 23027});
    for (const stVOLUME& volume : s_aVolumes)
    {
        pGrid->addWidget(AddLabel(volume.nLabel), nLine, 0);
        auto* pSpin = Register(volume.nSpin, new QSpinBox(this));
        pSpin->setRange(0, 99);
        pSpin->setValue(0);
        pSpin->setMinimumWidth(70);
        // The number is shown and stepped, not typed.
        if (auto* pEdit = pSpin->findChild<QLineEdit*>())
        {
            Register(volume.nEdit, pEdit);
            pEdit->setReadOnly(true);
        }
        // A step of the arrows sets the channel's level at once (the mute bit is kept).
        connect(pSpin, &QSpinBox::valueChanged, this,
                [this, nId = volume.nSpin] { OnControl(nId, EControlEvent::Changed); });
        pGrid->addWidget(pSpin, nLine, 1);
        pGrid->addWidget(AddCheck(volume.nMute), nLine, 2);
        ++nLine;
    }
    for (int o = 0; o < 4; ++o)
    {
        const int nLabel = 23052 + 6 * o;
        addLine(nLabel, {nLabel + 1, nLabel + 2, nLabel + 3, nLabel + 4, nLabel + 5});
    }
    const int anPower[] = {23082, 23093, 23104};
    const int anSource[] = {23085, 23096, 23107};
    const int anCutLabel[] = {23086, 23101, 23112};
    const int anFirst[] = {23083, 23094, 23105};
    const int anInputs[] = {23087, 23097, 23108};
    const int anCut[] = {23091, 23102, 23113};
    for (int p = 0; p < LiveStatus::s_nProjectors; ++p)
    {
        addLine(anPower[p], {anFirst[p], anFirst[p] + 1});
        addLine(anSource[p], {anInputs[p], anInputs[p] + 1, anInputs[p] + 2, anInputs[p] + 3});
        addLine(anCutLabel[p], {anCut[p], anCut[p] + 1});
    }
    addLine(23122, {23123, 23124, 23125});
    addLine(23126, {23127, 23128, 23129});
    pGrid->setColumnStretch(6, 1);
    pPage->addLayout(pGrid);
    pPage->addStretch(1);
    AddRules(s_vRules);
}

void CTabPageSIC::ApplyTexts()
{
    CTabPage::ApplyTexts();
    if (QWidget* pMode5 = Control(s_nMode5))
        pMode5->setToolTip(LangText::Text("IDS_SIC_MODE5_NONE"));
}

void CTabPageSIC::Refresh()
{
    CFilling filling(Binder());
    // Without a controller nothing changes: the page keeps the last report.
    m_state = State(Func());
    if (!m_state)
        return;
    CTabPage::Refresh();
    RefreshVolumes();
}

void CTabPageSIC::RefreshVolumes()
{
    const std::optional<LiveStatus::stSTATE> state = State(Func());
    if (!state)
        return;
    CFilling filling(Binder());
    for (int v = 0; v < int(std::size(s_aVolumes)); ++v)
    {
        const stVOLUME& volume = s_aVolumes[v];
        const int nChannel =
            volume.nChannel >= 0 ? volume.nChannel : LiveStatus::SourceChannel(*state);
        QSpinBox* pSpin = VolumeBox(v);
        auto* pMute = ControlAs<QCheckBox>(volume.nMute);
        if (pSpin == nullptr || pMute == nullptr)
            continue;
        if (nChannel < 0)
        {
            // The mode names no source: the box shows nothing rather than a microphone's level.
            pSpin->setMinimum(-1);
            pSpin->setSpecialValueText(QStringLiteral(" "));
            pSpin->setValue(-1);
            pMute->setChecked(false);
            continue;
        }
        const uint8_t byLevel = state->abyLevels[size_t(nChannel)];
        pSpin->setSpecialValueText({});
        pSpin->setMinimum(0);
        pSpin->setValue(std::min(byLevel & LiveStatus::s_byLevelMask, pSpin->maximum()));
        pMute->setChecked((byLevel & LiveStatus::s_byLevelMuted) != 0);
    }
    Binder().RunRules();
}

void CTabPageSIC::OnStatusNotice(int nMsg)
{
    if (nMsg == KMSG_LIVE_STATUS || nMsg == KMSG_STATUS)
        Refresh();
    else if (nMsg == KMSG_LEVELS)
        RefreshVolumes();
}

void CTabPageSIC::OnControl(int nId, EControlEvent)
{
    const std::optional<LiveStatus::stSTATE> state = State(Func());
    const bool bActive = state.has_value() && IsLoaded();
    for (const stVOLUME& volume : s_aVolumes)
    {
        const int nChannel = !state                 ? -1
                             : volume.nChannel >= 0 ? volume.nChannel
                                                    : LiveStatus::SourceChannel(*state);
        if (nId == volume.nSpin)
        {
            const QSpinBox* pSpin = ControlAs<QSpinBox>(volume.nSpin);
            if (bActive && nChannel >= 0 && pSpin != nullptr && pSpin->value() >= 0)
            {
                const uint8_t byMute = state->abyLevels[size_t(nChannel)] & LiveStatus::s_byLevelMuted;
                Func()->SetAudioLevel(nChannel, uint8_t(byMute | (pSpin->value() & LiveStatus::s_byLevelMask)));
            }
            return;
        }
        if (nId != volume.nMute)
            continue;
        // The mute bit turns over and the volume stays; the box then shows what the
        // controller's next report says. Nothing is sent while the mode names no source.
        if (!bActive || nChannel < 0 || Func()->SetAudioMute(nChannel + 1, EMute::Toggle) == 0)
            RefreshVolumes();
        return;
    }
    // A motor button shows the motor's state again at once: the click checked nothing.
    for (const stBUTTON& button : s_vButtons)
        if (button.nId == nId && button.pGroup == &s_motor)
            Refresh();
}
