-- Wireshark dissector for the KORDEX controller protocol (FA 13 ... FB) and the LUMOR agent
-- protocol (FC ... FD). The tables below are generated at build time from the programs' own
-- command table and field catalogue; do not edit them here.
--
-- UDP: recognised on port 65535 and, on any port, by its first bytes.
-- Serial captures: link type USER0, one byte of direction (0 = to the controller, 1 = from
-- the controller) before the bytes.

-- Generated tables.
COMMANDS = {
    [10] = {"read block", 11, 0},
    [11] = {"write block", 11, 7},
    [14] = {"firmware data", 11, 7},
    [15] = {"firmware end", 9, 0},
    [64] = {"system", 6, 0},
    [66] = {"status request", 5, 0},
    [69] = {"identity request", 5, 0},
    [76] = {"clock request", 5, 0},
    [77] = {"set clock", 12, 0},
    [80] = {"connect", 6, 0},
    [81] = {"system power", 7, 0},
    [82] = {"screen motor", 7, 0},
    [85] = {"projector command", 7, 0},
    [86] = {"mode select", 7, 0},
    [87] = {"audio level", 8, 0},
    [95] = {"saver preview", 6, 0},
    [96] = {"ir learning", 7, 0},
    [97] = {"external protocol test", 6, 0},
    [106] = {"hdmi route", 7, 0},
    [128] = {"system answer", 6, 0},
    [129] = {"status report", 21, 0},
    [130] = {"status answer", 54, 0},
    [131] = {"audio status report", 13, 0},
    [132] = {"status byte report", 6, 0},
    [133] = {"identity answer", 53, 0},
    [138] = {"read block answer", 11, 7},
    [139] = {"write block answer", 6, 0},
    [140] = {"clock answer", 12, 0},
    [141] = {"set clock answer", 12, 0},
    [142] = {"firmware data answer", 11, 0},
    [143] = {"firmware end answer", 6, 0},
    [144] = {"connect answer", 6, 0},
    [145] = {"system power answer", 7, 0},
    [146] = {"screen motor answer", 7, 0},
    [149] = {"projector command answer", 7, 0},
    [150] = {"mode select answer", 7, 0},
    [151] = {"audio level answer", 8, 0},
    [152] = {"notice 98", 6, 0},
    [154] = {"notice 9A", 7, 0},
    [155] = {"notice 9B", 7, 0},
    [158] = {"notice 9E", 10, 0},
    [159] = {"saver preview answer", 6, 0},
    [160] = {"ir notice", 7, 0},
    [161] = {"external protocol test answer", 5, 0},
    [162] = {"notice A2", 5, 0},
    [163] = {"notice A3", 5, 0},
    [168] = {"notice A8", 5, 0},
    [169] = {"notice A9", 5, 0},
    [170] = {"hdmi route answer", 5, 0},
    [174] = {"notice AE", 5, 0},
    [175] = {"notice AF", 5, 0},
    [176] = {"port data", 9, 5},
}
AGENT = {
    [16] = {"agent search", 4, 0},
    [80] = {"agent search reply", 18, 0},
    [17] = {"agent poll", 10, 0},
    [81] = {"agent poll reply", 5, 0},
    [18] = {"agent shutdown notice", 5, 0},
}
SYSTEM = {
    [0] = "keep-alive",
    [1] = "apply",
    [2] = "factory shipment",
    [3] = "factory reset",
    [4] = "clear user factory data",
    [5] = "save user factory data",
    [19] = "hdmi chip reset",
}
FIELDS = {
    {0, 1, "controller.device_code", "number", 0, 8, false, 1, 0, "", 0},
    {1, 1, "startup.pad_beep", "list", 0, 1, false, 1, 0, "", 1},
    {1, 1, "startup.power_on", "list", 1, 2, false, 1, 0, "", 2},
    {1, 1, "startup.front_lamp", "list", 3, 1, false, 1, 0, "", 3},
    {2, 1, "startup.sensor.type", "list", 0, 1, false, 1, 0, "", 4},
    {2, 1, "startup.sensor.trigger", "list", 1, 1, false, 1, 0, "", 5},
    {2, 1, "startup.sensor.pd", "list", 2, 1, false, 1, 0, "", 6},
    {2, 1, "startup.sensor.system", "list", 3, 1, false, 1, 0, "", 6},
    {2, 1, "startup.sensor.preset", "list", 4, 1, false, 1, 0, "", 7},
    {2, 1, "startup.sensor.em", "list", 5, 1, false, 1, 0, "", 6},
    {3, 1, "startup.amp_delay", "number", 0, 5, false, 1, 0, "s", 0},
    {4, 1, "sound.mic1.phantom", "list", 0, 1, false, 1, 0, "", 6},
    {4, 1, "sound.mic.eq_type", "list", 1, 1, false, 1, 0, "", 8},
    {4, 1, "sound.mic.compressor", "list", 2, 1, false, 1, 0, "", 6},
    {5, 1, "start.off.pc", "list", 0, 1, false, 1, 0, "", 6},
    {5, 1, "start.off.pd", "list", 1, 1, false, 1, 0, "", 6},
    {5, 1, "start.off.projector1", "list", 2, 1, false, 1, 0, "", 6},
    {5, 1, "start.off.projector2", "list", 3, 1, false, 1, 0, "", 6},
    {6, 1, "start.preset1.on.pc", "list", 0, 1, false, 1, 0, "", 6},
    {6, 1, "start.preset1.on.pd", "list", 1, 1, false, 1, 0, "", 6},
    {6, 1, "start.preset1.on.projector1", "list", 2, 1, false, 1, 0, "", 6},
    {6, 1, "start.preset1.on.projector2", "list", 3, 1, false, 1, 0, "", 6},
    {6, 1, "start.preset1.mode", "list", 4, 3, false, 1, 0, "", 9},
    {7, 1, "start.preset2.on.pc", "list", 0, 1, false, 1, 0, "", 6},
    {7, 1, "start.preset2.on.pd", "list", 1, 1, false, 1, 0, "", 6},
    {7, 1, "start.preset2.on.projector1", "list", 2, 1, false, 1, 0, "", 6},
    {7, 1, "start.preset2.on.projector2", "list", 3, 1, false, 1, 0, "", 6},
    {7, 1, "start.preset2.mode", "list", 4, 3, false, 1, 0, "", 9},
    {8, 1, "startup.mode1.usb", "list", 0, 2, false, 1, 0, "", 10},
    {8, 1, "startup.mode1.audio", "list", 2, 2, false, 1, 0, "", 11},
    {9, 1, "startup.mode2.usb", "list", 0, 2, false, 1, 0, "", 10},
    {9, 1, "startup.mode2.audio", "list", 2, 2, false, 1, 0, "", 11},
    {10, 1, "startup.mode3.usb", "list", 0, 2, false, 1, 0, "", 10},
    {10, 1, "startup.mode3.audio", "list", 2, 2, false, 1, 0, "", 11},
    {10, 1, "startup.mode3.aux", "list", 4, 1, false, 1, 0, "", 6},
    {11, 1, "startup.mode4.usb", "list", 0, 2, false, 1, 0, "", 10},
    {11, 1, "startup.mode4.audio", "list", 2, 2, false, 1, 0, "", 11},
    {11, 1, "startup.mode4.aux", "list", 4, 1, false, 1, 0, "", 6},
    {12, 1, "startup.mode5.usb", "list", 0, 2, false, 1, 0, "", 10},
    {12, 1, "startup.mode5.audio", "list", 2, 2, false, 1, 0, "", 11},
    {12, 1, "startup.mode5.aux", "list", 4, 1, false, 1, 0, "", 6},
    {13, 1, "lcd.inputloss.enable", "list", 0, 1, false, 1, 0, "", 6},
    {13, 1, "lcd.inputloss.minutes", "number", 1, 7, false, 1, 0, "min", 0},
    {14, 2, "startup.dc.mode", "list", 0, 3, false, 1, 0, "", 12},
    {14, 2, "startup.dc.on_delay", "number", 3, 3, false, 1, 0, "s", 0},
    {14, 2, "startup.dc.off_delay", "number", 6, 5, false, 1, 0, "s", 0},
    {32, 6, "network.mac", "bytes", 0, 8, false, 1, 0, "", 0},
    {32, 1, "network.mac.byte1", "bytes", 0, 8, false, 1, 0, "", 0},
    {33, 1, "network.mac.byte2", "bytes", 0, 8, false, 1, 0, "", 0},
    {34, 1, "network.mac.byte3", "bytes", 0, 8, false, 1, 0, "", 0},
    {35, 1, "network.mac.byte4", "bytes", 0, 8, false, 1, 0, "", 0},
    {36, 1, "network.mac.byte5", "bytes", 0, 8, false, 1, 0, "", 0},
    {37, 1, "network.mac.byte6", "bytes", 0, 8, false, 1, 0, "", 0},
    {38, 1, "network.dhcp", "list", 0, 1, false, 1, 0, "", 6},
    {38, 1, "network.auto_dns", "list", 1, 1, false, 1, 0, "", 6},
    {39, 4, "network.ip", "ip", 0, 8, false, 1, 0, "", 0},
    {43, 4, "network.gateway", "ip", 0, 8, false, 1, 0, "", 0},
    {47, 4, "network.subnet", "ip", 0, 8, false, 1, 0, "", 0},
    {51, 4, "network.dns1", "ip", 0, 8, false, 1, 0, "", 0},
    {55, 4, "network.dns2", "ip", 0, 8, false, 1, 0, "", 0},
    {59, 2, "network.mgmt_port", "number", 0, 16, false, 1, 0, "", 0},
    {64, 1, "motor1.down.projector1", "list", 0, 1, false, 1, 0, "", 6},
    {64, 1, "motor1.up.projector1", "list", 1, 1, false, 1, 0, "", 6},
    {64, 1, "motor2.down.projector1", "list", 2, 1, false, 1, 0, "", 6},
    {64, 1, "motor2.up.projector1", "list", 3, 1, false, 1, 0, "", 6},
    {64, 1, "motor1.down.projector2", "list", 4, 1, false, 1, 0, "", 6},
    {64, 1, "motor1.up.projector2", "list", 5, 1, false, 1, 0, "", 6},
    {64, 1, "motor2.down.projector2", "list", 6, 1, false, 1, 0, "", 6},
    {64, 1, "motor2.up.projector2", "list", 7, 1, false, 1, 0, "", 6},
    {65, 1, "motor1.up.delay", "number", 0, 8, false, 1, 0, "s", 0},
    {66, 1, "motor1.up.time", "number", 0, 8, false, 1, 0, "s", 0},
    {67, 1, "motor1.down.delay", "number", 0, 8, false, 1, 0, "s", 0},
    {68, 1, "motor1.down.time", "number", 0, 8, false, 1, 0, "s", 0},
    {69, 1, "motor2.up.delay", "number", 0, 8, false, 1, 0, "s", 0},
    {70, 1, "motor2.up.time", "number", 0, 8, false, 1, 0, "s", 0},
    {71, 1, "motor2.down.delay", "number", 0, 8, false, 1, 0, "s", 0},
    {72, 1, "motor2.down.time", "number", 0, 8, false, 1, 0, "s", 0},
    {80, 2, "pc.card.press_time", "number", 0, 16, false, 1, 3, "s", 0},
    {82, 6, "pc.wol.mac", "bytes", 0, 8, false, 1, 0, "", 0},
    {88, 2, "pc.wol.port", "number", 0, 16, false, 1, 0, "", 0},
    {90, 1, "pc.off_wait", "number", 0, 8, false, 1, 0, "s", 0},
    {91, 1, "pc.card.enable", "list", 0, 1, false, 1, 0, "", 6},
    {91, 1, "pc.wol.enable", "list", 1, 1, false, 1, 0, "", 6},
    {96, 1, "lcd.start.mode", "list", 1, 1, false, 1, 0, "", 13},
    {96, 1, "lcd.password.protect", "list", 2, 1, false, 1, 0, "", 6},
    {96, 1, "lcd.screen_off.enable", "list", 3, 1, false, 1, 0, "", 6},
    {96, 1, "lcd.saver.enable", "list", 4, 1, false, 1, 0, "", 6},
    {96, 1, "lcd.close.auto", "list", 6, 1, false, 1, 0, "", 6},
    {96, 1, "lcd.saver.password", "list", 7, 1, false, 1, 0, "", 6},
    {97, 4, "lcd.password", "bytes", 0, 8, false, 1, 0, "", 0},
    {101, 2, "lcd.start.press_time", "number", 0, 16, false, 1, 0, "s", 0},
    {103, 2, "lcd.screen_off.timeout", "number", 0, 16, false, 1, 0, "s", 0},
    {105, 2, "lcd.saver.delay", "number", 0, 16, false, 1, 0, "min", 0},
    {109, 2, "lcd.close.delay", "number", 0, 16, false, 1, 0, "s", 0},
    {111, 1, "lcd.logo_clock", "list", 0, 1, false, 1, 0, "", 6},
    {112, 1, "ports.port1.baud", "list", 0, 8, false, 1, 0, "bit/s", 14},
    {113, 1, "ports.port1.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {113, 1, "ports.port1.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {113, 1, "ports.port1.parity", "list", 3, 2, false, 1, 0, "", 17},
    {114, 1, "ports.port1.route.port1", "list", 0, 1, false, 1, 0, "", 6},
    {114, 1, "ports.port1.route.port2", "list", 1, 1, false, 1, 0, "", 6},
    {114, 1, "ports.port1.route.port3", "list", 2, 1, false, 1, 0, "", 6},
    {114, 1, "ports.port1.route.port4", "list", 3, 1, false, 1, 0, "", 6},
    {114, 1, "ports.port1.route.port5", "list", 4, 1, false, 1, 0, "", 6},
    {114, 1, "ports.port1.route.port6", "list", 5, 1, false, 1, 0, "", 6},
    {114, 1, "ports.port1.route.port7", "list", 6, 1, false, 1, 0, "", 6},
    {114, 1, "ports.port1.route.port8", "list", 7, 1, false, 1, 0, "", 6},
    {115, 1, "ports.port2.baud", "list", 0, 8, false, 1, 0, "bit/s", 14},
    {116, 1, "ports.port2.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {116, 1, "ports.port2.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {116, 1, "ports.port2.parity", "list", 3, 2, false, 1, 0, "", 17},
    {117, 1, "ports.port2.route.port1", "list", 0, 1, false, 1, 0, "", 6},
    {117, 1, "ports.port2.route.port2", "list", 1, 1, false, 1, 0, "", 6},
    {117, 1, "ports.port2.route.port3", "list", 2, 1, false, 1, 0, "", 6},
    {117, 1, "ports.port2.route.port4", "list", 3, 1, false, 1, 0, "", 6},
    {117, 1, "ports.port2.route.port5", "list", 4, 1, false, 1, 0, "", 6},
    {117, 1, "ports.port2.route.port6", "list", 5, 1, false, 1, 0, "", 6},
    {117, 1, "ports.port2.route.port7", "list", 6, 1, false, 1, 0, "", 6},
    {117, 1, "ports.port2.route.port8", "list", 7, 1, false, 1, 0, "", 6},
    {118, 1, "ports.port3.baud", "list", 0, 8, false, 1, 0, "bit/s", 14},
    {119, 1, "ports.port3.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {119, 1, "ports.port3.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {119, 1, "ports.port3.parity", "list", 3, 2, false, 1, 0, "", 17},
    {120, 1, "ports.port3.route.port1", "list", 0, 1, false, 1, 0, "", 6},
    {120, 1, "ports.port3.route.port2", "list", 1, 1, false, 1, 0, "", 6},
    {120, 1, "ports.port3.route.port3", "list", 2, 1, false, 1, 0, "", 6},
    {120, 1, "ports.port3.route.port4", "list", 3, 1, false, 1, 0, "", 6},
    {120, 1, "ports.port3.route.port5", "list", 4, 1, false, 1, 0, "", 6},
    {120, 1, "ports.port3.route.port6", "list", 5, 1, false, 1, 0, "", 6},
    {120, 1, "ports.port3.route.port7", "list", 6, 1, false, 1, 0, "", 6},
    {120, 1, "ports.port3.route.port8", "list", 7, 1, false, 1, 0, "", 6},
    {121, 1, "ports.port4.baud", "list", 0, 8, false, 1, 0, "bit/s", 14},
    {122, 1, "ports.port4.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {122, 1, "ports.port4.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {122, 1, "ports.port4.parity", "list", 3, 2, false, 1, 0, "", 17},
    {123, 1, "ports.port4.route.port1", "list", 0, 1, false, 1, 0, "", 6},
    {123, 1, "ports.port4.route.port2", "list", 1, 1, false, 1, 0, "", 6},
    {123, 1, "ports.port4.route.port3", "list", 2, 1, false, 1, 0, "", 6},
    {123, 1, "ports.port4.route.port4", "list", 3, 1, false, 1, 0, "", 6},
    {123, 1, "ports.port4.route.port5", "list", 4, 1, false, 1, 0, "", 6},
    {123, 1, "ports.port4.route.port6", "list", 5, 1, false, 1, 0, "", 6},
    {123, 1, "ports.port4.route.port7", "list", 6, 1, false, 1, 0, "", 6},
    {123, 1, "ports.port4.route.port8", "list", 7, 1, false, 1, 0, "", 6},
    {124, 1, "ports.port5.baud", "list", 0, 8, false, 1, 0, "bit/s", 14},
    {125, 1, "ports.port5.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {125, 1, "ports.port5.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {125, 1, "ports.port5.parity", "list", 3, 2, false, 1, 0, "", 17},
    {126, 1, "ports.port5.route.port1", "list", 0, 1, false, 1, 0, "", 6},
    {126, 1, "ports.port5.route.port2", "list", 1, 1, false, 1, 0, "", 6},
    {126, 1, "ports.port5.route.port3", "list", 2, 1, false, 1, 0, "", 6},
    {126, 1, "ports.port5.route.port4", "list", 3, 1, false, 1, 0, "", 6},
    {126, 1, "ports.port5.route.port5", "list", 4, 1, false, 1, 0, "", 6},
    {126, 1, "ports.port5.route.port6", "list", 5, 1, false, 1, 0, "", 6},
    {126, 1, "ports.port5.route.port7", "list", 6, 1, false, 1, 0, "", 6},
    {126, 1, "ports.port5.route.port8", "list", 7, 1, false, 1, 0, "", 6},
    {128, 2, "schedule1.minute", "number", 0, 6, false, 1, 0, "", 0},
    {128, 2, "schedule1.hour", "number", 6, 5, false, 1, 0, "", 0},
    {128, 2, "schedule1.action", "list", 11, 3, false, 1, 0, "", 18},
    {128, 2, "schedule1.extended", "list", 14, 1, false, 1, 0, "", 19},
    {128, 2, "schedule1.word", "number", 0, 16, false, 1, 0, "", 0},
    {130, 2, "schedule2.minute", "number", 0, 6, false, 1, 0, "", 0},
    {130, 2, "schedule2.hour", "number", 6, 5, false, 1, 0, "", 0},
    {130, 2, "schedule2.action", "list", 11, 3, false, 1, 0, "", 18},
    {130, 2, "schedule2.extended", "list", 14, 1, false, 1, 0, "", 19},
    {130, 2, "schedule2.word", "number", 0, 16, false, 1, 0, "", 0},
    {132, 2, "schedule3.minute", "number", 0, 6, false, 1, 0, "", 0},
    {132, 2, "schedule3.hour", "number", 6, 5, false, 1, 0, "", 0},
    {132, 2, "schedule3.action", "list", 11, 3, false, 1, 0, "", 18},
    {132, 2, "schedule3.extended", "list", 14, 1, false, 1, 0, "", 19},
    {132, 2, "schedule3.word", "number", 0, 16, false, 1, 0, "", 0},
    {134, 2, "schedule4.minute", "number", 0, 6, false, 1, 0, "", 0},
    {134, 2, "schedule4.hour", "number", 6, 5, false, 1, 0, "", 0},
    {134, 2, "schedule4.action", "list", 11, 3, false, 1, 0, "", 18},
    {134, 2, "schedule4.extended", "list", 14, 1, false, 1, 0, "", 19},
    {134, 2, "schedule4.word", "number", 0, 16, false, 1, 0, "", 0},
    {136, 2, "schedule5.minute", "number", 0, 6, false, 1, 0, "", 0},
    {136, 2, "schedule5.hour", "number", 6, 5, false, 1, 0, "", 0},
    {136, 2, "schedule5.action", "list", 11, 3, false, 1, 0, "", 18},
    {136, 2, "schedule5.extended", "list", 14, 1, false, 1, 0, "", 19},
    {136, 2, "schedule5.word", "number", 0, 16, false, 1, 0, "", 0},
    {138, 2, "schedule6.minute", "number", 0, 6, false, 1, 0, "", 0},
    {138, 2, "schedule6.hour", "number", 6, 5, false, 1, 0, "", 0},
    {138, 2, "schedule6.action", "list", 11, 3, false, 1, 0, "", 18},
    {138, 2, "schedule6.extended", "list", 14, 1, false, 1, 0, "", 19},
    {138, 2, "schedule6.word", "number", 0, 16, false, 1, 0, "", 0},
    {256, 1, "sound.channel1.start.volume", "number", 0, 7, false, 1, 0, "", 0},
    {256, 1, "sound.channel1.start.mode", "list", 7, 1, false, 1, 0, "", 20},
    {257, 1, "sound.channel1.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {258, 1, "sound.channel2.start.volume", "number", 0, 7, false, 1, 0, "", 0},
    {258, 1, "sound.channel2.start.mode", "list", 7, 1, false, 1, 0, "", 20},
    {259, 1, "sound.channel2.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {260, 1, "sound.channel3.start.volume", "number", 0, 7, false, 1, 0, "", 0},
    {260, 1, "sound.channel3.start.mode", "list", 7, 1, false, 1, 0, "", 20},
    {261, 1, "sound.channel3.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {262, 1, "sound.channel4.start.volume", "number", 0, 7, false, 1, 0, "", 0},
    {262, 1, "sound.channel4.start.mode", "list", 7, 1, false, 1, 0, "", 20},
    {263, 1, "sound.channel4.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {264, 1, "sound.channel5.start.volume", "number", 0, 7, false, 1, 0, "", 0},
    {264, 1, "sound.channel5.start.mode", "list", 7, 1, false, 1, 0, "", 20},
    {265, 1, "sound.channel5.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {266, 1, "sound.channel6.start.volume", "number", 0, 7, false, 1, 0, "", 0},
    {266, 1, "sound.channel6.start.mode", "list", 7, 1, false, 1, 0, "", 20},
    {267, 1, "sound.channel6.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {268, 1, "sound.channel7.start.volume", "number", 0, 7, false, 1, 0, "", 0},
    {268, 1, "sound.channel7.start.mode", "list", 7, 1, false, 1, 0, "", 20},
    {269, 1, "sound.channel7.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {270, 1, "sound.mic1.bass", "number", 0, 8, true, 1, 0, "dB", 0},
    {271, 1, "sound.mic1.mid", "number", 0, 8, true, 1, 0, "dB", 0},
    {272, 1, "sound.mic1.treble", "number", 0, 8, true, 1, 0, "dB", 0},
    {273, 1, "sound.mic1.geq.band1", "number", 0, 8, true, 1, 0, "dB", 0},
    {274, 1, "sound.mic1.geq.band2", "number", 0, 8, true, 1, 0, "dB", 0},
    {275, 1, "sound.mic1.geq.band3", "number", 0, 8, true, 1, 0, "dB", 0},
    {276, 1, "sound.mic1.geq.band4", "number", 0, 8, true, 1, 0, "dB", 0},
    {277, 1, "sound.mic1.geq.band5", "number", 0, 8, true, 1, 0, "dB", 0},
    {278, 1, "sound.mic1.geq.band6", "number", 0, 8, true, 1, 0, "dB", 0},
    {279, 1, "sound.mic1.geq.band7", "number", 0, 8, true, 1, 0, "dB", 0},
    {280, 1, "sound.mic1.geq.band8", "number", 0, 8, true, 1, 0, "dB", 0},
    {281, 1, "sound.mic1.geq.band9", "number", 0, 8, true, 1, 0, "dB", 0},
    {282, 1, "sound.mic1.geq.band10", "number", 0, 8, true, 1, 0, "dB", 0},
    {283, 2, "sound.mic1.peq.band1.frequency", "number", 0, 16, false, 1, 0, "Hz", 0},
    {285, 1, "sound.mic1.peq.band1.q", "number", 0, 8, false, 1, 0, "", 0},
    {286, 1, "sound.mic1.peq.band1.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {287, 2, "sound.mic1.peq.band2.frequency", "number", 0, 16, false, 1, 0, "Hz", 0},
    {289, 1, "sound.mic1.peq.band2.q", "number", 0, 8, false, 1, 0, "", 0},
    {290, 1, "sound.mic1.peq.band2.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {291, 2, "sound.mic1.peq.band3.frequency", "number", 0, 16, false, 1, 0, "Hz", 0},
    {293, 1, "sound.mic1.peq.band3.q", "number", 0, 8, false, 1, 0, "", 0},
    {294, 1, "sound.mic1.peq.band3.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {295, 2, "sound.mic1.peq.band4.frequency", "number", 0, 16, false, 1, 0, "Hz", 0},
    {297, 1, "sound.mic1.peq.band4.q", "number", 0, 8, false, 1, 0, "", 0},
    {298, 1, "sound.mic1.peq.band4.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {299, 2, "sound.mic1.peq.band5.frequency", "number", 0, 16, false, 1, 0, "Hz", 0},
    {301, 1, "sound.mic1.peq.band5.q", "number", 0, 8, false, 1, 0, "", 0},
    {302, 1, "sound.mic1.peq.band5.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {303, 1, "sound.mic2.bass", "number", 0, 8, true, 1, 0, "dB", 0},
    {304, 1, "sound.mic2.mid", "number", 0, 8, true, 1, 0, "dB", 0},
    {305, 1, "sound.mic2.treble", "number", 0, 8, true, 1, 0, "dB", 0},
    {306, 1, "sound.mic2.geq.band1", "number", 0, 8, true, 1, 0, "dB", 0},
    {307, 1, "sound.mic2.geq.band2", "number", 0, 8, true, 1, 0, "dB", 0},
    {308, 1, "sound.mic2.geq.band3", "number", 0, 8, true, 1, 0, "dB", 0},
    {309, 1, "sound.mic2.geq.band4", "number", 0, 8, true, 1, 0, "dB", 0},
    {310, 1, "sound.mic2.geq.band5", "number", 0, 8, true, 1, 0, "dB", 0},
    {311, 1, "sound.mic2.geq.band6", "number", 0, 8, true, 1, 0, "dB", 0},
    {312, 1, "sound.mic2.geq.band7", "number", 0, 8, true, 1, 0, "dB", 0},
    {313, 1, "sound.mic2.geq.band8", "number", 0, 8, true, 1, 0, "dB", 0},
    {314, 1, "sound.mic2.geq.band9", "number", 0, 8, true, 1, 0, "dB", 0},
    {315, 1, "sound.mic2.geq.band10", "number", 0, 8, true, 1, 0, "dB", 0},
    {316, 2, "sound.mic2.peq.band1.frequency", "number", 0, 16, false, 1, 0, "Hz", 0},
    {318, 1, "sound.mic2.peq.band1.q", "number", 0, 8, false, 1, 0, "", 0},
    {319, 1, "sound.mic2.peq.band1.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {320, 2, "sound.mic2.peq.band2.frequency", "number", 0, 16, false, 1, 0, "Hz", 0},
    {322, 1, "sound.mic2.peq.band2.q", "number", 0, 8, false, 1, 0, "", 0},
    {323, 1, "sound.mic2.peq.band2.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {324, 2, "sound.mic2.peq.band3.frequency", "number", 0, 16, false, 1, 0, "Hz", 0},
    {326, 1, "sound.mic2.peq.band3.q", "number", 0, 8, false, 1, 0, "", 0},
    {327, 1, "sound.mic2.peq.band3.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {328, 2, "sound.mic2.peq.band4.frequency", "number", 0, 16, false, 1, 0, "Hz", 0},
    {330, 1, "sound.mic2.peq.band4.q", "number", 0, 8, false, 1, 0, "", 0},
    {331, 1, "sound.mic2.peq.band4.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {332, 2, "sound.mic2.peq.band5.frequency", "number", 0, 16, false, 1, 0, "Hz", 0},
    {334, 1, "sound.mic2.peq.band5.q", "number", 0, 8, false, 1, 0, "", 0},
    {335, 1, "sound.mic2.peq.band5.gain", "number", 0, 8, true, 1, 0, "dB", 0},
    {336, 1, "sound.main.p1", "number", 0, 8, false, 1, 0, "", 0},
    {337, 1, "sound.main.p2", "number", 0, 8, false, 1, 0, "", 0},
    {338, 1, "sound.main.p3", "number", 0, 8, true, 1, 0, "", 0},
    {339, 1, "sound.main.p4", "number", 0, 8, true, 1, 0, "", 0},
    {340, 1, "sound.main.p5", "number", 0, 8, true, 1, 0, "", 0},
    {341, 1, "sound.main.p6", "number", 0, 8, false, 1, 0, "", 0},
    {514, 1, "tcpman.enable", "list", 0, 1, false, 1, 0, "", 6},
    {515, 2, "tcpman.local_port", "number", 0, 16, false, 1, 0, "", 0},
    {517, 2, "tcpman.server_port", "number", 0, 16, false, 1, 0, "", 0},
    {519, 60, "tcpman.server", "text", 0, 8, false, 1, 0, "", 0},
    {579, 1, "webman.enable", "list", 0, 1, false, 1, 0, "", 6},
    {580, 2, "webman.local_port", "number", 0, 16, false, 1, 0, "", 0},
    {582, 2, "webman.server_port", "number", 0, 16, false, 1, 0, "", 0},
    {584, 60, "webman.server", "text", 0, 8, false, 1, 0, "", 0},
    {644, 64, "webman.path", "text", 0, 8, false, 1, 0, "", 0},
    {708, 32, "webman.index", "text", 0, 8, false, 1, 0, "", 0},
    {768, 1, "protocol.row1.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {769, 1, "protocol.row2.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {770, 1, "protocol.row3.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {771, 1, "protocol.row4.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {772, 1, "protocol.row5.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {773, 1, "protocol.row6.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {774, 1, "protocol.row7.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {775, 1, "protocol.row8.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {776, 1, "protocol.row9.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {777, 1, "protocol.row10.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {778, 1, "protocol.row11.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {779, 1, "protocol.row12.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {780, 1, "protocol.row13.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {781, 1, "protocol.row14.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {782, 1, "protocol.row15.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {783, 1, "protocol.row16.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {784, 1, "protocol.row17.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {785, 1, "protocol.row18.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {786, 1, "protocol.row19.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {787, 1, "protocol.row20.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {788, 1, "protocol.row21.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {789, 1, "protocol.row22.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {790, 1, "protocol.row23.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {791, 1, "protocol.row24.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {792, 1, "protocol.row25.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {793, 1, "protocol.row26.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {794, 1, "protocol.row27.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {795, 1, "protocol.row28.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {796, 1, "protocol.row29.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {797, 1, "protocol.row30.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {798, 1, "protocol.row31.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {799, 1, "protocol.row32.trigger", "list", 0, 8, false, 1, 0, "", 21},
    {1024, 1, "hdmi.input1.edid", "list", 0, 8, false, 1, 0, "", 22},
    {1025, 1, "hdmi.input2.edid", "list", 0, 8, false, 1, 0, "", 22},
    {1026, 1, "hdmi.input3.edid", "list", 0, 8, false, 1, 0, "", 22},
    {1027, 1, "hdmi.input4.edid", "list", 0, 8, false, 1, 0, "", 22},
    {1028, 1, "hdmi.input5.edid", "list", 0, 8, false, 1, 0, "", 22},
    {1029, 1, "hdmi.out1.resolution", "list", 0, 8, false, 1, 0, "", 22},
    {1030, 1, "hdmi.out2.resolution", "list", 0, 8, false, 1, 0, "", 22},
    {1031, 1, "hdmi.out3.resolution", "list", 0, 8, false, 1, 0, "", 22},
    {1032, 1, "hdmi.out4.resolution", "list", 0, 8, false, 1, 0, "", 22},
    {1033, 1, "hdmi.out1.audio", "list", 0, 8, false, 1, 0, "", 23},
    {1034, 1, "hdmi.out2.audio", "list", 0, 8, false, 1, 0, "", 23},
    {1035, 1, "hdmi.out3.audio", "list", 0, 8, false, 1, 0, "", 23},
    {1036, 1, "hdmi.out4.audio", "list", 0, 8, false, 1, 0, "", 23},
    {1037, 1, "hdmi.mode1.out1.source", "list", 0, 8, false, 1, 0, "", 24},
    {1038, 1, "hdmi.mode1.out2.source", "list", 0, 8, false, 1, 0, "", 24},
    {1039, 1, "hdmi.mode1.out3.source", "list", 0, 8, false, 1, 0, "", 24},
    {1040, 1, "hdmi.mode1.out4.source", "list", 0, 8, false, 1, 0, "", 24},
    {1041, 1, "hdmi.mode1.speaker", "list", 0, 4, false, 1, 0, "", 25},
    {1041, 1, "hdmi.mode1.multiview", "list", 4, 4, false, 1, 0, "", 26},
    {1042, 1, "hdmi.mode2.out1.source", "list", 0, 8, false, 1, 0, "", 24},
    {1043, 1, "hdmi.mode2.out2.source", "list", 0, 8, false, 1, 0, "", 24},
    {1044, 1, "hdmi.mode2.out3.source", "list", 0, 8, false, 1, 0, "", 24},
    {1045, 1, "hdmi.mode2.out4.source", "list", 0, 8, false, 1, 0, "", 24},
    {1046, 1, "hdmi.mode2.speaker", "list", 0, 4, false, 1, 0, "", 25},
    {1046, 1, "hdmi.mode2.multiview", "list", 4, 4, false, 1, 0, "", 26},
    {1047, 1, "hdmi.mode3.out1.source", "list", 0, 8, false, 1, 0, "", 24},
    {1048, 1, "hdmi.mode3.out2.source", "list", 0, 8, false, 1, 0, "", 24},
    {1049, 1, "hdmi.mode3.out3.source", "list", 0, 8, false, 1, 0, "", 24},
    {1050, 1, "hdmi.mode3.out4.source", "list", 0, 8, false, 1, 0, "", 24},
    {1051, 1, "hdmi.mode3.speaker", "list", 0, 4, false, 1, 0, "", 25},
    {1051, 1, "hdmi.mode3.multiview", "list", 4, 4, false, 1, 0, "", 26},
    {1052, 1, "hdmi.mode4.out1.source", "list", 0, 8, false, 1, 0, "", 24},
    {1053, 1, "hdmi.mode4.out2.source", "list", 0, 8, false, 1, 0, "", 24},
    {1054, 1, "hdmi.mode4.out3.source", "list", 0, 8, false, 1, 0, "", 24},
    {1055, 1, "hdmi.mode4.out4.source", "list", 0, 8, false, 1, 0, "", 24},
    {1056, 1, "hdmi.mode4.speaker", "list", 0, 4, false, 1, 0, "", 25},
    {1056, 1, "hdmi.mode4.multiview", "list", 4, 4, false, 1, 0, "", 26},
    {1057, 1, "hdmi.mode5.out1.source", "list", 0, 8, false, 1, 0, "", 24},
    {1058, 1, "hdmi.mode5.out2.source", "list", 0, 8, false, 1, 0, "", 24},
    {1059, 1, "hdmi.mode5.out3.source", "list", 0, 8, false, 1, 0, "", 24},
    {1060, 1, "hdmi.mode5.out4.source", "list", 0, 8, false, 1, 0, "", 24},
    {1061, 1, "hdmi.mode5.speaker", "list", 0, 4, false, 1, 0, "", 25},
    {1061, 1, "hdmi.mode5.multiview", "list", 4, 4, false, 1, 0, "", 26},
    {1117, 3, "hdmi.pip.prefix", "bytes", 0, 8, false, 1, 0, "", 0},
    {1120, 1, "hdmi.pip.size", "number", 0, 8, false, 1, 0, "", 0},
    {1121, 1, "hdmi.pip.x", "number", 0, 8, false, 1, 0, "%", 0},
    {1122, 1, "hdmi.pip.y", "number", 0, 8, false, 1, 0, "%", 0},
    {1123, 3, "hdmi.split.prefix", "bytes", 0, 8, false, 1, 0, "", 0},
    {1126, 1, "hdmi.split.ratio", "list", 0, 8, false, 1, 0, "", 27},
    {1127, 1, "hdmi.split.ratio_copy", "list", 0, 8, false, 1, 0, "", 27},
    {1128, 1, "hdmi.split.tail", "number", 0, 8, false, 1, 0, "", 0},
    {1135, 1, "hdmi.fan.speed", "number", 0, 4, false, 1, 0, "", 0},
    {1135, 1, "hdmi.fan.lowest", "number", 4, 4, false, 1, 0, "", 0},
    {1792, 20, "projector1.name", "text", 0, 8, false, 1, 0, "", 0},
    {1812, 1, "projector1.baud", "list", 0, 8, false, 1, 0, "", 14},
    {1812, 1, "ports.port6.baud", "list", 0, 8, false, 1, 0, "bit/s", 14},
    {1813, 1, "projector1.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {1813, 1, "projector1.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {1813, 1, "projector1.parity", "list", 3, 2, false, 1, 0, "", 17},
    {1813, 1, "ports.port6.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {1813, 1, "ports.port6.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {1813, 1, "ports.port6.parity", "list", 3, 2, false, 1, 0, "", 17},
    {1814, 1, "projector1.port", "list", 0, 3, false, 1, 0, "", 28},
    {1814, 1, "projector1.char_display", "list", 7, 1, false, 1, 0, "", 6},
    {1815, 1, "projector1.rx_hold", "number", 0, 8, false, 1, 1, "s", 0},
    {1816, 1, "projector1.power_check_period", "number", 0, 8, false, 10, 0, "s", 0},
    {1817, 1, "projector1.lamp_check_period", "number", 0, 8, false, 1, 0, "min", 0},
    {1818, 1, "projector1.tx_wait", "number", 0, 8, false, 1, 1, "s", 0},
    {1819, 1, "ports.port6.route.port1", "list", 0, 1, false, 1, 0, "", 6},
    {1819, 1, "ports.port6.route.port2", "list", 1, 1, false, 1, 0, "", 6},
    {1819, 1, "ports.port6.route.port3", "list", 2, 1, false, 1, 0, "", 6},
    {1819, 1, "ports.port6.route.port4", "list", 3, 1, false, 1, 0, "", 6},
    {1819, 1, "ports.port6.route.port5", "list", 4, 1, false, 1, 0, "", 6},
    {1819, 1, "ports.port6.route.port6", "list", 5, 1, false, 1, 0, "", 6},
    {1819, 1, "ports.port6.route.port7", "list", 6, 1, false, 1, 0, "", 6},
    {1819, 1, "ports.port6.route.port8", "list", 7, 1, false, 1, 0, "", 6},
    {1820, 2, "projector1.mode1.input", "list", 0, 3, false, 1, 0, "", 29},
    {1820, 2, "projector1.mode2.input", "list", 3, 3, false, 1, 0, "", 29},
    {1820, 2, "projector1.mode3.input", "list", 6, 3, false, 1, 0, "", 29},
    {1820, 2, "projector1.mode4.input", "list", 9, 3, false, 1, 0, "", 29},
    {1820, 2, "projector1.mode5.input", "list", 12, 3, false, 1, 0, "", 29},
    {1920, 20, "projector2.name", "text", 0, 8, false, 1, 0, "", 0},
    {1940, 1, "projector2.baud", "list", 0, 8, false, 1, 0, "", 14},
    {1941, 1, "projector2.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {1941, 1, "projector2.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {1941, 1, "projector2.parity", "list", 3, 2, false, 1, 0, "", 17},
    {1942, 1, "projector2.port", "list", 0, 3, false, 1, 0, "", 30},
    {1942, 1, "projector2.char_display", "list", 7, 1, false, 1, 0, "", 6},
    {1943, 1, "projector2.rx_hold", "number", 0, 8, false, 1, 1, "s", 0},
    {1944, 1, "projector2.power_check_period", "number", 0, 8, false, 10, 0, "s", 0},
    {1945, 1, "projector2.lamp_check_period", "number", 0, 8, false, 1, 0, "min", 0},
    {1946, 1, "projector2.tx_wait", "number", 0, 8, false, 1, 1, "s", 0},
    {1948, 2, "projector2.mode1.input", "list", 0, 3, false, 1, 0, "", 29},
    {1948, 2, "projector2.mode2.input", "list", 3, 3, false, 1, 0, "", 29},
    {1948, 2, "projector2.mode3.input", "list", 6, 3, false, 1, 0, "", 29},
    {1948, 2, "projector2.mode4.input", "list", 9, 3, false, 1, 0, "", 29},
    {1948, 2, "projector2.mode5.input", "list", 12, 3, false, 1, 0, "", 29},
    {4096, 1, "protocol.row1.port", "list", 0, 8, false, 1, 0, "", 31},
    {4097, 1, "protocol.row1.baud", "list", 0, 8, false, 1, 0, "", 32},
    {4098, 1, "protocol.row1.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {4098, 1, "protocol.row1.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {4098, 1, "protocol.row1.parity", "list", 3, 2, false, 1, 0, "", 17},
    {4099, 1, "protocol.row1.length", "number", 0, 8, false, 1, 0, "", 0},
    {4100, 124, "protocol.row1.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {4224, 1, "protocol.row2.port", "list", 0, 8, false, 1, 0, "", 31},
    {4225, 1, "protocol.row2.baud", "list", 0, 8, false, 1, 0, "", 32},
    {4226, 1, "protocol.row2.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {4226, 1, "protocol.row2.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {4226, 1, "protocol.row2.parity", "list", 3, 2, false, 1, 0, "", 17},
    {4227, 1, "protocol.row2.length", "number", 0, 8, false, 1, 0, "", 0},
    {4228, 124, "protocol.row2.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {4352, 1, "protocol.row3.port", "list", 0, 8, false, 1, 0, "", 31},
    {4353, 1, "protocol.row3.baud", "list", 0, 8, false, 1, 0, "", 32},
    {4354, 1, "protocol.row3.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {4354, 1, "protocol.row3.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {4354, 1, "protocol.row3.parity", "list", 3, 2, false, 1, 0, "", 17},
    {4355, 1, "protocol.row3.length", "number", 0, 8, false, 1, 0, "", 0},
    {4356, 124, "protocol.row3.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {4480, 1, "protocol.row4.port", "list", 0, 8, false, 1, 0, "", 31},
    {4481, 1, "protocol.row4.baud", "list", 0, 8, false, 1, 0, "", 32},
    {4482, 1, "protocol.row4.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {4482, 1, "protocol.row4.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {4482, 1, "protocol.row4.parity", "list", 3, 2, false, 1, 0, "", 17},
    {4483, 1, "protocol.row4.length", "number", 0, 8, false, 1, 0, "", 0},
    {4484, 124, "protocol.row4.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {4608, 1, "protocol.row5.port", "list", 0, 8, false, 1, 0, "", 31},
    {4609, 1, "protocol.row5.baud", "list", 0, 8, false, 1, 0, "", 32},
    {4610, 1, "protocol.row5.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {4610, 1, "protocol.row5.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {4610, 1, "protocol.row5.parity", "list", 3, 2, false, 1, 0, "", 17},
    {4611, 1, "protocol.row5.length", "number", 0, 8, false, 1, 0, "", 0},
    {4612, 124, "protocol.row5.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {4736, 1, "protocol.row6.port", "list", 0, 8, false, 1, 0, "", 31},
    {4737, 1, "protocol.row6.baud", "list", 0, 8, false, 1, 0, "", 32},
    {4738, 1, "protocol.row6.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {4738, 1, "protocol.row6.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {4738, 1, "protocol.row6.parity", "list", 3, 2, false, 1, 0, "", 17},
    {4739, 1, "protocol.row6.length", "number", 0, 8, false, 1, 0, "", 0},
    {4740, 124, "protocol.row6.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {4864, 1, "protocol.row7.port", "list", 0, 8, false, 1, 0, "", 31},
    {4865, 1, "protocol.row7.baud", "list", 0, 8, false, 1, 0, "", 32},
    {4866, 1, "protocol.row7.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {4866, 1, "protocol.row7.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {4866, 1, "protocol.row7.parity", "list", 3, 2, false, 1, 0, "", 17},
    {4867, 1, "protocol.row7.length", "number", 0, 8, false, 1, 0, "", 0},
    {4868, 124, "protocol.row7.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {4992, 1, "protocol.row8.port", "list", 0, 8, false, 1, 0, "", 31},
    {4993, 1, "protocol.row8.baud", "list", 0, 8, false, 1, 0, "", 32},
    {4994, 1, "protocol.row8.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {4994, 1, "protocol.row8.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {4994, 1, "protocol.row8.parity", "list", 3, 2, false, 1, 0, "", 17},
    {4995, 1, "protocol.row8.length", "number", 0, 8, false, 1, 0, "", 0},
    {4996, 124, "protocol.row8.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {5120, 1, "protocol.row9.port", "list", 0, 8, false, 1, 0, "", 31},
    {5121, 1, "protocol.row9.baud", "list", 0, 8, false, 1, 0, "", 32},
    {5122, 1, "protocol.row9.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {5122, 1, "protocol.row9.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {5122, 1, "protocol.row9.parity", "list", 3, 2, false, 1, 0, "", 17},
    {5123, 1, "protocol.row9.length", "number", 0, 8, false, 1, 0, "", 0},
    {5124, 124, "protocol.row9.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {5248, 1, "protocol.row10.port", "list", 0, 8, false, 1, 0, "", 31},
    {5249, 1, "protocol.row10.baud", "list", 0, 8, false, 1, 0, "", 32},
    {5250, 1, "protocol.row10.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {5250, 1, "protocol.row10.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {5250, 1, "protocol.row10.parity", "list", 3, 2, false, 1, 0, "", 17},
    {5251, 1, "protocol.row10.length", "number", 0, 8, false, 1, 0, "", 0},
    {5252, 124, "protocol.row10.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {5376, 1, "protocol.row11.port", "list", 0, 8, false, 1, 0, "", 31},
    {5377, 1, "protocol.row11.baud", "list", 0, 8, false, 1, 0, "", 32},
    {5378, 1, "protocol.row11.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {5378, 1, "protocol.row11.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {5378, 1, "protocol.row11.parity", "list", 3, 2, false, 1, 0, "", 17},
    {5379, 1, "protocol.row11.length", "number", 0, 8, false, 1, 0, "", 0},
    {5380, 124, "protocol.row11.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {5504, 1, "protocol.row12.port", "list", 0, 8, false, 1, 0, "", 31},
    {5505, 1, "protocol.row12.baud", "list", 0, 8, false, 1, 0, "", 32},
    {5506, 1, "protocol.row12.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {5506, 1, "protocol.row12.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {5506, 1, "protocol.row12.parity", "list", 3, 2, false, 1, 0, "", 17},
    {5507, 1, "protocol.row12.length", "number", 0, 8, false, 1, 0, "", 0},
    {5508, 124, "protocol.row12.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {5632, 1, "protocol.row13.port", "list", 0, 8, false, 1, 0, "", 31},
    {5633, 1, "protocol.row13.baud", "list", 0, 8, false, 1, 0, "", 32},
    {5634, 1, "protocol.row13.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {5634, 1, "protocol.row13.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {5634, 1, "protocol.row13.parity", "list", 3, 2, false, 1, 0, "", 17},
    {5635, 1, "protocol.row13.length", "number", 0, 8, false, 1, 0, "", 0},
    {5636, 124, "protocol.row13.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {5760, 1, "protocol.row14.port", "list", 0, 8, false, 1, 0, "", 31},
    {5761, 1, "protocol.row14.baud", "list", 0, 8, false, 1, 0, "", 32},
    {5762, 1, "protocol.row14.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {5762, 1, "protocol.row14.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {5762, 1, "protocol.row14.parity", "list", 3, 2, false, 1, 0, "", 17},
    {5763, 1, "protocol.row14.length", "number", 0, 8, false, 1, 0, "", 0},
    {5764, 124, "protocol.row14.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {5888, 1, "protocol.row15.port", "list", 0, 8, false, 1, 0, "", 31},
    {5889, 1, "protocol.row15.baud", "list", 0, 8, false, 1, 0, "", 32},
    {5890, 1, "protocol.row15.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {5890, 1, "protocol.row15.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {5890, 1, "protocol.row15.parity", "list", 3, 2, false, 1, 0, "", 17},
    {5891, 1, "protocol.row15.length", "number", 0, 8, false, 1, 0, "", 0},
    {5892, 124, "protocol.row15.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {6016, 1, "protocol.row16.port", "list", 0, 8, false, 1, 0, "", 31},
    {6017, 1, "protocol.row16.baud", "list", 0, 8, false, 1, 0, "", 32},
    {6018, 1, "protocol.row16.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {6018, 1, "protocol.row16.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {6018, 1, "protocol.row16.parity", "list", 3, 2, false, 1, 0, "", 17},
    {6019, 1, "protocol.row16.length", "number", 0, 8, false, 1, 0, "", 0},
    {6020, 124, "protocol.row16.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {6144, 1, "protocol.row17.port", "list", 0, 8, false, 1, 0, "", 31},
    {6145, 1, "protocol.row17.baud", "list", 0, 8, false, 1, 0, "", 32},
    {6146, 1, "protocol.row17.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {6146, 1, "protocol.row17.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {6146, 1, "protocol.row17.parity", "list", 3, 2, false, 1, 0, "", 17},
    {6147, 1, "protocol.row17.length", "number", 0, 8, false, 1, 0, "", 0},
    {6148, 124, "protocol.row17.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {6272, 1, "protocol.row18.port", "list", 0, 8, false, 1, 0, "", 31},
    {6273, 1, "protocol.row18.baud", "list", 0, 8, false, 1, 0, "", 32},
    {6274, 1, "protocol.row18.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {6274, 1, "protocol.row18.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {6274, 1, "protocol.row18.parity", "list", 3, 2, false, 1, 0, "", 17},
    {6275, 1, "protocol.row18.length", "number", 0, 8, false, 1, 0, "", 0},
    {6276, 124, "protocol.row18.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {6400, 1, "protocol.row19.port", "list", 0, 8, false, 1, 0, "", 31},
    {6401, 1, "protocol.row19.baud", "list", 0, 8, false, 1, 0, "", 32},
    {6402, 1, "protocol.row19.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {6402, 1, "protocol.row19.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {6402, 1, "protocol.row19.parity", "list", 3, 2, false, 1, 0, "", 17},
    {6403, 1, "protocol.row19.length", "number", 0, 8, false, 1, 0, "", 0},
    {6404, 124, "protocol.row19.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {6528, 1, "protocol.row20.port", "list", 0, 8, false, 1, 0, "", 31},
    {6529, 1, "protocol.row20.baud", "list", 0, 8, false, 1, 0, "", 32},
    {6530, 1, "protocol.row20.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {6530, 1, "protocol.row20.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {6530, 1, "protocol.row20.parity", "list", 3, 2, false, 1, 0, "", 17},
    {6531, 1, "protocol.row20.length", "number", 0, 8, false, 1, 0, "", 0},
    {6532, 124, "protocol.row20.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {6656, 1, "protocol.row21.port", "list", 0, 8, false, 1, 0, "", 31},
    {6657, 1, "protocol.row21.baud", "list", 0, 8, false, 1, 0, "", 32},
    {6658, 1, "protocol.row21.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {6658, 1, "protocol.row21.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {6658, 1, "protocol.row21.parity", "list", 3, 2, false, 1, 0, "", 17},
    {6659, 1, "protocol.row21.length", "number", 0, 8, false, 1, 0, "", 0},
    {6660, 124, "protocol.row21.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {6784, 1, "protocol.row22.port", "list", 0, 8, false, 1, 0, "", 31},
    {6785, 1, "protocol.row22.baud", "list", 0, 8, false, 1, 0, "", 32},
    {6786, 1, "protocol.row22.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {6786, 1, "protocol.row22.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {6786, 1, "protocol.row22.parity", "list", 3, 2, false, 1, 0, "", 17},
    {6787, 1, "protocol.row22.length", "number", 0, 8, false, 1, 0, "", 0},
    {6788, 124, "protocol.row22.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {6912, 1, "protocol.row23.port", "list", 0, 8, false, 1, 0, "", 31},
    {6913, 1, "protocol.row23.baud", "list", 0, 8, false, 1, 0, "", 32},
    {6914, 1, "protocol.row23.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {6914, 1, "protocol.row23.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {6914, 1, "protocol.row23.parity", "list", 3, 2, false, 1, 0, "", 17},
    {6915, 1, "protocol.row23.length", "number", 0, 8, false, 1, 0, "", 0},
    {6916, 124, "protocol.row23.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {7040, 1, "protocol.row24.port", "list", 0, 8, false, 1, 0, "", 31},
    {7041, 1, "protocol.row24.baud", "list", 0, 8, false, 1, 0, "", 32},
    {7042, 1, "protocol.row24.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {7042, 1, "protocol.row24.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {7042, 1, "protocol.row24.parity", "list", 3, 2, false, 1, 0, "", 17},
    {7043, 1, "protocol.row24.length", "number", 0, 8, false, 1, 0, "", 0},
    {7044, 124, "protocol.row24.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {7168, 1, "protocol.row25.port", "list", 0, 8, false, 1, 0, "", 31},
    {7169, 1, "protocol.row25.baud", "list", 0, 8, false, 1, 0, "", 32},
    {7170, 1, "protocol.row25.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {7170, 1, "protocol.row25.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {7170, 1, "protocol.row25.parity", "list", 3, 2, false, 1, 0, "", 17},
    {7171, 1, "protocol.row25.length", "number", 0, 8, false, 1, 0, "", 0},
    {7172, 124, "protocol.row25.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {7296, 1, "protocol.row26.port", "list", 0, 8, false, 1, 0, "", 31},
    {7297, 1, "protocol.row26.baud", "list", 0, 8, false, 1, 0, "", 32},
    {7298, 1, "protocol.row26.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {7298, 1, "protocol.row26.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {7298, 1, "protocol.row26.parity", "list", 3, 2, false, 1, 0, "", 17},
    {7299, 1, "protocol.row26.length", "number", 0, 8, false, 1, 0, "", 0},
    {7300, 124, "protocol.row26.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {7424, 1, "protocol.row27.port", "list", 0, 8, false, 1, 0, "", 31},
    {7425, 1, "protocol.row27.baud", "list", 0, 8, false, 1, 0, "", 32},
    {7426, 1, "protocol.row27.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {7426, 1, "protocol.row27.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {7426, 1, "protocol.row27.parity", "list", 3, 2, false, 1, 0, "", 17},
    {7427, 1, "protocol.row27.length", "number", 0, 8, false, 1, 0, "", 0},
    {7428, 124, "protocol.row27.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {7552, 1, "protocol.row28.port", "list", 0, 8, false, 1, 0, "", 31},
    {7553, 1, "protocol.row28.baud", "list", 0, 8, false, 1, 0, "", 32},
    {7554, 1, "protocol.row28.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {7554, 1, "protocol.row28.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {7554, 1, "protocol.row28.parity", "list", 3, 2, false, 1, 0, "", 17},
    {7555, 1, "protocol.row28.length", "number", 0, 8, false, 1, 0, "", 0},
    {7556, 124, "protocol.row28.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {7680, 1, "protocol.row29.port", "list", 0, 8, false, 1, 0, "", 31},
    {7681, 1, "protocol.row29.baud", "list", 0, 8, false, 1, 0, "", 32},
    {7682, 1, "protocol.row29.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {7682, 1, "protocol.row29.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {7682, 1, "protocol.row29.parity", "list", 3, 2, false, 1, 0, "", 17},
    {7683, 1, "protocol.row29.length", "number", 0, 8, false, 1, 0, "", 0},
    {7684, 124, "protocol.row29.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {7808, 1, "protocol.row30.port", "list", 0, 8, false, 1, 0, "", 31},
    {7809, 1, "protocol.row30.baud", "list", 0, 8, false, 1, 0, "", 32},
    {7810, 1, "protocol.row30.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {7810, 1, "protocol.row30.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {7810, 1, "protocol.row30.parity", "list", 3, 2, false, 1, 0, "", 17},
    {7811, 1, "protocol.row30.length", "number", 0, 8, false, 1, 0, "", 0},
    {7812, 124, "protocol.row30.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {7936, 1, "protocol.row31.port", "list", 0, 8, false, 1, 0, "", 31},
    {7937, 1, "protocol.row31.baud", "list", 0, 8, false, 1, 0, "", 32},
    {7938, 1, "protocol.row31.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {7938, 1, "protocol.row31.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {7938, 1, "protocol.row31.parity", "list", 3, 2, false, 1, 0, "", 17},
    {7939, 1, "protocol.row31.length", "number", 0, 8, false, 1, 0, "", 0},
    {7940, 124, "protocol.row31.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {8064, 1, "protocol.row32.port", "list", 0, 8, false, 1, 0, "", 31},
    {8065, 1, "protocol.row32.baud", "list", 0, 8, false, 1, 0, "", 32},
    {8066, 1, "protocol.row32.data_bits", "list", 0, 1, false, 1, 0, "", 15},
    {8066, 1, "protocol.row32.stop_bits", "list", 1, 2, false, 1, 0, "", 16},
    {8066, 1, "protocol.row32.parity", "list", 3, 2, false, 1, 0, "", 17},
    {8067, 1, "protocol.row32.length", "number", 0, 8, false, 1, 0, "", 0},
    {8068, 124, "protocol.row32.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {8192, 128, "ir.power_on.out1.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {8320, 128, "ir.power_on.out2.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {8448, 128, "ir.power_on.out3.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {8576, 128, "ir.power_on.out4.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {8704, 128, "ir.power_off.out1.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {8832, 128, "ir.power_off.out2.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {8960, 128, "ir.power_off.out3.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {9088, 128, "ir.power_off.out4.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {9216, 128, "ir.video_cut.out1.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {9344, 128, "ir.video_cut.out2.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {9472, 128, "ir.video_cut.out3.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {9600, 128, "ir.video_cut.out4.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {9728, 128, "ir.video_show.out1.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {9856, 128, "ir.video_show.out2.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {9984, 128, "ir.video_show.out3.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {10112, 128, "ir.video_show.out4.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {10240, 128, "ir.input1.out1.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {10368, 128, "ir.input1.out2.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {10496, 128, "ir.input1.out3.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {10624, 128, "ir.input1.out4.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {10752, 128, "ir.input2.out1.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {10880, 128, "ir.input2.out2.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {11008, 128, "ir.input2.out3.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {11136, 128, "ir.input2.out4.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {11264, 128, "ir.input3.out1.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {11392, 128, "ir.input3.out2.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {11520, 128, "ir.input3.out3.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {11648, 128, "ir.input3.out4.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {11776, 128, "ir.input4.out1.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {11904, 128, "ir.input4.out2.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {12032, 128, "ir.input4.out3.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {12160, 128, "ir.input4.out4.code", "bytes", 0, 8, false, 1, 0, "", 0},
    {12288, 1, "projector1.power_on.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {12289, 1, "projector1.power_on.count", "list", 4, 4, false, 1, 0, "", 33},
    {12289, 1, "projector1.power_on.interval", "list", 0, 4, false, 1, 0, "", 34},
    {12290, 1, "projector1.power_on.length", "number", 0, 8, false, 1, 0, "", 0},
    {12291, 61, "projector1.power_on.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {12352, 1, "projector1.power_off.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {12353, 1, "projector1.power_off.count", "list", 4, 4, false, 1, 0, "", 33},
    {12353, 1, "projector1.power_off.interval", "list", 0, 4, false, 1, 0, "", 34},
    {12354, 1, "projector1.power_off.length", "number", 0, 8, false, 1, 0, "", 0},
    {12355, 61, "projector1.power_off.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {12416, 1, "projector1.video_cut.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {12417, 1, "projector1.video_cut.count", "list", 4, 4, false, 1, 0, "", 33},
    {12417, 1, "projector1.video_cut.interval", "list", 0, 4, false, 1, 0, "", 34},
    {12418, 1, "projector1.video_cut.length", "number", 0, 8, false, 1, 0, "", 0},
    {12419, 61, "projector1.video_cut.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {12480, 1, "projector1.video_show.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {12481, 1, "projector1.video_show.count", "list", 4, 4, false, 1, 0, "", 33},
    {12481, 1, "projector1.video_show.interval", "list", 0, 4, false, 1, 0, "", 34},
    {12482, 1, "projector1.video_show.length", "number", 0, 8, false, 1, 0, "", 0},
    {12483, 61, "projector1.video_show.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {12544, 1, "projector1.input1.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {12545, 1, "projector1.input1.count", "list", 4, 4, false, 1, 0, "", 33},
    {12545, 1, "projector1.input1.interval", "list", 0, 4, false, 1, 0, "", 34},
    {12546, 1, "projector1.input1.length", "number", 0, 8, false, 1, 0, "", 0},
    {12547, 61, "projector1.input1.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {12608, 1, "projector1.input2.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {12609, 1, "projector1.input2.count", "list", 4, 4, false, 1, 0, "", 33},
    {12609, 1, "projector1.input2.interval", "list", 0, 4, false, 1, 0, "", 34},
    {12610, 1, "projector1.input2.length", "number", 0, 8, false, 1, 0, "", 0},
    {12611, 61, "projector1.input2.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {12672, 1, "projector1.input3.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {12673, 1, "projector1.input3.count", "list", 4, 4, false, 1, 0, "", 33},
    {12673, 1, "projector1.input3.interval", "list", 0, 4, false, 1, 0, "", 34},
    {12674, 1, "projector1.input3.length", "number", 0, 8, false, 1, 0, "", 0},
    {12675, 61, "projector1.input3.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {12736, 1, "projector1.input4.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {12737, 1, "projector1.input4.count", "list", 4, 4, false, 1, 0, "", 33},
    {12737, 1, "projector1.input4.interval", "list", 0, 4, false, 1, 0, "", 34},
    {12738, 1, "projector1.input4.length", "number", 0, 8, false, 1, 0, "", 0},
    {12739, 61, "projector1.input4.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {12800, 1, "projector1.power_check.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {12801, 1, "projector1.power_check.count", "list", 4, 4, false, 1, 0, "", 33},
    {12801, 1, "projector1.power_check.interval", "list", 0, 4, false, 1, 0, "", 34},
    {12802, 1, "projector1.power_check.length", "number", 0, 8, false, 1, 0, "", 0},
    {12803, 61, "projector1.power_check.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {12864, 1, "projector1.power_check_on.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {12865, 1, "projector1.power_check_on.count", "list", 4, 4, false, 1, 0, "", 33},
    {12865, 1, "projector1.power_check_on.interval", "list", 0, 4, false, 1, 0, "", 34},
    {12866, 1, "projector1.power_check_on.length", "number", 0, 8, false, 1, 0, "", 0},
    {12867, 61, "projector1.power_check_on.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {12928, 1, "projector1.power_check_off.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {12929, 1, "projector1.power_check_off.count", "list", 4, 4, false, 1, 0, "", 33},
    {12929, 1, "projector1.power_check_off.interval", "list", 0, 4, false, 1, 0, "", 34},
    {12930, 1, "projector1.power_check_off.length", "number", 0, 8, false, 1, 0, "", 0},
    {12931, 61, "projector1.power_check_off.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {13056, 1, "projector1.lamp_check.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {13057, 1, "projector1.lamp_check.count", "list", 4, 4, false, 1, 0, "", 33},
    {13057, 1, "projector1.lamp_check.interval", "list", 0, 4, false, 1, 0, "", 34},
    {13058, 1, "projector1.lamp_check.length", "number", 0, 8, false, 1, 0, "", 0},
    {13059, 61, "projector1.lamp_check.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {13120, 1, "projector1.lamp_check_time.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {13121, 1, "projector1.lamp_check_time.count", "list", 4, 4, false, 1, 0, "", 33},
    {13121, 1, "projector1.lamp_check_time.interval", "list", 0, 4, false, 1, 0, "", 34},
    {13122, 1, "projector1.lamp_check_time.length", "number", 0, 8, false, 1, 0, "", 0},
    {13123, 61, "projector1.lamp_check_time.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {13312, 1, "projector2.power_on.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {13313, 1, "projector2.power_on.count", "list", 4, 4, false, 1, 0, "", 33},
    {13313, 1, "projector2.power_on.interval", "list", 0, 4, false, 1, 0, "", 34},
    {13314, 1, "projector2.power_on.length", "number", 0, 8, false, 1, 0, "", 0},
    {13315, 61, "projector2.power_on.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {13376, 1, "projector2.power_off.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {13377, 1, "projector2.power_off.count", "list", 4, 4, false, 1, 0, "", 33},
    {13377, 1, "projector2.power_off.interval", "list", 0, 4, false, 1, 0, "", 34},
    {13378, 1, "projector2.power_off.length", "number", 0, 8, false, 1, 0, "", 0},
    {13379, 61, "projector2.power_off.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {13440, 1, "projector2.video_cut.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {13441, 1, "projector2.video_cut.count", "list", 4, 4, false, 1, 0, "", 33},
    {13441, 1, "projector2.video_cut.interval", "list", 0, 4, false, 1, 0, "", 34},
    {13442, 1, "projector2.video_cut.length", "number", 0, 8, false, 1, 0, "", 0},
    {13443, 61, "projector2.video_cut.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {13504, 1, "projector2.video_show.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {13505, 1, "projector2.video_show.count", "list", 4, 4, false, 1, 0, "", 33},
    {13505, 1, "projector2.video_show.interval", "list", 0, 4, false, 1, 0, "", 34},
    {13506, 1, "projector2.video_show.length", "number", 0, 8, false, 1, 0, "", 0},
    {13507, 61, "projector2.video_show.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {13568, 1, "projector2.input1.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {13569, 1, "projector2.input1.count", "list", 4, 4, false, 1, 0, "", 33},
    {13569, 1, "projector2.input1.interval", "list", 0, 4, false, 1, 0, "", 34},
    {13570, 1, "projector2.input1.length", "number", 0, 8, false, 1, 0, "", 0},
    {13571, 61, "projector2.input1.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {13632, 1, "projector2.input2.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {13633, 1, "projector2.input2.count", "list", 4, 4, false, 1, 0, "", 33},
    {13633, 1, "projector2.input2.interval", "list", 0, 4, false, 1, 0, "", 34},
    {13634, 1, "projector2.input2.length", "number", 0, 8, false, 1, 0, "", 0},
    {13635, 61, "projector2.input2.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {13696, 1, "projector2.input3.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {13697, 1, "projector2.input3.count", "list", 4, 4, false, 1, 0, "", 33},
    {13697, 1, "projector2.input3.interval", "list", 0, 4, false, 1, 0, "", 34},
    {13698, 1, "projector2.input3.length", "number", 0, 8, false, 1, 0, "", 0},
    {13699, 61, "projector2.input3.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {13760, 1, "projector2.input4.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {13761, 1, "projector2.input4.count", "list", 4, 4, false, 1, 0, "", 33},
    {13761, 1, "projector2.input4.interval", "list", 0, 4, false, 1, 0, "", 34},
    {13762, 1, "projector2.input4.length", "number", 0, 8, false, 1, 0, "", 0},
    {13763, 61, "projector2.input4.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {13824, 1, "projector2.power_check.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {13825, 1, "projector2.power_check.count", "list", 4, 4, false, 1, 0, "", 33},
    {13825, 1, "projector2.power_check.interval", "list", 0, 4, false, 1, 0, "", 34},
    {13826, 1, "projector2.power_check.length", "number", 0, 8, false, 1, 0, "", 0},
    {13827, 61, "projector2.power_check.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {13888, 1, "projector2.power_check_on.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {13889, 1, "projector2.power_check_on.count", "list", 4, 4, false, 1, 0, "", 33},
    {13889, 1, "projector2.power_check_on.interval", "list", 0, 4, false, 1, 0, "", 34},
    {13890, 1, "projector2.power_check_on.length", "number", 0, 8, false, 1, 0, "", 0},
    {13891, 61, "projector2.power_check_on.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {13952, 1, "projector2.power_check_off.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {13953, 1, "projector2.power_check_off.count", "list", 4, 4, false, 1, 0, "", 33},
    {13953, 1, "projector2.power_check_off.interval", "list", 0, 4, false, 1, 0, "", 34},
    {13954, 1, "projector2.power_check_off.length", "number", 0, 8, false, 1, 0, "", 0},
    {13955, 61, "projector2.power_check_off.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {14080, 1, "projector2.lamp_check.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {14081, 1, "projector2.lamp_check.count", "list", 4, 4, false, 1, 0, "", 33},
    {14081, 1, "projector2.lamp_check.interval", "list", 0, 4, false, 1, 0, "", 34},
    {14082, 1, "projector2.lamp_check.length", "number", 0, 8, false, 1, 0, "", 0},
    {14083, 61, "projector2.lamp_check.data", "bytes", 0, 8, false, 1, 0, "", 0},
    {14144, 1, "projector2.lamp_check_time.reserved", "number", 0, 8, false, 1, 0, "", 0},
    {14145, 1, "projector2.lamp_check_time.count", "list", 4, 4, false, 1, 0, "", 33},
    {14145, 1, "projector2.lamp_check_time.interval", "list", 0, 4, false, 1, 0, "", 34},
    {14146, 1, "projector2.lamp_check_time.length", "number", 0, 8, false, 1, 0, "", 0},
    {14147, 61, "projector2.lamp_check_time.data", "bytes", 0, 8, false, 1, 0, "", 0},
}
VALUES = {
    {[0] = "muted", [1] = "beep", },
    {[0] = "standby", [1] = "preset1", [2] = "preset2", },
    {[0] = "always_on", [1] = "off_after_1min", },
    {[0] = "normally_open", [1] = "normally_closed", },
    {[0] = "lock", [1] = "push", },
    {[0] = "off", [1] = "on", },
    {[0] = "preset1", [1] = "preset2", },
    {[0] = "graphic", [1] = "parametric", },
    {[0] = "last_used", [1] = "mode1", [2] = "mode2", [3] = "mode3", [4] = "mode4", [5] = "mode5", },
    {[0] = "no_change", [1] = "pc", [2] = "laptop", [3] = "usb_c", },
    {[0] = "none", [1] = "input1", [2] = "input2", },
    {[0] = "always_off", [1] = "always_on", [2] = "follow_system", },
    {[0] = "start_at_once", [1] = "mode_select", },
    {[0] = "600", [1] = "1200", [2] = "2400", [3] = "4800", [4] = "9600", [5] = "14400", [6] = "19200", [7] = "28800", [8] = "38400", [9] = "56000", [10] = "57600", [11] = "115200", [12] = "128000", [13] = "256000", },
    {[0] = "8", [1] = "9", },
    {[0] = "1", [1] = "0.5", [2] = "2", [3] = "1.5", },
    {[0] = "none", [1] = "odd", [2] = "even", },
    {[0] = "none", [1] = "preset1", [2] = "preset2", [3] = "shutdown", },
    {[0] = "off", [1] = "on", },
    {[0] = "keep_last", [1] = "set_at_start", },
    {[0] = "no_mapping", [1] = "power_off", [2] = "power_on", [3] = "mode1", [4] = "mode2", [5] = "mode3", [6] = "mode4", [7] = "mode5", [8] = "pc_on", [9] = "pc_off", [10] = "proj_on", [11] = "proj_off", [12] = "proj_in1", [13] = "proj_in2", [14] = "proj_in3", [15] = "proj_in4", [16] = "proj_show", [17] = "proj_cut", [18] = "motor1_up", [19] = "motor1_stop", [20] = "motor1_down", [21] = "motor2_up", [22] = "motor2_stop", [23] = "motor2_down", [24] = "proj1_on", [25] = "proj1_off", [26] = "proj1_in1", [27] = "proj1_in2", [28] = "proj1_in3", [29] = "proj1_in4", [30] = "proj1_show", [31] = "proj1_cut", [32] = "proj2_on", [33] = "proj2_off", [34] = "proj2_in1", [35] = "proj2_in2", [36] = "proj2_in3", [37] = "proj2_in4", [38] = "proj2_show", [39] = "proj2_cut", [52] = "rtc1_run", [53] = "rtc2_run", [54] = "rtc3_run", [55] = "rtc4_run", [56] = "rtc5_run", [57] = "rtc6_run", [58] = "rtc7_run", [59] = "rtc8_run", [255] = "none", },
    {[1] = "3840_60hz", [2] = "3840_30hz", [3] = "1080p", [4] = "720p", [5] = "1280x1024", [6] = "1024x768", },
    {[0] = "mute", [1] = "selected", [2] = "full", },
    {[1] = "hdmi_in1", [2] = "hdmi_in2", [3] = "hdmi_in3", [4] = "hdmi_in4", [5] = "usb_c_in", [15] = "no_change", },
    {[0] = "mute", [1] = "hdmi_in1", [2] = "hdmi_in2", [3] = "hdmi_in3", [4] = "hdmi_in4", [5] = "usb_c_in", [6] = "out1_source", },
    {[0] = "disabled", [1] = "pip", [2] = "split2", [3] = "split4", },
    {[0] = "screen_16_9", [1] = "crop_left_right", },
    {[0] = "ir", [2] = "rs232", },
    {[0] = "none", [1] = "input1", [2] = "input2", [3] = "input3", [4] = "input4", },
    {[2] = "pj_ctrl", [3] = "rs232", [4] = "rs485", [7] = "unused", },
    {[1] = "rs485", [3] = "rs232", [6] = "proj", [2] = "pad", [0] = "system", [255] = "none", },
    {[0] = "600", [1] = "1200", [2] = "2400", [3] = "4800", [4] = "9600", [5] = "14400", [6] = "19200", [7] = "28800", [8] = "38400", [9] = "56000", [10] = "57600", [11] = "115200", [12] = "128000", [13] = "256000", [255] = "unset", },
    {[0] = "1", [1] = "2", [2] = "3", [3] = "4", },
    {[0] = "0.5", [1] = "1.0", [2] = "1.5", [3] = "2.0", [4] = "2.5", [5] = "3.0", [6] = "3.5", [7] = "4.0", [8] = "4.5", [9] = "5.0", },
}
STATUS = {
    on = {{1, 0}, },
    preset2 = {{2, 0}, },
    mode = {{2, 1, 1}, {2, 2, 2}, {2, 3, 4}, },
    projectors = {{{3, 0}, }, {{6, 0}, }},
}


local kordex = Proto("kordex", "KORDEX controller and agent protocol")
local kordex_serial = Proto("kordex_serial", "KORDEX serial line")

local DIRECTIONS = { [0] = "to the controller", [1] = "from the controller" }

local pf = {
    protocol = ProtoField.string("kordex.protocol", "Protocol"),
    command = ProtoField.uint8("kordex.command", "Command", base.HEX),
    name = ProtoField.string("kordex.name", "Name"),
    length = ProtoField.uint16("kordex.length", "Length"),
    address = ProtoField.uint32("kordex.address", "Address", base.HEX),
    count = ProtoField.uint16("kordex.count", "Count"),
    field = ProtoField.string("kordex.field", "Field"),
    checksum = ProtoField.uint8("kordex.checksum", "Checksum", base.HEX),
    verdict = ProtoField.string("kordex.verdict", "Verdict"),
    summary = ProtoField.string("kordex.summary", "Summary"),
    data = ProtoField.bytes("kordex.data", "Data"),
}
kordex.fields = { pf.protocol, pf.command, pf.name, pf.length, pf.address, pf.count, pf.field,
                  pf.checksum, pf.verdict, pf.summary, pf.data }
local pf_direction = ProtoField.uint8("kordex_serial.direction", "Direction", base.DEC, DIRECTIONS)
kordex_serial.fields = { pf_direction }

local ex_checksum = ProtoExpert.new("kordex.checksum.bad", "Bad checksum",
                                    expert.group.CHECKSUM, expert.severity.ERROR)
local ex_length = ProtoExpert.new("kordex.length.bad", "Wrong length",
                                  expert.group.MALFORMED, expert.severity.ERROR)
local ex_frame = ProtoExpert.new("kordex.frame.bad", "Not a valid frame",
                                 expert.group.MALFORMED, expert.severity.WARN)
kordex.experts = { ex_checksum, ex_length, ex_frame }

local START_C, END_C, ADDRESS_C = 0xFA, 0xFB, 0x13
local START_A, END_A = 0xFC, 0xFD

local function le(b, at, n)
    local v = 0
    for i = n - 1, 0, -1 do v = v * 256 + (b[at + i] or 0) end
    return v
end

local function printable(b, from, to)
    local t = {}
    for i = from, to do
        local c = b[i]
        if c == nil or c == 0 then break end
        t[#t + 1] = (c >= 0x20 and c < 0x7F) and string.char(c) or "."
    end
    return table.concat(t)
end

-- Texts as the programs show them. A register text is UTF-8: whole characters are kept, a
-- byte that starts no valid character shows as U+FFFD. The identity's texts hold one character
-- per byte (U+0000..U+00FF). Control characters show as '.'.
local REPLACEMENT = "\239\191\189"

local function utf8_text(b, from, to)
    local t, i = {}, from
    while i <= to do
        local c = b[i]
        if c == nil or c == 0 then break end
        local n, low = 0, 0
        if c >= 0xC2 and c <= 0xDF then n, low = 1, 0x80
        elseif c >= 0xE0 and c <= 0xEF then n, low = 2, 0x800
        elseif c >= 0xF0 and c <= 0xF4 then n, low = 3, 0x10000 end
        local cp = n > 0 and c % (2 ^ (6 - n)) or c
        for k = 1, n do
            local d = b[i + k]
            if d == nil or i + k > to or d < 0x80 or d > 0xBF then n = -1; break end
            cp = cp * 64 + d % 64
        end
        if n < 0 or (n > 0 and (cp < low or cp > 0x10FFFF or (cp >= 0xD800 and cp <= 0xDFFF))) then
            t[#t + 1] = REPLACEMENT
            i = i + 1
        elseif n == 0 then
            if c >= 0x80 then t[#t + 1] = REPLACEMENT
            else t[#t + 1] = (c >= 0x20 and c < 0x7F) and string.char(c) or "." end
            i = i + 1
        else
            for k = 0, n do t[#t + 1] = string.char(b[i + k]) end
            i = i + n + 1
        end
    end
    return table.concat(t)
end

local function byte_text(b, from, to)
    local t = {}
    for i = from, to do
        local c = b[i]
        if c == nil or c == 0 then break end
        if c < 0x20 or (c >= 0x7F and c < 0xA0) then t[#t + 1] = "."
        elseif c < 0x80 then t[#t + 1] = string.char(c)
        else t[#t + 1] = string.char(0xC0 + math.floor(c / 64), 0x80 + c % 64) end
    end
    return table.concat(t)
end

local function table_of(tvb, offset, length)
    local b = {}
    for i = 0, length - 1 do b[i] = tvb(offset + i, 1):uint() end
    return b
end

-- The length of the piece at the head: a whole frame, or the bytes up to the next start byte.
local function next_piece(b, at, n)
    local function is_start(c) return c == START_C or c == START_A end
    local function next_start(from)
        for i = from, n - 1 do if is_start(b[at + i]) then return i end end
        return n
    end
    if not is_start(b[at]) then return next_start(1) end
    local agent = b[at] == START_A
    local row = agent and AGENT[b[at + 1]] or COMMANDS[b[at + 2]]
    local length = 0
    if row then
        length = row[2]
        if row[3] ~= 0 then
            if n < row[3] + 2 then return n end
            length = length + le(b, at + row[3], 2)
        end
        if n >= length and b[at + length - 1] == (agent and END_A or END_C) then return length end
    end
    local nxt = next_start(1)
    if nxt < n then
        if length ~= 0 then return math.min(nxt, length) end
        return nxt
    end
    if length ~= 0 and n >= length then return length end
    return n
end

local function field_value(b, base_at, f)
    -- f: address, bytes, name, kind, shift, bits, signed, step, decimals, unit, values
    local at = base_at
    local kind = f[4]
    if kind == "text" then return utf8_text(b, at, at + f[2] - 1) end
    if kind == "ip" then
        return string.format("%d.%d.%d.%d", b[at], b[at + 1], b[at + 2], b[at + 3])
    end
    if kind == "bytes" then
        local t = {}
        for i = 0, f[2] - 1 do t[#t + 1] = string.format("%02X", b[at + i]) end
        return table.concat(t, " ")
    end
    local raw = math.floor(le(b, at, f[2]) / 2 ^ f[5]) % 2 ^ f[6]
    if f[7] and raw >= 2 ^ (f[6] - 1) then raw = raw - 2 ^ f[6] end
    if kind == "list" then
        local names = VALUES[f[11]]
        return (names and names[raw]) or string.format("%d", raw)
    end
    local text
    if f[9] > 0 then
        text = string.format("%." .. f[9] .. "f", raw * f[8] / 10 ^ f[9])
    else
        text = string.format("%d", raw * f[8])
    end
    if f[10] ~= "" then text = text .. " " .. f[10] end
    return text
end

-- Adds the catalogue fields a register range holds; returns the summary of the first few.
local function registers(tree, b, data_at, address, count, with_values)
    local shown, more, parts = 0, 0, {}
    for _, f in ipairs(FIELDS) do
        if f[1] >= address + count then break end
        if f[1] >= address and f[1] + f[2] <= address + count then
            local text = f[3]
            if with_values then text = text .. " = " .. field_value(b, data_at + f[1] - address, f) end
            tree:add(pf.field, text)
            if shown < 3 then parts[#parts + 1] = text; shown = shown + 1 else more = more + 1 end
        end
    end
    local s = table.concat(parts, ", ")
    if more > 0 then s = s .. string.format(", +%d more", more) end
    return s
end

local function bits_set(b, data_at, rows)
    local v = 0
    for _, r in ipairs(rows) do
        if math.floor((b[data_at + r[1]] or 0) / 2 ^ r[2]) % 2 == 1 then v = v + (r[3] or 1) end
    end
    return v
end

local function status_text(b, data_at)
    local s = string.format("power %s, preset %d, mode %d",
                            bits_set(b, data_at, STATUS.on) ~= 0 and "on" or "off",
                            bits_set(b, data_at, STATUS.preset2) ~= 0 and 2 or 1,
                            bits_set(b, data_at, STATUS.mode) + 1)
    for p, rows in ipairs(STATUS.projectors) do
        s = s .. string.format(", projector #%d %s", p, bits_set(b, data_at, rows) ~= 0 and "on" or "off")
    end
    return s
end

local function summary(tree, agent, code, b, at, n)
    local d = at + 3
    local nd = n - 5
    if agent then
        if code == 0x50 and n >= 14 then
            return string.format("pc %02x:%02x:%02x:%02x:%02x:%02x", b[at + 8], b[at + 9], b[at + 10],
                                 b[at + 11], b[at + 12], b[at + 13])
        elseif code == 0x11 and n >= 8 then
            return string.format("controller %02x:%02x:%02x:%02x:%02x:%02x", b[at + 2], b[at + 3],
                                 b[at + 4], b[at + 5], b[at + 6], b[at + 7])
        elseif code == 0x51 and n >= 3 then
            return b[at + 2] == 1 and "power-off request" or "no request"
        elseif code == 0x12 and n >= 3 then
            return string.format("countdown %d s", b[at + 2])
        end
        return ""
    end
    if (code == 0x0A or code == 0x0B or code == 0x0E or code == 0x8A) and nd >= 6 then
        local address, count = le(b, d, 4), le(b, d + 4, 2)
        tree:add(pf.address, address)
        tree:add(pf.count, count)
        if code == 0x0E then return string.format("%08X, %d bytes", address, count) end
        local with_values = code ~= 0x0A
        local have = with_values and math.min(count, nd - 6) or count
        return string.format("%04X, %d bytes: ", address, count)
               .. registers(tree, b, d + 6, address, have, with_values)
    elseif code == 0x8E and nd >= 4 then
        tree:add(pf.address, le(b, d, 4))
        return string.format("%08X", le(b, d, 4))
    elseif code == 0x40 and nd >= 1 then
        return SYSTEM[b[d]] or string.format("code %02X", b[d])
    elseif code == 0x50 and nd >= 1 then
        return b[d] == 1 and "connect" or (b[d] == 0 and "disconnect" or string.format("%02X", b[d]))
    elseif code == 0x90 and nd >= 1 then
        return b[d] == 1 and "connected" or string.format("status %02X", b[d])
    elseif (code == 0x4D or code == 0x8C or code == 0x8D) and nd >= 7 then
        if b[d + 1] == 0 or b[d + 2] == 0 or b[d] == 0xC1 or b[d + 1] == 0xC2 or b[d + 2] == 0xC3 then
            return "not set"
        end
        return string.format("%04d-%02d-%02d %02d:%02d:%02d", b[d] + 2000, b[d + 1], b[d + 2],
                             b[d + 4], b[d + 5], b[d + 6])
    elseif (code == 0x57 or code == 0x97) and nd >= 3 then
        return string.format("channel %d, level %d%s", b[d], b[d + 2] % 128,
                             b[d + 2] >= 128 and ", muted" or "")
    elseif code == 0x6A and nd >= 2 then
        return string.format("output %d <- input %d", b[d], b[d + 1])
    elseif code == 0x81 and nd >= 16 then
        return "status: " .. status_text(b, d)
    elseif code == 0x82 and nd >= 48 then
        return "status: " .. status_text(b, d)
    elseif code == 0x85 and nd >= 48 then
        return string.format("\"%s\", firmware %d.%d.%d.%d, hdmi \"%s\"", byte_text(b, d, d + 19),
                             b[d + 20], b[d + 21], b[d + 22], b[d + 23], byte_text(b, d + 24, d + 43))
    elseif code == 0xB0 and nd >= 4 then
        local count = math.min(le(b, d + 2, 2), nd - 4)
        local port = b[d] == 0x20 and " (projector #1)" or (b[d] == 0x40 and " (projector #2)" or "")
        return string.format("port %02X%s, %d bytes \"%s\"", b[d], port, count,
                             printable(b, d + 4, d + 3 + count))
    elseif (code == 0x80 or code == 0x8B or code == 0x8F or code == 0x84) and nd >= 1 then
        return string.format("status %02X", b[d])
    end
    return ""
end

-- One piece: a frame of either protocol, or bytes that are none. Returns its name.
local function dissect_piece(tvb, b, at, n, tree)
    local agent = b[at] == START_A
    local framed = b[at] == START_C or agent
    local item = tree:add(kordex, tvb(at, n))
    if not framed or n < 2 then
        item:add(pf.name, "bytes")
        item:add(pf.verdict, "not a frame")
        item:add_proto_expert_info(ex_frame)
        item:append_text(": bytes")
        return "bytes"
    end
    local code_at = agent and 1 or 2
    local code = b[at + code_at]
    local row = code and (agent and AGENT[code] or COMMANDS[code])
    local name = row and row[1] or "unknown"
    item:add(pf.protocol, agent and "agent" or "controller")
    if code then item:add(pf.command, tvb(at + code_at, 1)) end
    item:add(pf.name, name)
    item:add(pf.length, n)
    local faults = {}
    if not agent and b[at + 1] ~= ADDRESS_C then faults[#faults + 1] = "foreign address byte" end
    if not row then
        faults[#faults + 1] = "unknown command"
        item:add_proto_expert_info(ex_frame)
    else
        local expected = row[2]
        if row[3] ~= 0 and n >= row[3] + 2 then expected = expected + le(b, at + row[3], 2) end
        if expected ~= n then
            faults[#faults + 1] = string.format("wrong length (should be %d)", expected)
            item:add_proto_expert_info(ex_length)
        end
    end
    if n >= 4 then
        if b[at + n - 1] ~= (agent and END_A or END_C) then faults[#faults + 1] = "bad end byte" end
        local sum = 0
        for i = 1, n - 3 do sum = (sum + b[at + i]) % 256 end
        sum = sum % 128
        local ck = item:add(pf.checksum, tvb(at + n - 2, 1))
        if b[at + n - 2] ~= sum then
            faults[#faults + 1] = string.format("bad checksum (should be %02X)", sum)
            ck:add_proto_expert_info(ex_checksum)
        end
    end
    local verdict = #faults == 0 and "ok" or table.concat(faults, ", ")
    item:add(pf.verdict, verdict)
    local text = summary(item, agent, code, b, at, n)
    if text ~= "" then item:add(pf.summary, text) end
    item:append_text(": " .. name .. (text ~= "" and (", " .. text) or "")
                     .. (#faults > 0 and (" [" .. verdict .. "]") or ""))
    return name .. (#faults > 0 and " [" .. verdict .. "]" or "")
end

function kordex.dissector(tvb, pinfo, tree)
    local n = tvb:len()
    if n <= 0 then return 0 end
    local b = table_of(tvb, 0, n)
    local names = {}
    local at = 0
    while at < n do
        local len = next_piece(b, at, n - at)
        if len <= 0 then len = n - at end
        names[#names + 1] = dissect_piece(tvb, b, at, len, tree)
        at = at + len
    end
    pinfo.cols.protocol = "KORDEX"
    pinfo.cols.info = table.concat(names, "; ")
    return n
end

function kordex_serial.dissector(tvb, pinfo, tree)
    if tvb:len() < 1 then return 0 end
    local direction = tvb(0, 1):uint()
    local item = tree:add(kordex_serial, tvb(0, 1))
    item:add(pf_direction, tvb(0, 1))
    if direction == 0 then
        pinfo.cols.src, pinfo.cols.dst = "host", "controller"
    else
        pinfo.cols.src, pinfo.cols.dst = "controller", "host"
    end
    kordex.dissector(tvb(1):tvb(), pinfo, tree)
    return tvb:len()
end

local function heuristic(tvb, pinfo, tree)
    if tvb:len() < 4 then return false end
    local first, second = tvb(0, 1):uint(), tvb(1, 1):uint()
    local third = tvb(2, 1):uint()
    if (first == START_C and second == ADDRESS_C and COMMANDS[third])
        or (first == START_A and AGENT[second]) then
        kordex.dissector(tvb, pinfo, tree)
        return true
    end
    return false
end

DissectorTable.get("udp.port"):add(65535, kordex)
kordex:register_heuristic("udp", heuristic)
DissectorTable.get("wtap_encap"):add(wtap_encaps.USER0, kordex_serial)
