/*
 * Writes ZIP archives through minizip, entry by entry in the given order, and makes repeatable
 * bytes to fill the entries with.
 */
#include "tests/support/TestZip.h"

#include <zip.h>

bool WriteTestZip(const std::string& strPath, const std::vector<stZIPENTRY>& vEntries)
{
    zipFile zf = zipOpen64(strPath.c_str(), APPEND_STATUS_CREATE);
    if (zf == nullptr)
        return false;
    bool bOk = true;
    for (const stZIPENTRY& entry : vEntries)
    {
        zip_fileinfo info{};
        // Once a step fails, bOk skips the remaining calls for this and later entries.
        bOk = bOk && zipOpenNewFileInZip64(zf, entry.strName.c_str(), &info, nullptr, 0, nullptr, 0,
                                           nullptr, entry.bDeflate ? Z_DEFLATED : 0,
                                           entry.bDeflate ? Z_BEST_SPEED : 0, 0) == ZIP_OK;
        if (bOk && !entry.vData.empty())
            bOk = zipWriteInFileInZip(zf, entry.vData.data(),
                                      static_cast<unsigned>(entry.vData.size())) == ZIP_OK;
        bOk = bOk && zipCloseFileInZip(zf) == ZIP_OK;
    }
    // zipClose stands first so that it runs after a failed entry too; it releases the handle.
    return zipClose(zf, nullptr) == ZIP_OK && bOk;
}

std::vector<uint8_t> PatternBytes(size_t nCount, uint32_t dwSeed)
{
    std::vector<uint8_t> v(nCount);
    // Seed 0 starts from x = 1. From a state of zero the shifts and XORs would give only zeros.
    uint32_t x = dwSeed * 2654435761u + 1;
    for (auto& by : v)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        by = static_cast<uint8_t>(x);
    }
    return v;
}
