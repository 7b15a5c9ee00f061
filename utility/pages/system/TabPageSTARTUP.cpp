/*
 * Puts one page of controls together from tables and lays it out in two columns. Bindings ties
 * control ids to named fields, the rules switch dependent controls on and off, and the text table
 * gives ids their captions. The constructor hands over the captions; Initialise then registers
 * bindings and rules before it places the controls by id. The same ids appear in the bindings, the
 * captions, the rules and the layout, so a renumbered control has to change in each place that
 * names it.
 */
#include "utility/pages/system/TabPageSTARTUP.h"
#include "utility/pages/PageLayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
// Shared by the bindings and the two grids. A sixth USB row would take ids 3107 to 3111, and 3111
// is already the DC section's title.
constexpr int s_nModes = 5;
// Takes a mode counted from 0. A mode owns four ids in a row, its label and then three radios:
// mode 2 gives label 3060 and radios 3061 to 3063.
constexpr int AudioLabelId(int nMode)
{
    return 3052 + 4 * nMode;
}
// The same scheme with five ids to a mode, because USB has four choices: mode 4 gives label 3102
// and radios 3103 to 3106.
constexpr int UsbLabelId(int nMode)
{
    return 3082 + 5 * nMode;
}

// Choices are written at once; the three numbers 500 ms after their last change, with a short
// reply timeout. The amplifier delay field has five bits, so its edit offers what it can hold.
std::vector<stBIND> Bindings()
{
    std::vector<stBIND> v;
    // Radios yields a list of bindings while Check and Spin yield a single one, hence add for the
    // former and push_back for the latter.
    auto add = [&v](std::vector<stBIND> vMore) { v.insert(v.end(), vMore.begin(), vMore.end()); };
    add(Radios({3012, 3013, 3014}, "startup.power_on"));
    add(Radios({3022, 3023}, "startup.front_lamp"));
    add(Radios({3032, 3033}, "startup.pad_beep"));
    // This loop counts modes from 1, as the field names do, and starts at 3: mode 4 gives id 3043
    // and the field startup.mode4.aux.
    for (int nMode = 3; nMode <= 5; ++nMode)
        v.push_back(Check(3042 + nMode - 3, FieldName("startup.mode%d.aux", nMode)));
    // Here modes count from 0 for the ids and the field name adds 1, so nMode 0 binds radios 3053
    // to 3055 to startup.mode1.audio.
    for (int nMode = 0; nMode < s_nModes; ++nMode)
    {
        const int nAudio = AudioLabelId(nMode);
        add(Radios({nAudio + 1, nAudio + 2, nAudio + 3}, FieldName("startup.mode%d.audio", nMode + 1)));
        const int nUsb = UsbLabelId(nMode);
        add(Radios({nUsb + 1, nUsb + 2, nUsb + 3, nUsb + 4},
                   FieldName("startup.mode%d.usb", nMode + 1)));
    }
    add(Radios({3112, 3113, 3114}, "startup.dc.mode"));
    // A spin takes two ids, the edit and then the arrows. The layout places the second one, while
    // the DC rule lists both.
    v.push_back(Spin(3117, 3118, "startup.dc.on_delay").Timer());
    v.push_back(Spin(3121, 3122, "startup.dc.off_delay").Timer());
    v.push_back(Spin(3133, 3134, "startup.amp_delay").Timer());
    add(Radios({3143, 3144}, "startup.sensor.type"));
    add(Radios({3146, 3147}, "startup.sensor.trigger"));
    v.push_back(Check(3149, "startup.sensor.em"));
    v.push_back(Check(3150, "startup.sensor.pd"));
    v.push_back(Check(3151, "startup.sensor.system"));
    add(Radios({3152, 3153}, "startup.sensor.preset"));
    return v;
}

// The DC delays follow the DC mode; the sensor's preset choice follows its system coupling.
const stRULE s_aRules[] = {
    EnableWhen("startup.dc.mode", [](int32_t n) { return n >= 2; },
               {3116, 3117, 3118, 3119, 3120, 3121, 3122, 3123}),
    EnableWhen("startup.sensor.system", [](int32_t n) { return n == 1; }, {3152, 3153}),
};

