// Register fields of the external protocol pages: the 32 rows and their triggers.
#include "protocol/ExtProtocol.h"
#include "protocol/catalog/FieldCatalog.h"
#include "protocol/catalog/SerialValues.h"

namespace
{
// Adds eight rows for each external protocol row to the field table: port, baud rate, three format
// fields, length and data from the row's own block, and the trigger from a separate table with one
// byte per row. The value names for ports, triggers and baud rates are built at run time from the
// ExtProtocol lists, each with an extra entry for the unset code. They sit in one static object
// that must outlive the catalogue, because list rows keep spans and name pointers into it.
std::vector<stFIELDVALUE> ValuesOf(std::span<const ExtProtocol::stCODE> codes, bool bUnset,
                                   const char* pszUnset)
{
    std::vector<stFIELDVALUE> v;
    for (const ExtProtocol::stCODE& code : codes)
        v.push_back({code.nCode, code.pszName});
    if (bUnset)
        v.push_back({ExtProtocol::s_byUnset, pszUnset});
    return v;
}

struct stVALUES
{
    std::vector<stFIELDVALUE> vPorts = ValuesOf(ExtProtocol::Ports(), true, "none");
    std::vector<stFIELDVALUE> vTriggers = ValuesOf(ExtProtocol::Triggers(), true, "none");
    std::vector<std::string> vBaudNames;
    std::vector<stFIELDVALUE> vBauds;

    stVALUES()
    {
        for (int32_t nBaud : ExtProtocol::BaudRates())
            vBaudNames.push_back(std::to_string(nBaud));
        // The names must be complete before this loop takes their pointers: a push_back that grows
        // vBaudNames moves the strings and would leave earlier c_str() pointers dangling. The code
        // of a rate is its index in BaudRates().
        for (size_t i = 0; i < vBaudNames.size(); ++i)
            vBauds.push_back({int32_t(i), vBaudNames[i].c_str()});
        vBauds.push_back({ExtProtocol::s_byUnset, "unset"});
    }
};

const stVALUES& Values()
{
    // Built once, on the first call. It is handed out by reference because vBauds in a copy would
    // still point into the strings of the original.
    static const stVALUES s_values;
    return s_values;
}

using namespace SerialValues;
} // namespace

void AddProtocolFields(CFieldTable& table)
{
    const stVALUES& values = Values();
    for (int nRow = 1; nRow <= ExtProtocol::s_nRows; ++nRow)
    {
        const auto wRow =
            static_cast<uint16_t>(ExtProtocol::s_wRowBase + ExtProtocol::s_nRowBytes * (nRow - 1));
        table.List(FieldName("protocol.row%d.port", nRow), wRow, 1, 0, 8, values.vPorts,
                   FieldName("Output port of external protocol row %d (none = not set)", nRow));
        table.List(FieldName("protocol.row%d.baud", nRow), uint16_t(wRow + 1), 1, 0, 8,
                   values.vBauds,
                   FieldName("Baud rate of row %d; above 13 the serial settings are not set", nRow));
        table.List(FieldName("protocol.row%d.data_bits", nRow), uint16_t(wRow + 2), 1, 0, 1,
                   s_aDataBits, FieldName("Data bits of row %d", nRow));
        table.List(FieldName("protocol.row%d.stop_bits", nRow), uint16_t(wRow + 2), 1, 1, 2,
                   s_aStopBits, FieldName("Stop bits of row %d", nRow));
        table.List(FieldName("protocol.row%d.parity", nRow), uint16_t(wRow + 2), 1, 3, 2,
                   s_aParity, FieldName("Parity of row %d", nRow));
        table.Byte(FieldName("protocol.row%d.length", nRow), uint16_t(wRow + 3),
                   FieldName("Number of data bytes row %d sends", nRow))
            .Range(0, int32_t(ExtProtocol::s_nDataBytes));
        table.Bytes(FieldName("protocol.row%d.data", nRow), uint16_t(wRow + 4),
                    int(ExtProtocol::s_nDataBytes),
                    FieldName("Bytes row %d sends, 0xFF after its length", nRow));
        // Row 1 has its trigger at s_wTriggerBase itself and row 3 two registers further on, apart
        // from the row's block.
        table.List(FieldName("protocol.row%d.trigger", nRow),
                   uint16_t(ExtProtocol::s_wTriggerBase + nRow - 1), 1, 0, 8, values.vTriggers,
                   FieldName("Controller event that sends row %d", nRow));
    }
}
