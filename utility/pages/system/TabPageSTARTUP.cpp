#include "utility/pages/system/TabPageSTARTUP.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
// Fields of register block 0x0000.
constexpr stREGFIELD s_fldBeep{0x0001, 1, 0, 1};
constexpr stREGFIELD s_fldPowerOn{0x0001, 1, 1, 2};
constexpr stREGFIELD s_fldFrontLamp{0x0001, 1, 3, 1};
constexpr stREGFIELD s_fldSensorType{0x0002, 1, 0, 1};
constexpr stREGFIELD s_fldSensorTrigger{0x0002, 1, 1, 1};
constexpr stREGFIELD s_fldSensorPd{0x0002, 1, 2, 1};
constexpr stREGFIELD s_fldSensorSystem{0x0002, 1, 3, 1};
constexpr stREGFIELD s_fldSensorPreset{0x0002, 1, 4, 1};
constexpr stREGFIELD s_fldSensorEm{0x0002, 1, 5, 1};
constexpr stREGFIELD s_fldAmpDelay{0x0003, 1, 0, 5};
constexpr stREGFIELD s_fldDcMode{0x000E, 2, 0, 3};
constexpr stREGFIELD s_fldDcOnDelay{0x000E, 2, 3, 3};
constexpr stREGFIELD s_fldDcOffDelay{0x000E, 2, 6, 5};

// The mode registers 0x0008 - 0x000C (MODE #1 - #5).
constexpr stREGFIELD ModeUsb(int nMode)
{
    return {static_cast<uint16_t>(0x0008 + nMode), 1, 0, 2};
}
constexpr stREGFIELD ModeAudio(int nMode)
{
    return {static_cast<uint16_t>(0x0008 + nMode), 1, 2, 2};
}
constexpr stREGFIELD ModeAux(int nMode)
{
    return {static_cast<uint16_t>(0x0008 + nMode), 1, 4, 1};
}

constexpr int s_nModes = 5;
constexpr int AudioLabelId(int nMode)
{
    return 3052 + 4 * nMode;
}
constexpr int UsbLabelId(int nMode)
{
    return 3082 + 5 * nMode;
}

// The numbers are written 500 ms after their last change, with a short reply timeout. The
// amplifier delay field has five bits, so its edit offers what the field can hold.
constexpr uint32_t s_dwNumberTimeoutMs = 300;
const stSPINBIND s_aSpins[] = {
    {3117, 3118, s_fldDcOnDelay, 0, 7, s_dwNumberTimeoutMs},
    {3121, 3122, s_fldDcOffDelay, 0, 30, s_dwNumberTimeoutMs},
    {3133, 3134, s_fldAmpDelay, 0, 31, s_dwNumberTimeoutMs},
};

// The controls that follow the DC mode rule.
constexpr int s_aDcDelayIds[] = {3116, 3117, 3118, 3119, 3120, 3121, 3122, 3123};

