/*
 * Reads a firmware file into memory and derives a version number from a file name. Load gathers
 * the file in chunks and hands them to LoadBytes, which sets image and size together. Both begin
 * with Clear, so a failed call leaves no image behind.
 */
#include "protocol/firmware/Stm32Fw.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

int CSTM32Fw::Load(const std::string& strPath)
{
    Clear();
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    std::vector<uint8_t> vImage;
    uint8_t abyChunk[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, abyChunk, sizeof(abyChunk));
        if (n == 0)
            break;
        if (n < 0)
        {
            ::close(fd);
            return 0;
        }
        vImage.insert(vImage.end(), abyChunk, abyChunk + n);
        // The size travels as a 32-bit value in the finish command.
        if (vImage.size() > UINT32_MAX)
        {
            ::close(fd);
            return 0;
        }
    }
    ::close(fd);
    return LoadBytes(std::move(vImage));
}

int CSTM32Fw::LoadBytes(std::vector<uint8_t> vImage)
{
    Clear();
    if (vImage.empty() || vImage.size() > UINT32_MAX)
        return 0;
    m_vImage = std::move(vImage);
    m_dwSize = static_cast<uint32_t>(m_vImage.size());
    return 1;
}

void CSTM32Fw::Clear()
{
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(m_vImage);
    m_dwSize = 0;
    // Loading zeroes the version too, so SetVersion has to come after it.
    m_dwVersion = 0;
}

uint32_t CSTM32Fw::VersionFromPath(std::string_view path)
{
    const size_t nV = path.rfind('v');
    if (nV == std::string_view::npos)
        return 0;
    uint8_t abyGroup[4] = {0, 0, 0, 0};
    int g = 0;
    int c = 0;
    // "fw_v1.12.3.bin" gives the groups 1, 12, 3 and 0, thus 0x010C0300; letters are skipped.
    for (char ch : path.substr(nV + 1))
    {
        if (ch == '.')
        {
            if (g < 4)
                ++g;
            c = 0;
        }
        else if (ch >= '0' && ch <= '9' && g < 4)
        {
            const bool bThird = c == 2;
            if (bThird)
                ++g;
            if (g < 4)
                abyGroup[g] = static_cast<uint8_t>(abyGroup[g] * 10 + (ch - '0'));
            c = bThird ? 0 : c + 1;
        }
    }
    return uint32_t(abyGroup[0]) << 24 | uint32_t(abyGroup[1]) << 16 | uint32_t(abyGroup[2]) << 8 |
           abyGroup[3];
}