// Captions by control id. The radios of the five modes share their texts, so 3053 and 3057 both
// use IDC_RADIO_AUDIO_MODE0. The spins' ids, such as 3117 and 3118, have no row because they show
// numbers.
const stTEXTITEM s_aTexts[] = {
    {3001, "IDC_PAGESTARTUP_HEADER"},
    {3011, "IDC_STATIC_STARTUP_POWERON"},
    {3012, "IDC_RADIO_STARTUP_POWERON0"},
    {3013, "IDC_RADIO_STARTUP_POWERON1"},
    {3014, "IDC_RADIO_STARTUP_POWERON2"},
    {3021, "IDC_STATIC_FRONT_LEDONOFF"},
    {3022, "IDC_RADIO_FRONT_LEDON"},
    {3023, "IDC_RADIO_FRONT_LEDOFF"},
    {3031, "IDC_STATIC_PAD_BEEP"},
    {3032, "IDC_RADIO_PAD_BEEP0"},
    {3033, "IDC_RADIO_PAD_BEEP1"},
    {3041, "IDC_STATIC_PAD_AUX"},
    {3042, "IDC_CHECK_PAD_AUX3"},
    {3043, "IDC_CHECK_PAD_AUX4"},
    {3044, "IDC_CHECK_PAD_AUX5"},
    {3051, "IDC_STATIC_AUDIO"},
    {3052, "IDC_STATIC_AUDIO_MODE1"},
    {3053, "IDC_RADIO_AUDIO_MODE0"},
    {3054, "IDC_RADIO_AUDIO_MODE1"},
    {3055, "IDC_RADIO_AUDIO_MODE2"},
    {3056, "IDC_STATIC_AUDIO_MODE2"},
    {3057, "IDC_RADIO_AUDIO_MODE0"},
    {3058, "IDC_RADIO_AUDIO_MODE1"},
    {3059, "IDC_RADIO_AUDIO_MODE2"},
    {3060, "IDC_STATIC_AUDIO_MODE3"},
    {3061, "IDC_RADIO_AUDIO_MODE0"},
    {3062, "IDC_RADIO_AUDIO_MODE1"},
    {3063, "IDC_RADIO_AUDIO_MODE2"},
    {3064, "IDC_STATIC_AUDIO_MODE4"},
    {3065, "IDC_RADIO_AUDIO_MODE0"},
    {3066, "IDC_RADIO_AUDIO_MODE1"},
    {3067, "IDC_RADIO_AUDIO_MODE2"},
    {3068, "IDC_STATIC_AUDIO_MODE5"},
    {3069, "IDC_RADIO_AUDIO_MODE0"},
    {3070, "IDC_RADIO_AUDIO_MODE1"},
    {3071, "IDC_RADIO_AUDIO_MODE2"},
    {3081, "IDC_STATIC_USB"},
    {3082, "IDC_STATIC_USB_MODE1"},
    {3083, "IDC_RADIO_USB_MODE0"},
    {3084, "IDC_RADIO_USB_MODE1"},
    {3085, "IDC_RADIO_USB_MODE2"},
    {3086, "IDC_RADIO_USB_MODE3"},
    {3087, "IDC_STATIC_USB_MODE2"},
    {3088, "IDC_RADIO_USB_MODE0"},
    {3089, "IDC_RADIO_USB_MODE1"},
    {3090, "IDC_RADIO_USB_MODE2"},
    {3091, "IDC_RADIO_USB_MODE3"},
    {3092, "IDC_STATIC_USB_MODE3"},
    {3093, "IDC_RADIO_USB_MODE0"},
    {3094, "IDC_RADIO_USB_MODE1"},
    {3095, "IDC_RADIO_USB_MODE2"},
    {3096, "IDC_RADIO_USB_MODE3"},
    {3097, "IDC_STATIC_USB_MODE4"},
    {3098, "IDC_RADIO_USB_MODE0"},
    {3099, "IDC_RADIO_USB_MODE1"},
    {3100, "IDC_RADIO_USB_MODE2"},
    {3101, "IDC_RADIO_USB_MODE3"},
    {3102, "IDC_STATIC_USB_MODE5"},
    {3103, "IDC_RADIO_USB_MODE0"},
    {3104, "IDC_RADIO_USB_MODE1"},
    {3105, "IDC_RADIO_USB_MODE2"},
    {3106, "IDC_RADIO_USB_MODE3"},
    {3111, "IDC_STATIC_DCCTRL"},
    {3112, "IDC_RADIO_DCCTRL_SEL0"},
    {3113, "IDC_RADIO_DCCTRL_SEL1"},
    {3114, "IDC_RADIO_DCCTRL_SEL2"},
    {3116, "IDC_STATIC_DCCTRL_ONTIME"},
    {3119, "IDC_STATIC_DCCTRL_ONTIME2"},
    {3120, "IDC_STATIC_DCCTRL_OFFTIME"},
    {3123, "IDC_STATIC_DCCTRL_OFFTIME2"},
    {3131, "IDC_STATIC_AMPCTRL"},
    {3132, "IDC_STATIC_AMPCTRL_DELAY"},
    {3135, "IDC_STATIC_AMPCTRL_DELAY2"},
    {3141, "IDC_STATIC_SENSOR"},
    {3142, "IDC_STATIC_SENSOR_TYPE"},
    {3143, "IDC_RADIO_SENSOR_TYPE0"},
    {3144, "IDC_RADIO_SENSOR_TYPE1"},
    {3145, "IDC_STATIC_SENSOR_TRIGGER"},
    {3146, "IDC_RADIO_SENSOR_TRIGGER0"},
    {3147, "IDC_RADIO_SENSOR_TRIGGER1"},
    {3148, "IDC_STATIC_SENSOR_ACTIVE"},
    {3149, "IDC_CHECK_SENSOR_EM"},
    {3150, "IDC_CHECK_SENSOR_PD"},
    {3151, "IDC_CHECK_SENSOR_SYSTEM"},
    {3152, "IDC_RADIO_SENSOR_SYSTEM0"},
    {3153, "IDC_RADIO_SENSOR_SYSTEM1"},
};

