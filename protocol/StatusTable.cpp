#include "protocol/StatusTable.h"

namespace StatusTable
{
namespace
{
constexpr bool InEnumOrder()
{
    for (size_t i = 0; i < std::size(g_aFields); ++i)
        if (static_cast<size_t>(g_aFields[i].eId) != i)
            return false;
    return true;
}
static_assert(InEnumOrder(), "the status fields are listed in the order of EStatus");

constexpr bool InsideTheStatus()
{
    for (const stSTATUSFIELD& field : g_aFields)
    {
        const int nBytes = field.byBits > 8 ? field.byBits / 8 : 1;
        if (field.byByte + nBytes > s_nBytes ||
            (field.byBits <= 8 && field.byShift + field.byBits > 8))
            return false;
    }
    return true;
}
static_assert(InsideTheStatus(), "every status field lies inside the 48 status bytes");

int ByteCount(const stSTATUSFIELD& field)
{
    return field.byBits > 8 ? field.byBits / 8 : 1;
}
} // namespace

uint32_t Get(std::span<const uint8_t, s_nBytes> status, EStatus eId)
{
    const stSTATUSFIELD& field = Field(eId);
    if (field.byBits > 8)
    {
        uint32_t dw = 0;
        for (int i = ByteCount(field) - 1; i >= 0; --i)
            dw = dw << 8 | status[size_t(field.byByte + i)];
        return dw;
    }
    const uint32_t dwMask = (1u << field.byBits) - 1;
    return status[field.byByte] >> field.byShift & dwMask;
}

void Set(std::span<uint8_t, s_nBytes> status, EStatus eId, uint32_t dwValue)
{
    const stSTATUSFIELD& field = Field(eId);
    if (field.byBits > 8)
    {
        for (int i = 0; i < ByteCount(field); ++i)
            status[size_t(field.byByte + i)] = static_cast<uint8_t>(dwValue >> (8 * i));
        return;
    }
    const uint32_t dwMask = ((1u << field.byBits) - 1) << field.byShift;
    uint8_t& by = status[field.byByte];
    by = static_cast<uint8_t>((by & ~dwMask) | (dwValue << field.byShift & dwMask));
}

std::span<const uint8_t> Bytes(std::span<const uint8_t, s_nBytes> status, EStatus eId)
{
    const stSTATUSFIELD& field = Field(eId);
    return status.subspan(field.byByte, size_t(ByteCount(field)));
}
} // namespace StatusTable