const stTEXTITEM s_aTexts[] = {
    {3001, "IDC_PAGESTARTUP_HEADER", "컨트롤러 기본 동작을 설정할 수 있습니다."},
    {3011, "IDC_STATIC_STARTUP_POWERON", "메인 전원 인가시 컨트롤러 동작 상태를 설정합니다."},
    {3012, "IDC_RADIO_STARTUP_POWERON0", "대기 모드"},
    {3013, "IDC_RADIO_STARTUP_POWERON1", "시작 프리셋 #1"},
    {3014, "IDC_RADIO_STARTUP_POWERON2", "시작 프리셋 #2"},
    {3021, "IDC_STATIC_FRONT_LEDONOFF", "컨트롤러 전면 램프의 표시 상태를 설정합니다."},
    {3022, "IDC_RADIO_FRONT_LEDON", "항상 켜기"},
    {3023, "IDC_RADIO_FRONT_LEDOFF", "시스템 꺼지면 1분 후, 끄기"},
    {3031, "IDC_STATIC_PAD_BEEP", "패드 조작시 비프음 사용 여부를 설정합니다."},
    {3032, "IDC_RADIO_PAD_BEEP0", "음소거"},
    {3033, "IDC_RADIO_PAD_BEEP1", "비프음 사용"},
    {3041, "IDC_STATIC_PAD_AUX", "정전패드 AUX 버튼으로 전환할 모드를 모두 선택합니다."},
    {3042, "IDC_CHECK_PAD_AUX3", "MODE #3"},
    {3043, "IDC_CHECK_PAD_AUX4", "MODE #4"},
    {3044, "IDC_CHECK_PAD_AUX5", "MODE #5"},
    {3051, "IDC_STATIC_AUDIO", "모드별 아날로그 오디오 입력을 선택합니다."},
    {3052, "IDC_STATIC_AUDIO_MODE1", "MODE #1 :"},
    {3053, "IDC_RADIO_AUDIO_MODE0", "해제"},
    {3054, "IDC_RADIO_AUDIO_MODE1", "#1"},
    {3055, "IDC_RADIO_AUDIO_MODE2", "#2"},
    {3056, "IDC_STATIC_AUDIO_MODE2", "MODE #2 :"},
    {3057, "IDC_RADIO_AUDIO_MODE0", "해제"},
    {3058, "IDC_RADIO_AUDIO_MODE1", "#1"},
    {3059, "IDC_RADIO_AUDIO_MODE2", "#2"},
    {3060, "IDC_STATIC_AUDIO_MODE3", "MODE #3 :"},
    {3061, "IDC_RADIO_AUDIO_MODE0", "해제"},
    {3062, "IDC_RADIO_AUDIO_MODE1", "#1"},
    {3063, "IDC_RADIO_AUDIO_MODE2", "#2"},
    {3064, "IDC_STATIC_AUDIO_MODE4", "MODE #4 :"},
    {3065, "IDC_RADIO_AUDIO_MODE0", "해제"},
    {3066, "IDC_RADIO_AUDIO_MODE1", "#1"},
    {3067, "IDC_RADIO_AUDIO_MODE2", "#2"},
    {3068, "IDC_STATIC_AUDIO_MODE5", "MODE #5 :"},
    {3069, "IDC_RADIO_AUDIO_MODE0", "해제"},
    {3070, "IDC_RADIO_AUDIO_MODE1", "#1"},
    {3071, "IDC_RADIO_AUDIO_MODE2", "#2"},
    {3081, "IDC_STATIC_USB", "모드별 연결될 USB를 선택합니다."},
    {3082, "IDC_STATIC_USB_MODE1", "MODE #1 :"},
    {3083, "IDC_RADIO_USB_MODE0", "변경하지 않음"},
    {3084, "IDC_RADIO_USB_MODE1", "PC"},
    {3085, "IDC_RADIO_USB_MODE2", "LAPTOP"},
    {3086, "IDC_RADIO_USB_MODE3", "USB-C"},
    {3087, "IDC_STATIC_USB_MODE2", "MODE #2 :"},
    {3088, "IDC_RADIO_USB_MODE0", "변경하지 않음"},
    {3089, "IDC_RADIO_USB_MODE1", "PC"},
    {3090, "IDC_RADIO_USB_MODE2", "LAPTOP"},
    {3091, "IDC_RADIO_USB_MODE3", "USB-C"},
    {3092, "IDC_STATIC_USB_MODE3", "MODE #3 :"},
    {3093, "IDC_RADIO_USB_MODE0", "변경하지 않음"},
    {3094, "IDC_RADIO_USB_MODE1", "PC"},
    {3095, "IDC_RADIO_USB_MODE2", "LAPTOP"},
    {3096, "IDC_RADIO_USB_MODE3", "USB-C"},
    {3097, "IDC_STATIC_USB_MODE4", "MODE #4 :"},
    {3098, "IDC_RADIO_USB_MODE0", "변경하지 않음"},
    {3099, "IDC_RADIO_USB_MODE1", "PC"},
    {3100, "IDC_RADIO_USB_MODE2", "LAPTOP"},
    {3101, "IDC_RADIO_USB_MODE3", "USB-C"},
    {3102, "IDC_STATIC_USB_MODE5", "MODE #5 :"},
    {3103, "IDC_RADIO_USB_MODE0", "변경하지 않음"},
    {3104, "IDC_RADIO_USB_MODE1", "PC"},
    {3105, "IDC_RADIO_USB_MODE2", "LAPTOP"},
    {3106, "IDC_RADIO_USB_MODE3", "USB-C"},
    {3111, "IDC_STATIC_DCCTRL", "DC 출력(TABLET USB 포트)의 동작 조건을 설정합니다."},
    {3112, "IDC_RADIO_DCCTRL_SEL0", "항상 끄기"},
    {3113, "IDC_RADIO_DCCTRL_SEL1", "항상 켜기"},
    {3114, "IDC_RADIO_DCCTRL_SEL2", "시스템 연동"},
    {3116, "IDC_STATIC_DCCTRL_ONTIME", "[동작 지연]   ON :"},
    {3119, "IDC_STATIC_DCCTRL_ONTIME2", "초"},
    {3120, "IDC_STATIC_DCCTRL_OFFTIME", "OFF :"},
    {3123, "IDC_STATIC_DCCTRL_OFFTIME2", "초"},
    {3131, "IDC_STATIC_AMPCTRL", "컨트롤러에 내장된 앰프의 동작 조건을 설정합니다."},
    {3132, "IDC_STATIC_AMPCTRL_DELAY", "시스템이 켜질 때, 앰프 활성화 지연 시간 :"},
    {3135, "IDC_STATIC_AMPCTRL_DELAY2", "초 (순차전원공급기 사용시 6 ~ 8초 추천)"},
    {3141, "IDC_STATIC_SENSOR", "센서의 동작 조건을 설정합니다."},
    {3142, "IDC_STATIC_SENSOR_TYPE", "센서 타입 :"},
    {3143, "IDC_RADIO_SENSOR_TYPE0", "N.O"},
    {3144, "IDC_RADIO_SENSOR_TYPE1", "N.C"},
    {3145, "IDC_STATIC_SENSOR_TRIGGER", "센서 동작 조건 :"},
    {3146, "IDC_RADIO_SENSOR_TRIGGER0", "일반(LOCK)"},
    {3147, "IDC_RADIO_SENSOR_TRIGGER1", "트리거(PUSH)"},
    {3148, "IDC_STATIC_SENSOR_ACTIVE", "센서 동작/해제시 :"},
    {3149, "IDC_CHECK_SENSOR_EM", "EM(음소거)"},
    {3150, "IDC_CHECK_SENSOR_PD", "PD 접점 연동"},
    {3151, "IDC_CHECK_SENSOR_SYSTEM", "시스템 연동"},
    {3152, "IDC_RADIO_SENSOR_SYSTEM0", "시작 프리셋 #1"},
    {3153, "IDC_RADIO_SENSOR_SYSTEM1", "시작 프리셋 #2"},
};

