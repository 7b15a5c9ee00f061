#pragma once

#include <array>
#include <cstdint>

// The controller's register space as a whole, stated once: its size, the end marker that
// closes the read-all sequence, and where the learned infrared codes lie. The blocks and areas
// (g_aRegBlocks) and the read-all table are defined beside these, in RegisterTable.cpp; the
// fields inside them are the catalogue's.

// Register addresses 0x0000..0x37FF: every register block and area of the controller.
constexpr uint32_t g_nRegisterSpace = 0x3800;
using RegisterSpace = std::array<uint8_t, g_nRegisterSpace>;
// The read of this address ends the read-all sequence; the controller answers it with this many
// bytes whatever count was asked for, and they are not stored.
constexpr uint16_t g_wReadEndMarker = 0xA000;
constexpr uint16_t g_wReadEndMarkerCount = 16;

// The network block: the file lists it first, and an import writes it only when asked to.
constexpr uint16_t g_wNetworkBlock = 0x0020;

// Learned infrared codes: function 1..8, output 0..3, one code of 128 bytes each. The IR notice
// names them by function (high nibble) and a bit per output (low nibble).
constexpr uint32_t g_dwIrCodeBase = 0x2000;
constexpr uint32_t g_nIrCodeBytes = 128;
constexpr int g_nIrOutputs = 4;
constexpr uint32_t IrCodeAddress(int nFunction, int nOutput)
{
    return g_dwIrCodeBase +
           g_nIrCodeBytes * static_cast<uint32_t>(g_nIrOutputs * (nFunction - 1) + nOutput);
}
