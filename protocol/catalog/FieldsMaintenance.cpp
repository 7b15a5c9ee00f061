// Register fields of the maintenance pages: the device code and the serial ports of the
// controller (format and routing).
#include "protocol/catalog/FieldCatalog.h"
#include "protocol/catalog/SerialValues.h"

namespace
{
using namespace SerialValues;

// The controller's ports by number (1..8) as the controller names them; port 7 has no name.
constexpr const char* s_apszPortNames[] = {"485", "PAD", "232", "SYSTEM", "USB", "PROJ", "", "E.CT"};

// Where a port's three settings live: ports 1..5 side by side in block 0x0070, port 6 in the
// projector block.
struct stPORTPLACE
{
    uint16_t wBaud;
    uint16_t wFormat;
    uint16_t wRoute;
};
constexpr stPORTPLACE PortPlace(int nPort)
{
    if (nPort == 6)
        return {0x0714, 0x0715, 0x071B};
    const auto wBase = static_cast<uint16_t>(0x0070 + 3 * (nPort - 1));
    return {wBase, static_cast<uint16_t>(wBase + 1), static_cast<uint16_t>(wBase + 2)};
}
} // namespace

void AddMaintenanceFields(CFieldTable& t)
{
    t.Byte("controller.device_code", 0x0000,
           "Device code of the controller (0x13 takes serial port settings; 0 has no ports)");
    for (int nPort = 1; nPort <= 6; ++nPort)
    {
        const stPORTPLACE place = PortPlace(nPort);
        const char* pszName = s_apszPortNames[nPort - 1];
        t.List(FieldName("ports.port%d.baud", nPort), place.wBaud, 1, 0, 8, s_aBaud,
               FieldName("Baud rate of serial port %d (%s)", nPort, pszName))
            .Unit("bit/s");
        t.List(FieldName("ports.port%d.data_bits", nPort), place.wFormat, 1, 0, 1, s_aDataBits,
               FieldName("Data bits of serial port %d (%s)", nPort, pszName));
        t.List(FieldName("ports.port%d.stop_bits", nPort), place.wFormat, 1, 1, 2, s_aStopBits,
               FieldName("Stop bits of serial port %d (%s)", nPort, pszName));
        t.List(FieldName("ports.port%d.parity", nPort), place.wFormat, 1, 3, 2, s_aParity,
               FieldName("Parity of serial port %d (%s)", nPort, pszName));
        for (int nTo = 1; nTo <= 8; ++nTo)
        {
            const std::string strTo = *s_apszPortNames[nTo - 1] != '\0'
                                          ? FieldName(" (%s)", s_apszPortNames[nTo - 1])
                                          : std::string();
            t.Flag(FieldName("ports.port%d.route.port%d", nPort, nTo), place.wRoute, nTo - 1,
                   FieldName("Data received on serial port %d (%s) is passed on to port %d%s",
                             nPort, pszName, nTo, strTo.c_str()));
        }
    }
}
