#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The firmware image held in memory for the upload: the whole image file, its size and the
// version taken from its name. One instance serves the whole program.
class CSTM32Fw
{
public:
    CSTM32Fw() = default;
    virtual ~CSTM32Fw() = default;

    // Reads the whole file in one piece, replacing the image held so far (which is freed
    // first). An empty or unreadable file loads nothing. Returns 1 on success, 0 otherwise.
    int Load(const std::string& strPath);
    // Takes an image from memory (tests, benchmarks): the same rules as Load.
    int LoadBytes(std::vector<uint8_t> vImage);
    void Clear();

    const uint8_t* Image() const { return m_vImage.data(); }
    uint32_t Size() const { return m_dwSize; }
    uint32_t Version() const { return m_dwVersion; }
    void SetVersion(uint32_t dwVersion) { m_dwVersion = dwVersion; }

    // Version from a name: the text after the last lower-case 'v', read as four dotted groups of
    // at most two digits each where a third digit starts the next group. No 'v' gives 0.
    static uint32_t VersionFromPath(std::string_view path);

private:
    std::vector<uint8_t> m_vImage;
    uint32_t m_dwSize = 0;
    uint32_t m_dwVersion = 0;
};
