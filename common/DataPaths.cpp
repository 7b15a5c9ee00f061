/*
 * Derives folders from environment variables and from the program's own location. Candidates are
 * tried in a fixed order, the first usable one is returned, and each folder is normalised by the
 * same helper first.
 */
#include "common/DataPaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace DataPaths
{
namespace
{
constexpr const char* s_pszSubFolder = "ORVENT";

// An unset variable and an empty one both come back as "", so callers need only one test.
std::string Value(const GetEnvFn& fnGetEnv, const char* pszName)
{
    const char* psz = fnGetEnv(pszName);
    return psz != nullptr ? std::string(psz) : std::string();
}

// "/a//b/./c/" -> "/a/b/c"; the root stays "/".
std::string Clean(const std::string& sPath)
{
    std::string s = fs::path(sPath).lexically_normal().string();
    // Normalising keeps a trailing slash, so it is removed here; the size test spares the root.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool Holds(const fs::path& folder, const std::string& sProbe)
{
    // With an error code, exists() reports a failed check as false instead of throwing.
    std::error_code ec;
    return fs::exists(folder / sProbe, ec);
}
} // namespace

std::string UserDataFolder(const GetEnvFn& fnGetEnv)
{
    const std::string sOverride = Value(fnGetEnv, "ORVENT_DATA_DIR");
    if (!sOverride.empty())
        return Clean(sOverride);
    const std::string sXdg = Value(fnGetEnv, "XDG_DATA_HOME");
    if (!sXdg.empty() && sXdg.front() == '/')
        return Clean(sXdg + "/" + s_pszSubFolder);
    const std::string sHome = Value(fnGetEnv, "HOME");
    if (!sHome.empty())
        return Clean(sHome + "/.local/share/" + s_pszSubFolder);
    return std::string();
}

std::string UserDataFolder()
{
    return UserDataFolder([](const char* pszName) { return std::getenv(pszName); });
}

std::string ProgramFilesFolder(const std::string& sProgramFolder, const std::string& sProbe)
{
    const std::string sBeside = Clean(sProgramFolder);
    if (Holds(sBeside, sProbe))
        return sBeside;
    // For "/usr/bin" this gives "/usr/share/kordex"; the ".." is resolved in the text alone.
    const std::string sShared = Clean(sBeside + "/../share/kordex");
    if (Holds(sShared, sProbe))
        return sShared;
    return sBeside;
}
} // namespace DataPaths
