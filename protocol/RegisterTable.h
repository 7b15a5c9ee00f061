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

// The blocks 0..12 of g_aRegBlocks come first; the four areas follow them.
constexpr int g_nRegBlocksBeforeAreas = 13;
// An area is written in pieces the controller takes in one frame each: one protocol row, one
// infrared code or one projector command slot.
struct stREGAREA
{
    uint16_t wAddress;
    uint16_t wSize;
    uint16_t wPiece;
};
extern const stREGAREA g_aRegAreas[4];

// The external protocol: rows of 128 bytes from the area at 0x1000; the trigger of row n is a
// byte at 0x0300 + n.
constexpr uint16_t g_wExtRowArea = 0x1000;
constexpr uint16_t g_wExtTriggerBlock = 0x0300;

// Projector 1 and 2: a header block each and an area of command slots of 64 bytes.
constexpr std::array<uint16_t, 2> g_awProjectorHeader = {0x0700, 0x0780};
constexpr std::array<uint16_t, 2> g_awProjectorSlotArea = {0x3000, 0x3400};
constexpr uint16_t g_nProjectorSlotBytes = 64;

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
// A read answer from the first infrared code up to this address refreshes the first projector
// page (the controller's own bound, far past the register space).
constexpr uint32_t g_dwProjectorRefreshEnd = 0x2000000;
