#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// The parsers that read files are fed through one scratch file per fuzzing process, in memory,
// removed when the process ends.
namespace FuzzScratch
{
struct stSCRATCH
{
    std::string sPath;
    ~stSCRATCH() { ::unlink(sPath.c_str()); }
};

// The scratch file's path; pszName tells the targets' files apart.
inline const std::string& Path(const char* pszName)
{
    static const stSCRATCH s_scratch{"/dev/shm/kordex-fuzz-" + std::string(pszName) + "-" +
                                     std::to_string(::getpid())};
    return s_scratch.sPath;
}

// Replaces the file's contents; false when it cannot be written.
inline bool Write(const std::string& sPath, const uint8_t* pData, size_t nSize)
{
    const int fd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool bWritten = ::write(fd, pData, nSize) == static_cast<ssize_t>(nSize);
    ::close(fd);
    return bWritten;
}

// A broken property: stops the run so that libFuzzer keeps the input.
inline void Check(bool bCondition)
{
    if (!bCondition)
        __builtin_trap();
}
} // namespace FuzzScratch
