// Register fields of the system pages: start-up behaviour, HDMI matrix, screen motors (and, as
// they are built, PC control and the controller network).
#include "protocol/catalog/FieldCatalog.h"

namespace
{
// Adds the rows for start-up behaviour, the HDMI matrix and the screen motors to the field table,
// then hands the same table on for PC control and the controller network. Each builder turns fixed
// addresses, or a base plus a stride times the mode, output or motor number, into named rows.
// Registers are often shared by several rows at different bits, so a new row has to be checked
// against its neighbours. List rows refer to the value tables by span, which is why those are
// constants with static lifetime.
constexpr stFIELDVALUE s_aPowerOn[] = {
    {0, "standby"},
    {1, "preset1"},
    {2, "preset2"},
};
constexpr stFIELDVALUE s_aFrontLamp[] = {
    {0, "always_on"},
    {1, "off_after_1min"},
};
constexpr stFIELDVALUE s_aBeep[] = {
    {0, "muted"},
    {1, "beep"},
};
constexpr stFIELDVALUE s_aSensorType[] = {
    {0, "normally_open"},
    {1, "normally_closed"},
};
constexpr stFIELDVALUE s_aSensorTrigger[] = {
    {0, "lock"},
    {1, "push"},
};
constexpr stFIELDVALUE s_aPreset[] = {
    {0, "preset1"},
    {1, "preset2"},
};
constexpr stFIELDVALUE s_aUsbHost[] = {
    {0, "no_change"},
    {1, "pc"},
    {2, "laptop"},
    {3, "usb_c"},
};
// The two-bit rows using this table could also hold 3, but the range of a list spans its codes and
// so ends at 2.
constexpr stFIELDVALUE s_aAudioInput[] = {
    {0, "none"},
    {1, "input1"},
    {2, "input2"},
};
constexpr stFIELDVALUE s_aDcMode[] = {
    {0, "always_off"},
    {1, "always_on"},
    {2, "follow_system"},
};

void AddStartup(CFieldTable& t)
{
    t.List("startup.pad_beep", 0x0001, 1, 0, 1, s_aBeep, "Wall pad beeps when touched");
    t.List("startup.power_on", 0x0001, 1, 1, 2, s_aPowerOn,
           "What the controller does when mains power is applied");
    t.List("startup.front_lamp", 0x0001, 1, 3, 1, s_aFrontLamp, "Front lamp behaviour");
    t.List("startup.sensor.type", 0x0002, 1, 0, 1, s_aSensorType, "Room sensor contact type");
    t.List("startup.sensor.trigger", 0x0002, 1, 1, 1, s_aSensorTrigger,
           "Room sensor condition: held (lock) or pulse (push)");
    t.Flag("startup.sensor.pd", 0x0002, 2, "Sensor switches the PD contact");
    t.Flag("startup.sensor.system", 0x0002, 3, "Sensor starts or stops the system");
    t.List("startup.sensor.preset", 0x0002, 1, 4, 1, s_aPreset,
           "Start preset the sensor starts the system with");
    t.Flag("startup.sensor.em", 0x0002, 5, "Sensor mutes the audio (EM)");
    // No range is given, so the five bits set it: 0 to 31 seconds.
    t.Number("startup.amp_delay", 0x0003, 1, 0, 5,
             "Seconds the built-in amplifier waits after the system switches on")
        .Unit("s");
    for (int nMode = 1; nMode <= 5; ++nMode)
    {
        // One register per mode, 0x0008 to 0x000C: USB host in bits 0 and 1, audio input in bits 2
        // and 3, AUX in bit 4. Laptop with input1 is 2 + 1 * 4 = 6.
        const auto wReg = static_cast<uint16_t>(0x0008 + nMode - 1);
        t.List(FieldName("startup.mode%d.usb", nMode), wReg, 1, 0, 2, s_aUsbHost,
               FieldName("USB host MODE #%d connects", nMode));
        t.List(FieldName("startup.mode%d.audio", nMode), wReg, 1, 2, 2, s_aAudioInput,
               FieldName("Analog audio input of MODE #%d", nMode));
        // Modes 1 and 2 get no AUX row, so a lookup of startup.mode1.aux finds nothing.
        if (nMode >= 3)
            t.Flag(FieldName("startup.mode%d.aux", nMode), wReg, 4,
                   FieldName("Wall pad AUX button switches to MODE #%d", nMode));
    }
    // The three DC rows share one 16-bit value because the off delay, bits 6 to 10, runs over the
    // byte boundary. Follow_system with delays of 3 and 20 is 2 + 3 * 8 + 20 * 64 = 1306 (0x051A),
    // stored as 0x1A then 0x05.
    t.List("startup.dc.mode", 0x000E, 2, 0, 3, s_aDcMode, "DC (tablet USB) output");
    t.Number("startup.dc.on_delay", 0x000E, 2, 3, 3, "DC output switch-on delay").Unit("s");
    t.Number("startup.dc.off_delay", 0x000E, 2, 6, 5, "DC output switch-off delay")
        .Range(0, 30)
        .Unit("s");
}

// Codes start at 1, so a register holding 0 has no name here and lies below the range.
constexpr stFIELDVALUE s_aResolution[] = {
    {1, "3840_60hz"},
    {2, "3840_30hz"},
    {3, "1080p"},
    {4, "720p"},
    {5, "1280x1024"},
    {6, "1024x768"},
};
constexpr stFIELDVALUE s_aOutputAudio[] = {
    {0, "mute"},
    {1, "selected"},
    {2, "full"},
};
// The codes jump from 5 to 15. The range spans 1 to 15, so the numbers between pass a range check
// although they have no name.
constexpr stFIELDVALUE s_aVideoSource[] = {
    {1, "hdmi_in1"},
    {2, "hdmi_in2"},
    {3, "hdmi_in3"},
    {4, "hdmi_in4"},
    {5, "usb_c_in"},
    {15, "no_change"},
};
constexpr stFIELDVALUE s_aSpeakerSource[] = {
    {0, "mute"},
    {1, "hdmi_in1"},
    {2, "hdmi_in2"},
    {3, "hdmi_in3"},
    {4, "hdmi_in4"},
    {5, "usb_c_in"},
    {6, "out1_source"},
};
constexpr stFIELDVALUE s_aMultiview[] = {
    {0, "disabled"},
    {1, "pip"},
    {2, "split2"},
    {3, "split4"},
};
constexpr stFIELDVALUE s_aSplitRatio[] = {
    {0, "screen_16_9"},
    {1, "crop_left_right"},
};

void AddHdmi(CFieldTable& t)
{
    // The three groups lie end to end: EDID at 0x0400 to 0x0404, resolution at 0x0405 to 0x0408
    // and audio at 0x0409 to 0x040C, right before the mode entries.
    for (int nInput = 1; nInput <= 5; ++nInput)
        t.List(FieldName("hdmi.input%d.edid", nInput), static_cast<uint16_t>(0x0400 + nInput - 1),
               1, 0, 8, s_aResolution,
               nInput == 5 ? std::string("EDID offered on the USB-C input")
                           : FieldName("EDID offered on HDMI input #%d", nInput));
    for (int nOut = 1; nOut <= 4; ++nOut)
        t.List(FieldName("hdmi.out%d.resolution", nOut), static_cast<uint16_t>(0x0405 + nOut - 1),
               1, 0, 8, s_aResolution, FieldName("Resolution of HDMI output #%d", nOut));
    for (int nOut = 1; nOut <= 4; ++nOut)
        t.List(FieldName("hdmi.out%d.audio", nOut), static_cast<uint16_t>(0x0409 + nOut - 1), 1,
               0, 8, s_aOutputAudio, FieldName("Audio embedded in HDMI output #%d", nOut));
    for (int nMode = 1; nMode <= 5; ++nMode)
    {
        // Five registers per mode: one source byte for each of the four outputs, then a byte
        // shared by speaker and multiview. Output 2 in MODE #3 is at 0x040D + 10 + 1 = 0x0418.
        const auto wEntry = static_cast<uint16_t>(0x040D + 5 * (nMode - 1));
        for (int nOut = 1; nOut <= 4; ++nOut)
            t.List(FieldName("hdmi.mode%d.out%d.source", nMode, nOut),
                   static_cast<uint16_t>(wEntry + nOut - 1), 1, 0, 8, s_aVideoSource,
                   FieldName("Source of output #%d in MODE #%d", nOut, nMode));
        t.List(FieldName("hdmi.mode%d.speaker", nMode), static_cast<uint16_t>(wEntry + 4), 1, 0,
               4, s_aSpeakerSource, FieldName("Source played on the speakers in MODE #%d", nMode));
        // Takes the high half of the byte whose low half is the speaker source: pip with
        // out1_source is 0x16.
        t.List(FieldName("hdmi.mode%d.multiview", nMode), static_cast<uint16_t>(wEntry + 4), 1, 4,
               4, s_aMultiview, FieldName("Multiview layout of MODE #%d", nMode));
    }
    // Prefix, size and position fill 0x045D to 0x0462 without a gap, so the pattern hdmi.pip gives
    // one unbroken span.
    t.Bytes("hdmi.pip.prefix", 0x045D, 3, "Bytes sent as C0 before the PIP values");
    t.Byte("hdmi.pip.size", 0x0460, "PIP window size").Range(0, 4);
    t.Byte("hdmi.pip.x", 0x0461, "PIP window horizontal position").Range(0, 100).Unit("%");
    t.Byte("hdmi.pip.y", 0x0462, "PIP window vertical position").Range(0, 100).Unit("%");
    t.Bytes("hdmi.split.prefix", 0x0463, 3, "Bytes sent as C0 before the 2-split ratio");
    t.List("hdmi.split.ratio", 0x0466, 1, 0, 8, s_aSplitRatio, "2-split screen ratio");
    t.List("hdmi.split.ratio_copy", 0x0467, 1, 0, 8, s_aSplitRatio,
           "Sent with the same value as the 2-split ratio");
    t.Byte("hdmi.split.tail", 0x0468, "Sent as 0 with the 2-split ratio");
    // Speed is the low half of 0x046F and the recommended lowest speed the high half; 0x35 means
    // speed 5 with a lowest of 3.
    t.Number("hdmi.fan.speed", 0x046F, 1, 0, 4, "Fan speed").Range(3, 9);
    t.Number("hdmi.fan.lowest", 0x046F, 1, 4, 4,
             "Lowest fan speed the controller recommends (read only)");
}

constexpr stFIELDVALUE s_aProjector[] = {
    {0, "projector1"},
    {1, "projector2"},
};

void AddMotors(CFieldTable& t)
{
    // Bit n of the interlock byte: motor, projector and direction.
    struct stINTERLOCK
    {
        int nBit;
        int nMotor;
        int nProjector;
        bool bDown;
    };
    // The bit number is 4 * (projector - 1) + 2 * (motor - 1), plus 1 for up. Motor 2 going up
    // with projector 1 is 0 + 2 + 1 = 3.
    static constexpr stINTERLOCK s_aInterlocks[] = {
        {0, 1, 1, true},  {1, 1, 1, false}, {2, 2, 1, true},  {3, 2, 1, false},
        {4, 1, 2, true},  {5, 1, 2, false}, {6, 2, 2, true},  {7, 2, 2, false},
    };
    // Direction also picks the projector event in the description: lowering goes with switching
    // on, raising with switching off.
    for (const stINTERLOCK& lock : s_aInterlocks)
        t.Flag(FieldName("motor%d.%s.projector%d", lock.nMotor, lock.bDown ? "down" : "up",
                         lock.nProjector),
               0x0040, lock.nBit,
               FieldName("Motor #%d %s when projector #%d switches %s", lock.nMotor,
                         lock.bDown ? "lowers" : "raises", lock.nProjector,
                         lock.bDown ? "on" : "off"));
    for (int nMotor = 1; nMotor <= 2; ++nMotor)
    {
        // Four registers per motor in the order up delay, up time, down delay, down time: 0x0041
        // to 0x0044 for motor 1 and 0x0045 to 0x0048 for motor 2.
        const auto wBase = static_cast<uint16_t>(0x0041 + 4 * (nMotor - 1));
        t.Byte(FieldName("motor%d.up.delay", nMotor), wBase,
               FieldName("Seconds after a projector switches off before motor #%d raises", nMotor))
            .Range(0, 240)
            .Unit("s");
        t.Byte(FieldName("motor%d.up.time", nMotor), static_cast<uint16_t>(wBase + 1),
               FieldName("Seconds motor #%d raises", nMotor))
            .Range(0, 240)
            .Unit("s");
        t.Byte(FieldName("motor%d.down.delay", nMotor), static_cast<uint16_t>(wBase + 2),
               FieldName("Seconds after a projector switches on before motor #%d lowers", nMotor))
            .Range(0, 240)
            .Unit("s");
        t.Byte(FieldName("motor%d.down.time", nMotor), static_cast<uint16_t>(wBase + 3),
               FieldName("Seconds motor #%d lowers", nMotor))
            .Range(0, 240)
            .Unit("s");
    }
}
} // namespace

void AddSystemFields(CFieldTable& table)
{
    // The order of these calls is the order of the rows in the catalogue.
    AddStartup(table);
    AddHdmi(table);
    AddMotors(table);
    AddPcNetworkFields(table);
}
