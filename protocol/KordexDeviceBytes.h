#pragma once

// Byte pieces and answer status bytes that the simulated controller's files share; private to
// CKordexDevice's files.

#include <cstdint>
#include <vector>

#include "protocol/CommandTable.h"

namespace KordexDeviceBytes
{
// Answer status bytes.
constexpr uint8_t s_byOk = KANSWER_OK;
constexpr uint8_t s_byFailed = KANSWER_FAILED;
constexpr uint8_t s_byFactoryData = KANSWER_FACTORY_DATA;
constexpr uint8_t s_byIrLearned = KANSWER_IR_LEARNED;
constexpr uint8_t s_byIrCleared = KANSWER_IR_CLEARED;

inline uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline void PutLe32(std::vector<uint8_t>& v, uint32_t dw)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(dw >> (8 * i)));
}
} // namespace KordexDeviceBytes
