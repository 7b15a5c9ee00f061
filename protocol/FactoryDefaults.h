#pragma once

#include <array>
#include <cstdint>

#include "protocol/KordexInfo.h"

// What a controller holds when it leaves the factory: the one table that the device model, the
// stand-in controller's factory reset and kordexctl's "diff defaults" read.
namespace FactoryDefaults
{
using RegisterSpace = ::RegisterSpace;

// Factory contents of a classroom unit: device code, network block with a hardware address,
// mode routing, sound values inside the pages' ranges, projector #1 on RS-232 with its command
// slots, external protocol rows and schedule entries.
const RegisterSpace& Registers();

// The factory registers placed into a configuration record (register blocks and areas; the
// identity and live status stay zero).
void ToConfig(stKORDEXCONFIG* pConfig);

// Status block of a unit that was just switched on at the wall: system off, HDMI outputs on
// their own inputs, the start volumes, projector #1 lamp hours.
std::array<uint8_t, 48> Status();
} // namespace FactoryDefaults
