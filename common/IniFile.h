#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// Settings, language, agent and projector protocol files are INI text files read with the
// Windows private profile-string rules:
//   - section and key lookups are case-insensitive (ASCII); the names asked for are trimmed;
//   - values are trimmed of surrounding blanks and lose one pair of matching surrounding
//     quotes ("..." or '...'); text after a ';' inside a value is part of the value;
//   - lines whose first non-blank character is ';' are comments; lines without '=' are ignored;
//   - the first occurrence of a section and, inside it, of a key wins;
//   - a UTF-8 byte-order mark is tolerated and kept.
// Writing one key rewrites only that key's line (or adds it at the end of its section, or adds
// the section at the end of the file) and keeps comments, order, the other keys and the file's
// own line endings (LF for new files).
class CIniFile
{
public:
    // False when the file is missing or unreadable; the object is empty then.
    bool Load(const std::string& sPath);
    // The same from the file's text held in memory (a file built into a program).
    void Parse(const std::string& sData);
    // Writes through the one atomic file writer (AtomicFile): mode, owner and links kept.
    bool Save(const std::string& sPath) const;

    // At most nMaxLen bytes of the value (never a partial UTF-8 character); sDefault when the
    // section or key is missing.
    std::string GetString(const std::string& sSection, const std::string& sKey,
                          const std::string& sDefault = "", size_t nMaxLen = 8191) const;
    // Read like the profile-integer function: optional sign, then the leading decimal digits;
    // "0x" is not special, text without digits gives 0; a missing or empty value gives nDefault.
    int GetInt(const std::string& sSection, const std::string& sKey, int nDefault) const;
    bool Has(const std::string& sSection, const std::string& sKey) const;
    // Line breaks inside the names or the value would split the line and forge other keys, so
    // they are written as blanks.
    void SetString(const std::string& sSection, const std::string& sKey, const std::string& sValue);
    // Key names of the section in file order, each once.
    std::vector<std::string> Keys(const std::string& sSection) const;

private:
    struct stSection
    {
        // Where a new key goes: after the last key line, else after the "[name]" line; the
        // lines before the first header form the section "" that has no header line.
        size_t nInsertAt = 0;
        std::unordered_map<std::string, size_t> mapKeys; // lower-case key -> first line
        std::vector<std::string> vKeys;                  // key names in file order
    };

    void Reindex() const;
    const stSection* FindSection(const std::string& sSection) const;
    // The value as the profile functions return it (trimmed, quotes removed), or false.
    bool FindValue(const std::string& sSection, const std::string& sKey, std::string& sValue) const;

    std::vector<std::string> m_vLines; // without line endings
    bool m_bBom = false;
    bool m_bCrLf = false;

    mutable bool m_bIndexed = false;
    mutable std::unordered_map<std::string, stSection> m_mapSections; // lower-case name
};

// One-shot calls in the manner of the Windows private profile functions: every call reads the
// file again, and a write replaces only its key and keeps the rest of the file. Calls from
// different threads on the same file are serialised.
namespace Ini
{
std::string GetString(const std::string& sFile, const std::string& sSection,
                      const std::string& sKey, const std::string& sDefault = "",
                      size_t nMaxLen = 8191);
int GetInt(const std::string& sFile, const std::string& sSection, const std::string& sKey,
           int nDefault);
// Creates the file (not its folder) when missing; false when it cannot be read or written.
bool WriteString(const std::string& sFile, const std::string& sSection, const std::string& sKey,
                 const std::string& sValue);
} // namespace Ini