// A row of widgets, left-aligned.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int nIndent = 16)
{
    auto* pRow = new QHBoxLayout;
    pRow->setContentsMargins(nIndent, 0, 0, 0);
    pRow->setSpacing(12);
    for (QWidget* pWidget : widgets)
        pRow->addWidget(pWidget);
    pRow->addStretch(1);
    return pRow;
}
// A grid of labelled rows of choices, indented under its section title.
QGridLayout* Grid()
{
    auto* pGrid = new QGridLayout;
    pGrid->setContentsMargins(16, 0, 0, 0);
    pGrid->setHorizontalSpacing(12);
    pGrid->setVerticalSpacing(4);
    return pGrid;
}
} // namespace

CTabPageSTARTUP::CTabPageSTARTUP(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 3000, "IDD_PAGESTARTUP", pParent)
{
    SetTextTable(s_aTexts);
}

void CTabPageSTARTUP::Initialise()
{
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
    pPage->addStretch(1);

    auto section = [this](QVBoxLayout* pColumn, int nId)
    {
        if (pColumn->count() > 0)
            pColumn->addSpacing(10);
        pColumn->addWidget(AddLabel(nId, ELabelStyle::SectionLight));
    };

    // Left column: power-on, front lamp, pad beep, AUX modes, audio inputs, sensor.
    section(pLeft, 3011);
    pLeft->addLayout(Row({AddRadio({3012, s_fldPowerOn, 0}), AddRadio({3013, s_fldPowerOn, 1}),
                          AddRadio({3014, s_fldPowerOn, 2})}));
    section(pLeft, 3021);
    pLeft->addLayout(
        Row({AddRadio({3022, s_fldFrontLamp, 0}), AddRadio({3023, s_fldFrontLamp, 1})}));
    section(pLeft, 3031);
    pLeft->addLayout(Row({AddRadio({3032, s_fldBeep, 0}), AddRadio({3033, s_fldBeep, 1})}));
    section(pLeft, 3041);
    pLeft->addLayout(Row({AddCheck({3042, ModeAux(2)}), AddCheck({3043, ModeAux(3)}),
                          AddCheck({3044, ModeAux(4)})}));

    section(pLeft, 3051);
    auto* pAudio = Grid();
    for (int nMode = 0; nMode < s_nModes; ++nMode)
    {
        const int nLabel = AudioLabelId(nMode);
        pAudio->addWidget(AddLabel(nLabel), nMode, 0);
        for (int nValue = 0; nValue < 3; ++nValue)
            pAudio->addWidget(AddRadio({nLabel + 1 + nValue, ModeAudio(nMode), nValue}), nMode,
                              1 + nValue);
    }
    pAudio->setColumnStretch(4, 1);
    pLeft->addLayout(pAudio);

    section(pLeft, 3141);
    auto* pSensor = Grid();
    pSensor->addWidget(AddLabel(3142), 0, 0);
    pSensor->addWidget(AddRadio({3143, s_fldSensorType, 0}), 0, 1);
    pSensor->addWidget(AddRadio({3144, s_fldSensorType, 1}), 0, 2);
    pSensor->addWidget(AddLabel(3145), 1, 0);
    pSensor->addWidget(AddRadio({3146, s_fldSensorTrigger, 0}), 1, 1);
    pSensor->addWidget(AddRadio({3147, s_fldSensorTrigger, 1}), 1, 2);
    pSensor->addWidget(AddLabel(3148), 2, 0, 1, 3);
    pSensor->setColumnStretch(3, 1);
    pLeft->addLayout(pSensor);
    pLeft->addLayout(Row({AddCheck({3149, s_fldSensorEm}), AddCheck({3150, s_fldSensorPd})}, 32));
    pLeft->addLayout(Row({AddCheck({3151, s_fldSensorSystem})}, 32));
    // The preset choice belongs to the system coupling above it.
    pLeft->addLayout(
        Row({AddRadio({3152, s_fldSensorPreset, 0}), AddRadio({3153, s_fldSensorPreset, 1})}, 56));

    // Right column: USB hosts, DC output, amplifier.
    section(pRight, 3081);
    auto* pUsb = Grid();
    for (int nMode = 0; nMode < s_nModes; ++nMode)
    {
        const int nLabel = UsbLabelId(nMode);
        pUsb->addWidget(AddLabel(nLabel), nMode, 0);
        for (int nValue = 0; nValue < 4; ++nValue)
            pUsb->addWidget(AddRadio({nLabel + 1 + nValue, ModeUsb(nMode), nValue}), nMode,
                            1 + nValue);
    }
    pUsb->setColumnStretch(5, 1);
    pRight->addLayout(pUsb);

    section(pRight, 3111);
    pRight->addLayout(Row({AddRadio({3112, s_fldDcMode, 0}), AddRadio({3113, s_fldDcMode, 1}),
                           AddRadio({3114, s_fldDcMode, 2})}));
    pRight->addLayout(Row({AddLabel(3116), AddSpin(s_aSpins[0]), AddLabel(3119), AddLabel(3120),
                           AddSpin(s_aSpins[1]), AddLabel(3123)}));

    section(pRight, 3131);
    pRight->addLayout(Row({AddLabel(3132)}));
    pRight->addLayout(Row({AddSpin(s_aSpins[2]), AddLabel(3135)}));

    for (QVBoxLayout* pColumn : {pLeft, pRight})
        pColumn->addStretch(1);
}

void CTabPageSTARTUP::Refresh()
{
    CFilling filling(this);
    FillBindings();
    if (IsConnected())
    {
        ApplyDcRule();
        ApplySensorRule();
    }
}

void CTabPageSTARTUP::OnControl(int nId, EControlEvent eEvent)
{
    if (eEvent != EControlEvent::Clicked)
        return;
    if (nId >= 3112 && nId <= 3114)
        ApplyDcRule();
    else if (nId == 3151)
        ApplySensorRule();
}

void CTabPageSTARTUP::ApplyDcRule()
{
    const bool bFollows = ReadField(s_fldDcMode) >= 2;
    for (int nId : s_aDcDelayIds)
        if (QWidget* pControl = Control(nId))
            pControl->setEnabled(bFollows);
}

void CTabPageSTARTUP::ApplySensorRule()
{
    const bool bSystem = ReadField(s_fldSensorSystem) == 1;
    for (int nId : {3152, 3153})
        if (QWidget* pControl = Control(nId))
            pControl->setEnabled(bSystem);
}