// A row of widgets, left-aligned.
// Rows of this page are spaced wider than the kit's default.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int nIndent = PageLayout::s_nIndent)
{
    return PageLayout::Row(widgets, nIndent, 12);
}
} // namespace

CTabPageSTARTUP::CTabPageSTARTUP(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 3000, "IDD_PAGESTARTUP", pParent)
{
    // The table has static storage, so it stays valid for the whole life of the page.
    SetTextTable(s_aTexts);
}

void CTabPageSTARTUP::Initialise()
{
    // Bindings come first because the layout below looks their controls up by id. Plain labels are
    // not bound and come from AddLabel where they are placed.
    for (const stBIND& bind : Bindings())
        Add(bind);
    AddRules(s_aRules);
    // Bound controls by id: spins by their arrows, which hold the edit.
    auto w = [this](int nId) { return Control(nId); };

    // This layout is installed on the page. The nested ones start without a parent and pass to it
    // through addLayout, so nothing here needs deleting.
    auto* pPage = new QVBoxLayout(this);
    pPage->setContentsMargins(16, 12, 16, 12);
    pPage->setSpacing(10);
    pPage->addWidget(AddLabel(3001, ELabelStyle::Header));

    auto* pColumns = new QHBoxLayout;
    pColumns->setSpacing(24);
    auto* pLeft = new QVBoxLayout;
    auto* pRight = new QVBoxLayout;
    // The USB rows are the widest: the right column takes the room the left one leaves.
    pLeft->setSpacing(4);
    pRight->setSpacing(4);
    pColumns->addLayout(pLeft, 0);
    pColumns->addLayout(pRight, 1);
    pPage->addLayout(pColumns);
    // Takes up the spare height, so the columns stay under the header.
    pPage->addStretch(1);

    auto section = [this](QVBoxLayout* pColumn, int nId)
    {
        // The first section of a column starts flush with the top; later ones get a gap of 10
        // above their title.
        if (pColumn->count() > 0)
            pColumn->addSpacing(10);
        pColumn->addWidget(AddLabel(nId, ELabelStyle::SectionLight));
    };

    // Left column: power-on, front lamp, pad beep, AUX modes, audio inputs, sensor.
    section(pLeft, 3011);
    pLeft->addLayout(Row({w(3012), w(3013), w(3014)}));
    section(pLeft, 3021);
    pLeft->addLayout(Row({w(3022), w(3023)}));
    section(pLeft, 3031);
    pLeft->addLayout(Row({w(3032), w(3033)}));
    section(pLeft, 3041);
    pLeft->addLayout(Row({w(3042), w(3043), w(3044)}));

    section(pLeft, 3051);
    // One row per mode: label in column 0, radios in columns 1 to 3. Column 4 stays empty and
    // stretches, which keeps the radios together at the left.
    auto* pAudio = PageLayout::Grid(12);
    for (int nMode = 0; nMode < s_nModes; ++nMode)
    {
        const int nLabel = AudioLabelId(nMode);
        pAudio->addWidget(AddLabel(nLabel), nMode, 0);
        for (int nValue = 0; nValue < 3; ++nValue)
            pAudio->addWidget(w(nLabel + 1 + nValue), nMode, 1 + nValue);
    }
    pAudio->setColumnStretch(4, 1);
    pLeft->addLayout(pAudio);

    section(pLeft, 3141);
    auto* pSensor = PageLayout::Grid(12);
    pSensor->addWidget(AddLabel(3142), 0, 0);
    pSensor->addWidget(w(3143), 0, 1);
    pSensor->addWidget(w(3144), 0, 2);
    pSensor->addWidget(AddLabel(3145), 1, 0);
    pSensor->addWidget(w(3146), 1, 1);
    pSensor->addWidget(w(3147), 1, 2);
    // This label heads the check boxes in the rows beneath the grid, so it spans the three used
    // columns instead of widening the first.
    pSensor->addWidget(AddLabel(3148), 2, 0, 1, 3);
    pSensor->setColumnStretch(3, 1);
    pLeft->addLayout(pSensor);
    // The check boxes sit outside the grid with an indent of their own, 32, so their widths do not
    // shift the radios' columns.
    pLeft->addLayout(Row({w(3149), w(3150)}, 32));
    pLeft->addLayout(Row({w(3151)}, 32));
    // The preset choice belongs to the system coupling above it.
    pLeft->addLayout(Row({w(3152), w(3153)}, 56));

    // Right column: USB hosts, DC output, amplifier.
    section(pRight, 3081);
    // Built like the audio grid but with four radios, so the empty stretching column is 5.
    auto* pUsb = PageLayout::Grid(12);
    for (int nMode = 0; nMode < s_nModes; ++nMode)
    {
        const int nLabel = UsbLabelId(nMode);
        pUsb->addWidget(AddLabel(nLabel), nMode, 0);
        for (int nValue = 0; nValue < 4; ++nValue)
            pUsb->addWidget(w(nLabel + 1 + nValue), nMode, 1 + nValue);
    }
    pUsb->setColumnStretch(5, 1);
    pRight->addLayout(pUsb);

    section(pRight, 3111);
    pRight->addLayout(Row({w(3112), w(3113), w(3114)}));
    // Both DC delays share one row. Ids 3117 and 3121 are missing from it because the arrows 3118
    // and 3122 bring their edits along.
    pRight->addLayout(Row({AddLabel(3116), w(3118), AddLabel(3119), AddLabel(3120), w(3122),
                           AddLabel(3123)}));

    section(pRight, 3131);
    pRight->addLayout(Row({AddLabel(3132)}));
    pRight->addLayout(Row({w(3134), AddLabel(3135)}));

    // The columns differ in height; the stretch at the foot keeps the rows of the shorter one at
    // the top instead of spreading them.
    for (QVBoxLayout* pColumn : {pLeft, pRight})
        pColumn->addStretch(1);
}
