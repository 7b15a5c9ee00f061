// Register fields of the projector pages: the two projector settings blocks, their command
// slots and the learned infrared codes.
#include "protocol/catalog/FieldCatalog.h"
#include "protocol/catalog/SerialValues.h"

#include "protocol/ProjectorSlots.h"

namespace
{
using namespace SerialValues;
// Adds the rows of both projector blocks and of the learned infrared codes to the field table. For
// each projector the header rows come first and the command slot rows second; the infrared rows
// follow once, as they belong to no projector. ProjectorSlots supplies the base addresses, the
// slot list and the data size, and the code here adds only offsets within a header or slot.
// Projectors count from 0 in those address calls but from 1 in field names.
constexpr stFIELDVALUE s_aPort1[] = {
    {0, "ir"},
    {2, "rs232"},
};
// Code 2 is rs232 in the table of projector 1 but pj_ctrl here, so the two tables cannot be
// merged.
constexpr stFIELDVALUE s_aPort2[] = {
    {2, "pj_ctrl"},
    {3, "rs232"},
    {4, "rs485"},
    {7, "unused"},
};
constexpr stFIELDVALUE s_aModeInput[] = {
    {0, "none"},
    {1, "input1"},
    {2, "input2"},
    {3, "input3"},
    {4, "input4"},
};
// The name is the code plus one: code 0 means one send, code 3 means four.
constexpr stFIELDVALUE s_aCount[] = {
    {0, "1"},
    {1, "2"},
    {2, "3"},
    {3, "4"},
};
// The name is (code + 1) * 0.5 seconds, so code 3 is 2.0.
constexpr stFIELDVALUE s_aInterval[] = {
    {0, "0.5"}, {1, "1.0"}, {2, "1.5"}, {3, "2.0"}, {4, "2.5"},
    {5, "3.0"}, {6, "3.5"}, {7, "4.0"}, {8, "4.5"}, {9, "5.0"},
};

void AddHeader(CFieldTable& t, int nProjector)
{
    const auto wBase = ProjectorSlots::HeaderAddress(nProjector);
    const int p = nProjector + 1;
    auto at = [wBase](int nOffset) { return static_cast<uint16_t>(wBase + nOffset); };
    t.Text(FieldName("projector%d.name", p), wBase, 20,
           FieldName("Name of projector #%d (UTF-8, at most 19 bytes)", p));
    t.List(FieldName("projector%d.baud", p), at(20), 1, 0, 8, s_aBaud,
           FieldName("Serial speed to projector #%d (bits per second)", p));
    // The byte at offset 21 packs three settings: data bits in bit 0, stop bits in bits 1 and 2,
    // parity in bits 3 and 4.
    t.List(FieldName("projector%d.data_bits", p), at(21), 1, 0, 1, s_aDataBits,
           FieldName("Data bits to projector #%d", p));
    t.List(FieldName("projector%d.stop_bits", p), at(21), 1, 1, 2, s_aStopBits,
           FieldName("Stop bits to projector #%d", p));
    t.List(FieldName("projector%d.parity", p), at(21), 1, 3, 2, s_aParity,
           FieldName("Parity to projector #%d", p));
    if (nProjector == 0)
        t.List("projector1.port", at(22), 1, 0, 3, s_aPort1,
               "How projector #1 is controlled: infrared or RS-232");
    else
        t.List("projector2.port", at(22), 1, 0, 3, s_aPort2,
               "Port of projector #2: RS-232, RS-485, projector control, or unused");
    t.Flag(FieldName("projector%d.char_display", p), at(22), 7,
           FieldName("Show the command texts of projector #%d as characters where possible", p));
    // Stored in tenths of a second: raw 15 reads as 1.5 s, and the limit of 20 is 2.0 s.
    t.Number(FieldName("projector%d.rx_hold", p), at(23), 1, 0, 8,
             FieldName("How long the line to projector #%d is held for replies", p))
        .Range(0, 20)
        .Scale(1, 1, "s");
    // Stored in steps of ten seconds: raw 6 is 60 s, and the limit of 240 is 2400 s.
    t.Number(FieldName("projector%d.power_check_period", p), at(24), 1, 0, 8,
             FieldName("How often the power state of projector #%d is asked", p))
        .Range(0, 240)
        .Scale(10, 0, "s");
    t.Number(FieldName("projector%d.lamp_check_period", p), at(25), 1, 0, 8,
             FieldName("How often the lamp time of projector #%d is asked", p))
        .Range(0, 240)
        .Unit("min");
    t.Number(FieldName("projector%d.tx_wait", p), at(26), 1, 0, 8,
             FieldName("Wait before a command is sent to projector #%d", p))
        .Range(0, 100)
        .Scale(1, 1, "s");
    // Three bits per mode in one 16-bit value; MODE #3 takes bits 6 to 8 and so crosses the byte
    // boundary, which is why the rows are two bytes wide. Inputs 1, 2, 3, 4 and none for modes 1
    // to 5 give 1 + 16 + 192 + 2048 = 2257 (0x08D1).
    for (int nMode = 1; nMode <= 5; ++nMode)
        t.List(FieldName("projector%d.mode%d.input", p, nMode), at(28), 2, 3 * (nMode - 1), 3,
               s_aModeInput, FieldName("Input projector #%d selects in MODE #%d", p, nMode));
}

void AddSlots(CFieldTable& t, int nProjector)
{
    const int p = nProjector + 1;
    for (const ProjectorSlots::stSLOT& slot : ProjectorSlots::Slots())
    {
        const auto wSlot = ProjectorSlots::SlotAddress(nProjector, slot.nSlot);
        // The slot goes out whole: its first byte is named so that the slot's fields span it.
        t.Byte(FieldName("projector%d.%s.reserved", p, slot.pszName), wSlot,
               FieldName("Reserved first byte of the %s slot of projector #%d (0)", slot.pszName, p))
            .Range(0, 0);
        {
            // Count is the high half of this byte and interval the low half: three sends 2.0
            // seconds apart are codes 2 and 3, stored as 0x23.
            t.List(FieldName("projector%d.%s.count", p, slot.pszName), uint16_t(wSlot + 1), 1, 4,
                   4, s_aCount, FieldName("Times projector #%d is sent %s", p, slot.pszName));
            t.List(FieldName("projector%d.%s.interval", p, slot.pszName), uint16_t(wSlot + 1), 1,
                   0, 4, s_aInterval,
                   FieldName("Seconds between the sends of %s to projector #%d", slot.pszName, p));
        }
        t.Number(FieldName("projector%d.%s.length", p, slot.pszName), uint16_t(wSlot + 2), 1, 0,
                 8, FieldName("Bytes in the %s command of projector #%d", slot.pszName, p))
            .Range(0, int32_t(ProjectorSlots::s_nDataBytes));
        // Covers the slot's full data capacity whatever the length row says, so the data bytes
        // past the length are read and written as well.
        t.Bytes(FieldName("projector%d.%s.data", p, slot.pszName), uint16_t(wSlot + 3),
                int(ProjectorSlots::s_nDataBytes),
                FieldName("Bytes of the %s command of projector #%d", slot.pszName, p));
    }
}

void AddIrCodes(CFieldTable& t)
{
    // Functions count from 1 and outputs from 0 in the address call; only the output is shifted by
    // one for the name. This gives 8 * 4 = 32 rows of 128 bytes.
    for (int nFunction = 1; nFunction <= 8; ++nFunction)
        for (int nOutput = 0; nOutput < 4; ++nOutput)
            t.Bytes(FieldName("ir.%s.out%d.code", ProjectorSlots::IrFunctionName(nFunction),
                              nOutput + 1),
                    ProjectorSlots::IrCodeAddress(nFunction, nOutput), 128,
                    FieldName("Infrared code learned for %s on output IR %d",
                              ProjectorSlots::IrFunctionName(nFunction), nOutput + 1));
}
} // namespace

void AddProjectorFields(CFieldTable& table)
{
    for (int nProjector = 0; nProjector < 2; ++nProjector)
    {
        AddHeader(table, nProjector);
        AddSlots(table, nProjector);
    }
    AddIrCodes(table);
}
