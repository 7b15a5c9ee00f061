#include "common/IniFile.h"

#include <cerrno>
#include <cstdint>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/AtomicFile.h"
#include "common/TextTrim.h"

namespace
{
constexpr char s_szBom[] = "\xEF\xBB\xBF";

std::string Trim(const std::string& s)
{
    // The profile functions also treat Ctrl-Z (end of file on old editors) as a blank.
    return std::string(TrimText(s, " \t\r\v\f\x1A"));
}

// Folds only ASCII letters and ignores the locale, so the bytes of UTF-8 characters pass
// unchanged.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string NoLineBreaks(std::string s)
{
    for (char& c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    return s;
}

// Other covers blank lines, comments and lines without a key name; the index skips them, but they
// stay in the line list.
enum class eLine
{
    Other,
    Section,
    Key,
};

// Classifies one line; sName gets the section or key name, sValue the raw value after '='.
eLine ParseLine(const std::string& sLine, std::string& sName, std::string& sValue)
{
    const std::string sText = Trim(sLine);
    if (sText.empty() || sText[0] == ';')
        return eLine::Other;
    if (sText[0] == '[')
    {
        // The last ']' ends the name, so "[a]b]" gives "a]b"; without any ']' the rest of the line
        // is the name.
        const size_t nClose = sText.rfind(']');
        sName = Trim(sText.substr(1, nClose == std::string::npos ? std::string::npos : nClose - 1));
        return eLine::Section;
    }
    // The first '=' splits the line: "a=b=c" is key "a" with the value "b=c".
    const size_t nEq = sText.find('=');
    if (nEq == std::string::npos)
        return eLine::Other;
    sName = Trim(sText.substr(0, nEq));
    if (sName.empty())
        return eLine::Other;
    sValue = sText.substr(nEq + 1);
    return eLine::Key;
}

std::string CookValue(const std::string& sRaw)
{
    std::string s = Trim(sRaw);
    // Trimming came first, so blanks inside the quotes are kept. The size test stops a lone quote
    // from counting as both ends.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return s;
}

// Profile-integer reading: sign, then decimal digits until the first other character. Wraps
// in 32 bits on overflow like the system function instead of invoking undefined behaviour.
int ParseProfileInt(const std::string& s)
{
    size_t i = 0;
    bool bNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        bNegative = s[i++] == '-';
    uint32_t nValue = 0;
    // Unsigned arithmetic wraps by definition: "4294967297" gives 1, and "12ab" stops at 12.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        nValue = nValue * 10u + static_cast<uint32_t>(s[i] - '0');
    if (bNegative)
        nValue = 0u - nValue;
    return static_cast<int>(nValue);
}

bool ReadAll(const std::string& sPath, std::string& sData)
{
    const int fd = ::open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    // A folder can also be opened read-only, so anything but a regular file is turned down before
    // reading.
    bool bOk = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char achChunk[65536];
    while (bOk)
    {
        const ssize_t n = ::read(fd, achChunk, sizeof(achChunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // Zero is the end of the file and means success; a negative result is a read error.
            bOk = n == 0;
            break;
        }
        sData.append(achChunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return bOk;
}

// One mutex serves all paths in this process; it does not hold back other processes.
std::mutex& WriteMutex()
{
    static std::mutex s_mtx;
    return s_mtx;
}
} // namespace

bool CIniFile::Load(const std::string& sPath)
{
    std::string sData;
    if (!ReadAll(sPath, sData))
    {
        Parse({});
        return false;
    }
    Parse(sData);
    return true;
}

void CIniFile::Parse(const std::string& sData)
{
    m_vLines.clear();
    m_bBom = false;
    m_bCrLf = false;
    m_bIndexed = false;

    size_t nPos = 0;
    if (sData.compare(0, 3, s_szBom) == 0)
    {
        m_bBom = true;
        nPos = 3;
    }
    bool bFirstEol = true;
    while (nPos < sData.size())
    {
        size_t nEol = sData.find('\n', nPos);
        if (nEol == std::string::npos)
            nEol = sData.size();
        size_t nEnd = nEol;
        if (nEnd > nPos && sData[nEnd - 1] == '\r')
            --nEnd;
        if (bFirstEol && nEol < sData.size())
        {
            m_bCrLf = nEnd != nEol;
            bFirstEol = false;
        }
        m_vLines.emplace_back(sData, nPos, nEnd - nPos);
        nPos = nEol + 1;
    }
}

bool CIniFile::Save(const std::string& sPath) const
{
    const char* pszEol = m_bCrLf ? "\r\n" : "\n";
    std::string sData = m_bBom ? s_szBom : "";
    for (const std::string& sLine : m_vLines)
    {
        sData += sLine;
        sData += pszEol;
    }

    return AtomicFile::Write(sPath, sData);
}

// Runs from const lookups and changes mutable members without a lock, so threads sharing one
// object need their own locking even for reads.
void CIniFile::Reindex() const
{
    if (m_bIndexed)
        return;
    m_mapSections.clear();
    // The section "" exists even in an empty file; its insert position 0 puts a first key above
    // all headers.
    stSection* pCurrent = &m_mapSections[""];
    pCurrent->nInsertAt = 0;
    std::string sName;
    std::string sValue;
    for (size_t i = 0; i < m_vLines.size(); ++i)
    {
        switch (ParseLine(m_vLines[i], sName, sValue))
        {
        case eLine::Section:
        {
            // A repeated section is ignored as a whole: its first occurrence wins.
            auto [it, bNew] = m_mapSections.try_emplace(Lower(sName));
            // With a null pointer, the keys below a repeated header are skipped until the next new
            // section.
            pCurrent = bNew ? &it->second : nullptr;
            if (pCurrent != nullptr)
                pCurrent->nInsertAt = i + 1;
            break;
        }
        case eLine::Key:
            if (pCurrent != nullptr)
            {
                if (pCurrent->mapKeys.try_emplace(Lower(sName), i).second)
                    pCurrent->vKeys.push_back(sName);
                // Repeated keys move the position as well. For "[A]", "x=1" and a blank line it
                // becomes 2, so a new key lands before the blank line.
                pCurrent->nInsertAt = i + 1;
            }
            break;
        case eLine::Other:
            break;
        }
    }
    m_bIndexed = true;
}

// The pointer leads into the index map, so it must not be used after the next rebuild.
const CIniFile::stSection* CIniFile::FindSection(const std::string& sSection) const
{
    Reindex();
    auto it = m_mapSections.find(Lower(Trim(sSection)));
    return it == m_mapSections.end() ? nullptr : &it->second;
}

bool CIniFile::FindValue(const std::string& sSection, const std::string& sKey,
                         std::string& sValue) const
{
    const stSection* pSection = FindSection(sSection);
    if (pSection == nullptr)
        return false;
    auto it = pSection->mapKeys.find(Lower(Trim(sKey)));
    if (it == pSection->mapKeys.end())
        return false;
    // The index stores only line numbers, so the line is parsed again to get its value.
    std::string sName;
    std::string sRaw;
    ParseLine(m_vLines[it->second], sName, sRaw);
    sValue = CookValue(sRaw);
    return true;
}

std::string CIniFile::GetString(const std::string& sSection, const std::string& sKey,
                                const std::string& sDefault, size_t nMaxLen) const
{
    std::string sValue;
    if (!FindValue(sSection, sKey, sValue))
        sValue = sDefault;
    if (sValue.size() > nMaxLen)
    {
        // sValue[nCut] is the first byte to be dropped. While it is a continuation byte
        // (10xxxxxx), the cut moves back: "aé" is 61 C3 A9, and a limit of 2 leaves "a". A default
        // that is too long is cut the same way.
        size_t nCut = nMaxLen;
        while (nCut > 0 && (static_cast<unsigned char>(sValue[nCut]) & 0xC0) == 0x80)
            --nCut;
        sValue.resize(nCut);
    }
    return sValue;
}

int CIniFile::GetInt(const std::string& sSection, const std::string& sKey, int nDefault) const
{
    std::string sValue;
    // Quotes are already removed here, so a value of "" in quotes also gives the default.
    if (!FindValue(sSection, sKey, sValue) || sValue.empty())
        return nDefault;
    return ParseProfileInt(sValue);
}

// True for a key with an empty value as well, which GetString with its empty default cannot tell
// from a missing key.
bool CIniFile::Has(const std::string& sSection, const std::string& sKey) const
{
    std::string sValue;
    return FindValue(sSection, sKey, sValue);
}

void CIniFile::SetString(const std::string& sSection, const std::string& sKey,
                         const std::string& sValue)
{
    // The names are cleaned before the lookup, so the name searched for is the one that would be
    // written.
    const std::string sSectionName = Trim(NoLineBreaks(sSection));
    const std::string sKeyName = Trim(NoLineBreaks(sKey));
    const std::string sLine = sKeyName + "=" + NoLineBreaks(sValue);

    const stSection* pSection = FindSection(sSectionName);
    if (pSection == nullptr)
    {
        // A blank line sets the new section apart, unless the file is empty or already ends with
        // one.
        if (!m_vLines.empty() && !Trim(m_vLines.back()).empty())
            m_vLines.emplace_back();
        m_vLines.push_back("[" + sSectionName + "]");
        m_vLines.push_back(sLine);
        m_bIndexed = false;
        return;
    }
    auto it = pSection->mapKeys.find(Lower(sKeyName));
    if (it != pSection->mapKeys.end())
    {
        // Same key on the same line: the index stays valid.
        std::string sName;
        std::string sRaw;
        ParseLine(m_vLines[it->second], sName, sRaw);
        // The file's spelling of the key stays, but blanks around it go: setting "  Name = 1" to 2
        // gives "Name=2".
        m_vLines[it->second] = sName + "=" + NoLineBreaks(sValue);
        return;
    }
    m_vLines.insert(m_vLines.begin() + static_cast<std::ptrdiff_t>(pSection->nInsertAt), sLine);
    // The insertion shifts the lines after it, so the stored line numbers no longer hold.
    m_bIndexed = false;
}

std::vector<std::string> CIniFile::Keys(const std::string& sSection) const
{
    const stSection* pSection = FindSection(sSection);
    return pSection == nullptr ? std::vector<std::string>() : pSection->vKeys;
}

namespace Ini
{
std::string GetString(const std::string& sFile, const std::string& sSection,
                      const std::string& sKey, const std::string& sDefault, size_t nMaxLen)
{
    CIniFile ini;
    // The result can be ignored: after a failed load the object is empty and the lookup gives the
    // default.
    ini.Load(sFile);
    return ini.GetString(sSection, sKey, sDefault, nMaxLen);
}

int GetInt(const std::string& sFile, const std::string& sSection, const std::string& sKey,
           int nDefault)
{
    CIniFile ini;
    ini.Load(sFile);
    return ini.GetInt(sSection, sKey, nDefault);
}

bool WriteString(const std::string& sFile, const std::string& sSection, const std::string& sKey,
                 const std::string& sValue)
{
    // Held from load to save; otherwise two threads could start from the same contents and the
    // later save would drop the other's key.
    std::lock_guard<std::mutex> lock(WriteMutex());
    CIniFile ini;
    if (!ini.Load(sFile))
    {
        // Only a missing file may be started afresh; an unreadable one must not be replaced.
        struct stat st
        {
        };
        // lstat() also finds a symbolic link whose target is missing, so that case returns false.
        // With a missing folder the check passes, and Save fails when it creates its temporary
        // file.
        if (::lstat(sFile.c_str(), &st) == 0 || errno != ENOENT)
            return false;
    }
    ini.SetString(sSection, sKey, sValue);
    return ini.Save(sFile);
}
} // namespace Ini
