#include "utility/pages/system/TabPageMOTOR.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "protocol/KordexFunc.h"
#include "utility/pages/PageLayout.h"

namespace
{
// One interlock: its check box (the list, the frame, the delay edit, spin and label follow it
// in numbering), the two bits of the interlock byte, and its fields.
struct stINTERLOCK
{
    int nCheck;
    const char* pszProjector1Bit; // catalogue flag of the projector #1 bit
    const char* pszProjector2Bit;
    const char* pszDelay;
    const char* pszTime;
};
constexpr stINTERLOCK s_aInterlocks[] = {
    {2831, "motor1.down.projector1", "motor1.down.projector2", "motor1.down.delay",
     "motor1.down.time"},
    {2841, "motor2.down.projector1", "motor2.down.projector2", "motor2.down.delay",
     "motor2.down.time"},
    {2851, "motor1.up.projector1", "motor1.up.projector2", "motor1.up.delay", "motor1.up.time"},
    {2861, "motor2.up.projector1", "motor2.up.projector2", "motor2.up.delay", "motor2.up.time"},
};
constexpr int ListId(int nCheck)
{
    return nCheck + 1;
}

// The travel measurement's buttons per motor: up, check (lower and count), done.
struct stMEASURE
{
    int nUp;
    int nCheck;
    int nDone;
    int nDownSpin; // the lowering and raising time spins the count fills
    int nUpSpin;
};
constexpr stMEASURE s_aMeasure[] = {
    {2809, 2810, 2811, 2838, 2858},
    {2812, 2813, 2814, 2848, 2868},
};

const stTEXTITEM s_aTexts[] = {
    {2801, "IDC_PAGEMOTOR_HEADER"},
    {2803, "IDC_STATIC_MOTOR_INTERLOCK_TEST1"},
    {2804, "IDC_STATIC_MOTOR_INTERLOCK_TEST2"},
    {2805, "IDC_STATIC_MOTOR_INTERLOCK_TEST3"},
    {2806, "IDC_STATIC_MOTOR_INTERLOCK_TEST4"},
    {2807, "IDC_STATIC_MOTOR_INTERLOCK_TEST5"},
    {2808, "IDC_STATIC_MOTOR_INTERLOCK_TEST6"},
    {2809, "IDC_BUTTON_MOTOR1_UP"},
    {2810, "IDC_BUTTON_MOTOR1_DOWN"},
    {2811, "IDC_BUTTON_MOTOR1_STOP"},
    {2812, "IDC_BUTTON_MOTOR2_UP"},
    {2813, "IDC_BUTTON_MOTOR2_DOWN"},
    {2814, "IDC_BUTTON_MOTOR2_STOP"},
    {2822, "IDC_STATIC_PROJON_INTERLOCK1"},
    {2823, "IDC_STATIC_PROJON_INTERLOCK2"},
    {2831, "IDC_CHECK_PROJON_MOTOR1"},
    Fixed(2832, "PROJECTOR #1|PROJECTOR #2"),
    {2836, "IDC_STATIC_PROJON_MOTOR1DELAY"},
    {2839, "IDC_STATIC_PROJON_MOTOR1TIME"},
    {2841, "IDC_CHECK_PROJON_MOTOR2"},
    Fixed(2842, "PROJECTOR #1|PROJECTOR #2"),
    {2846, "IDC_STATIC_PROJON_MOTOR2DELAY"},
    {2849, "IDC_STATIC_PROJON_MOTOR2TIME"},
    {2825, "IDC_STATIC_PROJOFF_INTERLOCK1"},
    {2826, "IDC_STATIC_PROJOFF_INTERLOCK2"},
    {2851, "IDC_CHECK_PROJOFF_MOTOR1"},
    Fixed(2852, "PROJECTOR #1|PROJECTOR #2"),
    {2856, "IDC_STATIC_PROJOFF_MOTOR1DELAY"},
    {2859, "IDC_STATIC_PROJOFF_MOTOR1TIME"},
    {2861, "IDC_CHECK_PROJOFF_MOTOR2"},
    Fixed(2862, "PROJECTOR #1|PROJECTOR #2"),
    {2866, "IDC_STATIC_PROJOFF_MOTOR2DELAY"},
    {2869, "IDC_STATIC_PROJOFF_MOTOR2TIME"},
};

// Each interlock's projector list shows its projector #2 bit; a choice sets exactly that
// projector's bit (the list works only while its interlock is on). The eight times: typed or
// stepped, written at once when they differ from the record (short reply timeout), clamped
// into 0 - 240 when their edit is left.
std::vector<stBIND> Bindings()
{
    std::vector<stBIND> v;
    for (const stINTERLOCK& lock : s_aInterlocks)
    {
        v.push_back(List(ListId(lock.nCheck), lock.pszProjector2Bit)
                        .Codes({0, 1})
                        .Extra({{lock.pszProjector1Bit, stEXTRA::s_nOtherFlag}}));
        v.push_back(Spin(lock.nCheck + 3, lock.nCheck + 4, lock.pszDelay).Typed().Timeout(300));
        v.push_back(Spin(lock.nCheck + 6, lock.nCheck + 7, lock.pszTime).Typed().Timeout(300));
    }
    return v;
}

// Each check box enables its list and its delay (list, frame, delay edit, spin, label).
std::vector<stRULE> Rules()
{
    std::vector<stRULE> v;
    for (const stINTERLOCK& lock : s_aInterlocks)
        v.push_back(EnableWhenChecked(lock.nCheck, {lock.nCheck + 1, lock.nCheck + 3,
                                                    lock.nCheck + 4, lock.nCheck + 5}));
    // The projector choice exists from firmware 1.9.0.1 on.
    v.push_back(ShowWhen([](const CKordexFunc& func) { return func.CompareFirmware1901() >= 0; },
                         {2832, 2842, 2852, 2862}));
    return v;
}
const std::vector<stRULE> s_vRules = Rules();

} // namespace

