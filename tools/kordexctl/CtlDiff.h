#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/KordexInfo.h"
#include "protocol/catalog/FieldCatalog.h"
#include "tools/fleet/CtlConnection.h"

// Comparing two configurations field by field, and register by register where no field is
// named.
namespace CtlDiff
{
struct stFIELDDIFF
{
    const stFIELD* pField;
    std::string strA;
    std::string strB;
};
// Registers wFirst..wLast where bits outside every named field differ.
struct stRANGEDIFF
{
    uint16_t wFirst;
    uint16_t wLast;
};
struct stDIFF
{
    std::vector<stFIELDDIFF> vFields;
    std::vector<stRANGEDIFF> vRanges;
    bool Equal() const { return vFields.empty() && vRanges.empty(); }
};
// Every register block and area of the two records (not the live status).
stDIFF Compare(const stKORDEXCONFIG& a, const stKORDEXCONFIG& b);

// diff A B: 0 equal, 1 different, 2 when a side could not be read.
int Diff(const stCTLCONTEXT& ctx, const std::string& strA, const std::string& strB,
         std::string* pError);
} // namespace CtlDiff
