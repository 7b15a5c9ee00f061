// Register fields of the touch LCD page and the clock schedules.
#include "protocol/catalog/FieldCatalog.h"

namespace
{
// Adds the rows for the panel settings and the six clock schedule entries to the field table. Two
// local builders run in turn, the first with fixed rows and the second in a loop that packs five
// rows into the same two registers per entry. Many rows share a register and differ only in their
// bits, so address, shift and width have to be read together. The value tables stand at namespace
// scope because a list row keeps a span over its table, not a copy.
constexpr stFIELDVALUE s_aLcdStart[] = {
    {0, "start_at_once"},
    {1, "mode_select"},
};
constexpr stFIELDVALUE s_aOffOn[] = {
    {0, "off"},
    {1, "on"},
};
constexpr stFIELDVALUE s_aAction[] = {
    {0, "none"},
    {1, "preset1"},
    {2, "preset2"},
    {3, "shutdown"},
};

void AddPanel(CFieldTable& t)
{
    // Bit 0 of 0x000D is the switch and bits 1 to 7 are the minutes, so 30 minutes with the switch
    // on is 30 * 2 + 1 = 61 (0x3D).
    t.Flag("lcd.inputloss.enable", 0x000D, 0, "Shut the system down when no input signal is present");
    t.Number("lcd.inputloss.minutes", 0x000D, 1, 1, 7,
             "Minutes without an input signal before the system shuts down")
        .Range(1, 120)
        .Unit("min");
    t.List("lcd.start.mode", 0x0060, 1, 1, 1, s_aLcdStart,
           "On start the panel shows the mode selection (or starts the controller at once)");
    t.Flag("lcd.password.protect", 0x0060, 2, "The mode selection asks for the panel password");
    t.Flag("lcd.screen_off.enable", 0x0060, 3,
           "The screen turns off when no lecture mode is chosen in time");
    t.Flag("lcd.saver.enable", 0x0060, 4, "Screen saver enabled");
    t.Flag("lcd.close.auto", 0x0060, 6,
           "The system shuts down when the shutdown confirmation is not answered in time");
    t.Flag("lcd.saver.password", 0x0060, 7, "Leaving the screen saver asks for the panel password");
    t.Bytes("lcd.password", 0x0061, 4, "Panel password: four character codes, unused positions 0");
    t.Number("lcd.start.press_time", 0x0065, 2, 0, 16,
             "Seconds the dark screen must be pressed to start (0 = at once)")
        .Range(0, 5)
        .Unit("s");
    t.Number("lcd.screen_off.timeout", 0x0067, 2, 0, 16,
             "Seconds without a lecture mode before the touch screen turns off")
        .Range(10, 600)
        .Unit("s");
    t.Number("lcd.saver.delay", 0x0069, 2, 0, 16,
             "Minutes without touch before the screen saver starts")
        .Range(3, 600)
        .Unit("min");
    t.Number("lcd.close.delay", 0x006D, 2, 0, 16,
             "Seconds the shutdown confirmation waits before the system shuts down")
        .Range(10, 600)
        .Unit("s");
    t.Flag("lcd.logo_clock", 0x006F, 0, "Show the clock in the panel's logo area");
}

void AddSchedules(CFieldTable& t)
{
    for (int nEntry = 1; nEntry <= 6; ++nEntry)
    {
        const auto wReg = static_cast<uint16_t>(0x0080 + 2 * (nEntry - 1));
        // An erased entry reads as hour 31, minute 63; it stays as it is until written.
        t.Number(FieldName("schedule%d.minute", nEntry), wReg, 2, 0, 6,
                 FieldName("Minute of schedule entry #%d", nEntry))
            .Range(0, 59);
        t.Number(FieldName("schedule%d.hour", nEntry), wReg, 2, 6, 5,
                 FieldName("Hour of schedule entry #%d", nEntry))
            .Range(0, 23);
        // Three bits hold codes 0 to 7 but only 0 to 3 have names; the wider range lets the
        // unnamed codes be stored too.
        t.List(FieldName("schedule%d.action", nEntry), wReg, 2, 11, 3, s_aAction,
               FieldName("What schedule entry #%d does", nEntry))
            .Range(0, 7);
        t.List(FieldName("schedule%d.extended", nEntry), wReg, 2, 14, 1, s_aOffOn,
               FieldName("Schedule entry #%d uses the extended protocol", nEntry));
        // Overlaps the four rows above, so writing it replaces them all, bit 15 included. 07:30
        // with preset1 and extended off is 30 + 7 * 64 + 1 * 2048 = 2526 (0x09DE).
        t.Number(FieldName("schedule%d.word", nEntry), wReg, 2, 0, 16,
                 FieldName("Schedule entry #%d as the controller stores it", nEntry));
    }
}
} // namespace

void AddLcdFields(CFieldTable& table)
{
    AddPanel(table);
    AddSchedules(table);
}
