#include "common/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile
{
namespace
{
// As many links as the system itself follows before it gives up (ELOOP).
constexpr int s_nMaxLinks = 40;

bool WriteAll(int fd, std::string_view data)
{
    size_t nDone = 0;
    while (nDone < data.size())
    {
        const ssize_t n = ::write(fd, data.data() + nDone, data.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        nDone += static_cast<size_t>(n);
    }
    return true;
}

std::string Reason(const std::string& strWhat, int nError)
{
    return strWhat + ": " + std::strerror(nError);
}
} // namespace

std::string ResolveTarget(const std::string& strPath)
{
    namespace fs = std::filesystem;
    fs::path path(strPath);
    for (int i = 0; i < s_nMaxLinks; ++i)
    {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec)))
            return path.string();
        const fs::path next = fs::read_symlink(path, ec);
        if (ec)
            return path.string();
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path.string();
}

bool SyncFolder(const std::string& strFolder)
{
    const int fd = ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool bOk = ::syncfs(fd) == 0;
    ::close(fd);
    return bOk;
}

bool Write(const std::string& strPath, std::string_view data, bool bSync, std::string* pError)
{
    namespace fs = std::filesystem;
    std::string strIgnored;
    std::string& strError = pError != nullptr ? *pError : strIgnored;
    const fs::path target(ResolveTarget(strPath));

    struct stat stOld
    {
    };
    const bool bExists = ::stat(target.c_str(), &stOld) == 0;
    if (bExists && !S_ISREG(stOld.st_mode))
    {
        strError = target.string() + " is not a regular file";
        return false;
    }
    if (!bExists && errno != ENOENT)
    {
        strError = Reason(target.string(), errno);
        return false;
    }

    static std::atomic<unsigned> s_nSerial{0};
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const fs::path temp =
        folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                  std::to_string(s_nSerial.fetch_add(1)) + ".tmp");
    // Private until it has the old file's mode: a file holding a password is never readable
    // by others, not even for a moment.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          bExists ? 0600 : 0666);
    if (fd < 0)
    {
        strError = Reason(target.string(), errno);
        return false;
    }
    bool bOk = true;
    int nError = 0;
    auto fail = [&](int n)
    {
        if (bOk)
            nError = n;
        bOk = false;
    };
    if (bExists)
    {
        // Owner and group where this user may set them (root, or a group the user is in);
        // elsewhere the file becomes the writer's, as any rewrite by this user would.
        if (::fchown(fd, stOld.st_uid, stOld.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), stOld.st_gid);
        if (::fchmod(fd, stOld.st_mode & 07777) != 0)
            fail(errno);
    }
    if (bOk && !WriteAll(fd, data))
        fail(errno);
    if (bOk && bSync && ::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0)
        fail(errno);
    if (bOk && ::rename(temp.c_str(), target.c_str()) != 0)
        fail(errno);
    if (!bOk)
    {
        ::unlink(temp.c_str());
        strError = Reason(target.string(), nError != 0 ? nError : EIO);
        return false;
    }
    if (bSync)
    {
        if (const int hDir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); hDir >= 0)
        {
            ::fsync(hDir);
            ::close(hDir);
        }
    }
    return true;
}
} // namespace AtomicFile
