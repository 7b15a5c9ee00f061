// Register fields of the start modes and PC control page and of the controller network page.
#include "protocol/catalog/FieldCatalog.h"

namespace
{
// Codes for the 3-bit mode field of the start presets; 6 and 7 would fit the field too but have no
// name here.
constexpr stFIELDVALUE s_aStartMode[] = {
    {0, "last_used"}, {1, "mode1"}, {2, "mode2"}, {3, "mode3"}, {4, "mode4"}, {5, "mode5"},
};

// Power target bits, the same in the stop byte and both start presets.
struct stTARGET
{
    // Bit number within a register. The targets use bits 0 to 3 and the mode of a start preset
    // begins at bit 4, so a fifth target would collide with it.
    int nBit;
    // Becomes part of the field names: "pd" gives start.off.pd, start.preset1.on.pd and
    // start.preset2.on.pd, so a change here renames all three.
    const char* pszName;
    const char* pszText;
};
constexpr stTARGET s_aTargets[] = {
    {0, "pc", "the PC"},
    {1, "pd", "the PD contact"},
    {2, "projector1", "projector #1"},
    {3, "projector2", "projector #2"},
};

void AddStartModes(CFieldTable& t)
{
    for (const stTARGET& target : s_aTargets)
        t.Flag(FieldName("start.off.%s", target.pszName), 0x0005, target.nBit,
               FieldName("System stop switches %s off", target.pszText));
    for (int nPreset = 1; nPreset <= 2; ++nPreset)
    {
        // The presets lie in consecutive registers: 0x0006 for preset 1 and 0x0007 for preset 2.
        const auto wReg = static_cast<uint16_t>(0x0006 + nPreset - 1);
        for (const stTARGET& target : s_aTargets)
            t.Flag(FieldName("start.preset%d.on.%s", nPreset, target.pszName), wReg, target.nBit,
                   FieldName("Start preset #%d switches %s on", nPreset, target.pszText));
        // Shares the register with the four target flags: mode3 with the PC and projector #1 on is
        // 0x30 + 0x01 + 0x04 = 0x35.
        t.List(FieldName("start.preset%d.mode", nPreset), wReg, 1, 4, 3, s_aStartMode,
               FieldName("Mode start preset #%d starts in (0 = the mode last used)", nPreset));
    }
}

void AddPcControl(CFieldTable& t)
{
    t.Number("pc.card.press_time", 0x0050, 2, 0, 16,
             "How long the PC power card holds the PC's power button")
        .Range(500, 2000)
        .Scale(1, 3, "s");
    // Six bytes fill 0x0052 to 0x0057, which is why the two-byte port follows at 0x0058 and the
    // wait at 0x005A.
    t.Bytes("pc.wol.mac", 0x0052, 6, "Hardware address of the PC adapter the controller wakes");
    t.Number("pc.wol.port", 0x0058, 2, 0, 16, "UDP port of the wake-on-LAN packet").Range(1, 65535);
    t.Byte("pc.off_wait", 0x005A, "Seconds the agent counts down before it powers the PC off")
        .Range(0, 60)
        .Unit("s");
    // The card and wake-on-LAN are separate bits of one register; nothing in this table keeps both
    // from being set.
    t.Flag("pc.card.enable", 0x005B, 0, "The PC is switched by the power control card");
    t.Flag("pc.wol.enable", 0x005B, 1, "The PC is woken by wake-on-LAN and powered off by the agent");
}

void AddNetwork(CFieldTable& t)
{
    t.Bytes("network.mac", 0x0020, 6, "Controller hardware address");
    // A second view of the registers of network.mac, one field per byte: byte 1 is 0x0020 and byte
    // 6 is 0x0025. Both views must move together if the address moves.
    for (int nByte = 1; nByte <= 6; ++nByte)
        t.Bytes(FieldName("network.mac.byte%d", nByte), static_cast<uint16_t>(0x0020 + nByte - 1),
                1, FieldName("Byte %d of the controller hardware address", nByte));
    t.Flag("network.dhcp", 0x0026, 0, "Obtain the IP address automatically (DHCP)");
    t.Flag("network.auto_dns", 0x0026, 1, "Obtain the DNS servers automatically");
    // Each address takes four registers, so the five run without a gap from 0x0027 to 0x003A and
    // the port follows at 0x003B.
    t.Ip("network.ip", 0x0027, "Static IP address");
    t.Ip("network.gateway", 0x002B, "Static default gateway");
    t.Ip("network.subnet", 0x002F, "Static subnet mask");
    t.Ip("network.dns1", 0x0033, "Primary DNS server");
    t.Ip("network.dns2", 0x0037, "Secondary DNS server");
    t.Number("network.mgmt_port", 0x003B, 2, 0, 16, "Remote management port").Range(1, 65535);

    t.Flag("tcpman.enable", 0x0202, 0, "Connect to the TCP-server monitoring program");
    t.Number("tcpman.local_port", 0x0203, 2, 0, 16, "Controller port of the TCP manager link");
    t.Number("tcpman.server_port", 0x0205, 2, 0, 16, "Port of the TCP monitoring server")
        .Range(1, 65535);
    // The length fixes where the next block begins: 0x0207 + 60 = 0x0243, the webman.enable
    // register.
    t.Text("tcpman.server", 0x0207, 60, "Address of the TCP monitoring server (59 bytes at most)");

    t.Flag("webman.enable", 0x0243, 0, "Report to the web monitoring program");
    t.Number("webman.local_port", 0x0244, 2, 0, 16, "Controller port of the web manager link");
    // Has no Range, unlike tcpman.server_port, whose lower limit of 1 would rule out a zero port.
    t.Number("webman.server_port", 0x0246, 2, 0, 16, "Port of the web monitoring server (80 when none)");
    t.Text("webman.server", 0x0248, 60, "Host of the web monitoring server (59 bytes at most)");
    // 0x0284 + 64 = 0x02C4, so a longer path would run into webman.index.
    t.Text("webman.path", 0x0284, 64, "Path of the web monitoring page (63 bytes at most)");
    t.Text("webman.index", 0x02C4, 32, "Unique index of this controller (31 bytes at most)");
}
} // namespace

void AddPcNetworkFields(CFieldTable& table)
{
    AddStartModes(table);
    AddPcControl(table);
    AddNetwork(table);
}
