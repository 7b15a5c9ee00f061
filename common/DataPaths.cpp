#include "common/DataPaths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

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

// A folder of this user's own that only this user may enter, made when missing. One that
// another user made or that is a symbolic link is refused: its sockets could be another's.
bool PrivateFolder(const std::string& sPath)
{
    if (::mkdir(sPath.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    {
    };
    if (::lstat(sPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(sPath.c_str(), 0700) == 0;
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

std::string UserRuntimeFolder(const GetEnvFn& fnGetEnv)
{
    const std::string sXdg = Value(fnGetEnv, "XDG_RUNTIME_DIR");
    std::error_code ec;
    if (!sXdg.empty() && sXdg.front() == '/' && fs::is_directory(sXdg, ec))
        return Clean(sXdg);
    std::string sTemp = Value(fnGetEnv, "TMPDIR");
    if (sTemp.empty() || sTemp.front() != '/')
        sTemp = "/tmp";
    const std::string sOwn = Clean(sTemp + "/kordex-" + std::to_string(::getuid()));
    return PrivateFolder(sOwn) ? sOwn : std::string();
}

std::string UserRuntimeFolder()
{
    return UserRuntimeFolder([](const char* pszName) { return std::getenv(pszName); });
}

std::string UserSocketPath(const std::string& sName)
{
    const std::string sFolder = UserRuntimeFolder();
    return sFolder.empty() ? std::string() : sFolder + "/" + sName;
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