CTabPageMOTOR::CTabPageMOTOR(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 2800, "IDD_PAGEMOTOR", pParent)
{
    SetTextTable(s_aTexts);
}

void CTabPageMOTOR::Initialise()
{
    for (const stBIND& bind : Bindings())
        Add(bind);
    for (const stINTERLOCK& lock : s_aInterlocks)
        AddCheck(lock.nCheck);
    AddRules(s_vRules);
    // Per motor: idle (up and check work) or measuring (only done works).
    for (int nMotor = 0; nMotor < 2; ++nMotor)
    {
        const stMEASURE& measure = s_aMeasure[nMotor];
        const auto measuring = [this, nMotor] { return m_abMeasuring[size_t(nMotor)]; };
        Binder().AddRule({false,
                          {measure.nUp, measure.nCheck},
                          [measuring](const CPageBinder&) { return !measuring(); }});
        Binder().AddRule(
            {false, {measure.nDone}, [measuring](const CPageBinder&) { return measuring(); }});
    }
    auto w = [this](int nId) { return Control(nId); };

    auto* pPage = new QVBoxLayout(this);
    pPage->setContentsMargins(16, 12, 16, 12);
    pPage->setSpacing(6);
    pPage->addWidget(AddLabel(2801, ELabelStyle::Header));

    // The travel measurement with its instructions.
    pPage->addWidget(AddLabel(2803, ELabelStyle::Section));
    pPage->addLayout(PageLayout::Row({AddLabel(2804, ELabelStyle::SectionLight)}));
    for (int nId = 2805; nId <= 2808; ++nId)
        pPage->addLayout(PageLayout::Row({AddLabel(nId, ELabelStyle::Note)}));
    for (const stMEASURE& measure : s_aMeasure)
    {
        pPage->addLayout(PageLayout::Row({AddButton(measure.nUp), AddButton(measure.nCheck),
                              AddButton(measure.nDone)}));
        Control(measure.nDone)->setEnabled(false);
    }

    auto interlock = [&](const stINTERLOCK& lock)
    {
        pPage->addLayout(PageLayout::Row({w(lock.nCheck), w(ListId(lock.nCheck)), w(lock.nCheck + 4),
                              AddLabel(lock.nCheck + 5), w(lock.nCheck + 7),
                              AddLabel(lock.nCheck + 8)},
                             32));
    };
    pPage->addSpacing(8);
    pPage->addWidget(AddLabel(2822, ELabelStyle::Section));
    pPage->addLayout(PageLayout::Row({AddLabel(2823, ELabelStyle::Note)}));
    interlock(s_aInterlocks[0]);
    interlock(s_aInterlocks[1]);
    pPage->addSpacing(8);
    pPage->addWidget(AddLabel(2825, ELabelStyle::Section));
    pPage->addLayout(PageLayout::Row({AddLabel(2826, ELabelStyle::Note)}));
    interlock(s_aInterlocks[2]);
    interlock(s_aInterlocks[3]);
    pPage->addStretch(1);

    for (int nMotor = 0; nMotor < 2; ++nMotor)
    {
        m_apCounter[size_t(nMotor)] = new QTimer(this);
        m_apCounter[size_t(nMotor)]->setInterval(1000);
        m_apCounter[size_t(nMotor)]->setObjectName(QString::number(s_aMeasure[nMotor].nCheck));
        connect(m_apCounter[size_t(nMotor)], &QTimer::timeout, this,
                [this, nMotor] { Tick(nMotor); });
    }
}

