#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Firmware packages for tests: a ZIP archive written with minizip from (name, bytes) entries.
struct stZIPENTRY
{
    std::string strName;
    std::vector<uint8_t> vData;
    bool bDeflate = false;
};
bool WriteTestZip(const std::string& strPath, const std::vector<stZIPENTRY>& vEntries);

// Bytes with a recognisable pattern, different per seed.
std::vector<uint8_t> PatternBytes(size_t nCount, uint32_t dwSeed);