void CTabPageMOTOR::Refresh()
{
    CFilling filling(Binder());
    CTabPage::Refresh();
    if (!IsConnected())
    {
        for (const stINTERLOCK& lock : s_aInterlocks)
            ControlAs<QCheckBox>(lock.nCheck)->setChecked(false);
        // A refresh without a controller stops the counters but leaves the buttons as they are.
        StopCounter(0);
        StopCounter(1);
        return;
    }
    FillInterlocks();
    Binder().RunRules();
}

void CTabPageMOTOR::FillInterlocks()
{
    // An interlock is on while either of its bits is set.
    for (const stINTERLOCK& lock : s_aInterlocks)
    {
        const bool bOn = ReadField(lock.pszProjector1Bit).value_or(0) != 0 ||
                         ReadField(lock.pszProjector2Bit).value_or(0) != 0;
        ControlAs<QCheckBox>(lock.nCheck)->setChecked(bOn);
    }
}

void CTabPageMOTOR::WriteInterlock(int nInterlock)
{
    const stINTERLOCK& lock = s_aInterlocks[nInterlock];
    if (!IsConnected() || !IsLoaded())
        return;
    const bool bOn = ControlAs<QCheckBox>(lock.nCheck)->isChecked();
    const bool bProjector2 = ControlAs<QComboBox>(ListId(lock.nCheck))->currentIndex() == 1;
    // Exactly one bit of an enabled interlock, none of a disabled one; one byte holds them all.
    const stFIELD* apBits[] = {Binder().Field(lock.pszProjector1Bit),
                               Binder().Field(lock.pszProjector2Bit)};
    if (apBits[0] == nullptr || apBits[1] == nullptr)
        return;
    Func()->StoreField(*apBits[0], bOn && !bProjector2 ? 1 : 0);
    Func()->StoreField(*apBits[1], bOn && bProjector2 ? 1 : 0);
    Func()->WriteFields(apBits);
    Binder().RunRules();
}

void CTabPageMOTOR::OnControl(int nId, EControlEvent eEvent)
{
    for (int i = 0; i < int(std::size(s_aInterlocks)); ++i)
        if (nId == s_aInterlocks[i].nCheck)
        {
            WriteInterlock(i);
            return;
        }
    if (eEvent != EControlEvent::Clicked)
        return;
    for (int nMotor = 0; nMotor < 2; ++nMotor)
    {
        const stMEASURE& measure = s_aMeasure[nMotor];
        // The motor buttons send whether or not a controller is ready; without a link the
        // protocol object sends nothing.
        if (nId == measure.nUp)
        {
            Move(nMotor, EMotorAction::Up);
            StopCounter(nMotor);
        }
        else if (nId == measure.nCheck)
            StartMeasuring(nMotor);
        else if (nId == measure.nDone)
            StopMeasuring(nMotor, true);
    }
}

void CTabPageMOTOR::Move(int nMotor, EMotorAction eAction)
{
    // This page has always named its motor with both selector bits and marked the other one
    // "not addressed".
    Func()->MoveMotor(nMotor, eAction, EMotorForm::Pair);
}

bool CTabPageMOTOR::IsMeasuring(int nMotor) const
{
    return m_apCounter[size_t(nMotor)] != nullptr && m_apCounter[size_t(nMotor)]->isActive();
}

void CTabPageMOTOR::Tick(int nMotor)
{
    ++m_anCount[size_t(nMotor)];
}

void CTabPageMOTOR::StopCounter(int nMotor)
{
    m_apCounter[size_t(nMotor)]->stop();
    m_anCount[size_t(nMotor)] = 0;
}

void CTabPageMOTOR::StartMeasuring(int nMotor)
{
    m_abMeasuring[size_t(nMotor)] = true;
    Binder().RunRules();
    Move(nMotor, EMotorAction::Down);
    m_anCount[size_t(nMotor)] = 0;
    m_apCounter[size_t(nMotor)]->start();
}

void CTabPageMOTOR::StopMeasuring(int nMotor, bool bTake)
{
    const stMEASURE& measure = s_aMeasure[nMotor];
    m_abMeasuring[size_t(nMotor)] = false;
    Binder().RunRules();
    Move(nMotor, EMotorAction::Stop);
    const int nTravel = m_anCount[size_t(nMotor)] + 1;
    StopCounter(nMotor);
    // A lowering shorter than one tick fills nothing; otherwise both travel times take the
    // count, and their spins write it through their binding.
    if (bTake && nTravel > 1)
        for (int nSpin : {measure.nDownSpin, measure.nUpSpin})
            ControlAs<QSpinBox>(nSpin)->setValue(std::clamp(nTravel, 0, 240));
}
