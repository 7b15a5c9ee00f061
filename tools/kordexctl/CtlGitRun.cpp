/*
 * Keeps one mark file per backup run in the git folder and uses the marks of dead runs to decide
 * which leftover lock files may be removed. The constructor creates and locks the mark, Stage
 * rewrites it with the locks about to be taken, and the destructor removes it. Recover reads the
 * other runs' marks: one whose lock can be taken belongs to a dead run. If the mark cannot be
 * created or locked, Stage does nothing and the run goes on without it.
 */
#include "tools/kordexctl/CtlGitRun.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <time.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr const char* s_pszRuns = "kordexctl-runs";

// Equal times count as not older, because a mark and the lock taken right after it can get the
// same time stamp from the file system.
bool NotOlder(const struct stat& a, const struct stat& b)
{
    return a.st_mtim.tv_sec > b.st_mtim.tv_sec ||
           (a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec >= b.st_mtim.tv_nsec);
}
} // namespace

CGitRunMark::CGitRunMark(std::string strGitDir) : m_strGitDir(std::move(strGitDir))
{
    std::error_code ec;
    fs::create_directories(fs::path(m_strGitDir) / s_pszRuns, ec);
    // The pid and the time: a later run with a dead run's pid must not take over its mark.
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    m_strPath = (fs::path(m_strGitDir) / s_pszRuns /
                 (std::to_string(::getpid()) + "-" + std::to_string(ts.tv_sec) + "." +
                  std::to_string(ts.tv_nsec) + ".run"))
                    .string();
    m_hFile = ::open(m_strPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A mark that is not locked would look like a dead run's, so the run does without one.
    if (m_hFile >= 0 && ::flock(m_hFile, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(m_hFile);
        m_hFile = -1;
    }
}

// The file is unlinked while its lock is still held, so another run does not find it unlocked and
// take this run for a killed one.
CGitRunMark::~CGitRunMark()
{
    if (m_hFile < 0)
        return;
    ::unlink(m_strPath.c_str());
    ::close(m_hFile);
}

void CGitRunMark::Stage(const std::vector<std::string>& vLocks)
{
    if (m_hFile < 0)
        return;
    // One path a line, as Recover reads them back. The file is emptied before it is written, so a
    // shorter list leaves no tail of a longer one.
    std::string strText;
    for (const std::string& str : vLocks)
        strText += str + "\n";
    // Written before the locks are taken, so a lock of this stage is never older than the mark.
    if (::ftruncate(m_hFile, 0) == 0 && ::pwrite(m_hFile, strText.data(), strText.size(), 0) >= 0)
        ::fsync(m_hFile);
}

bool CGitRunMark::Recover(const std::vector<std::string>& vLocks, std::vector<std::string>* pvNotes,
                          std::string* pError)
{
    struct stDEAD
    {
        std::string strPath;
        struct stat st;
        std::vector<std::string> vLocks;
    };
    std::vector<stDEAD> vDead;
    bool bOtherAlive = false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(m_strGitDir) / s_pszRuns, ec))
    {
        const std::string strPath = entry.path().string();
        // The run's own mark must be skipped: a second open of it would meet the run's own lock
        // and make it look like another live run.
        if (strPath == m_strPath || entry.path().extension() != ".run")
            continue;
        const int hFile = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (hFile < 0)
            continue;
        if (::flock(hFile, LOCK_EX | LOCK_NB) != 0)
            bOtherAlive = true;
        else
        {
            stDEAD dead{strPath, {}, {}};
            std::ifstream in(strPath);
            for (std::string strLine; std::getline(in, strLine);)
                dead.vLocks.push_back(strLine);
            if (::fstat(hFile, &dead.st) == 0)
                vDead.push_back(std::move(dead));
        }
        ::close(hFile);
    }

    for (const std::string& strLock : vLocks)
    {
        const std::string strPath = (fs::path(m_strGitDir) / strLock).string();
        struct stat st
        {
        };
        // A lock file that is not there is the normal case and needs nothing.
        if (::lstat(strPath.c_str(), &st) != 0)
            continue;
        // With a dead run's mark written at 100 and naming index.lock, a lock from 101 is that
        // run's; one from 99 was there before and is left alone.
        const bool bOurs =
            !bOtherAlive && std::any_of(vDead.begin(), vDead.end(),
                                        [&](const stDEAD& dead)
                                        {
                                            return NotOlder(st, dead.st) &&
                                                   std::find(dead.vLocks.begin(), dead.vLocks.end(),
                                                             strLock) != dead.vLocks.end();
                                        });
        if (!bOurs || ::unlink(strPath.c_str()) != 0)
        {
            *pError = strPath +
                      " is in the way: a git program is writing the repository, or one was killed "
                      "while it wrote. If no git program works on it, remove that file (rm '" +
                      strPath + "') and run the backup again";
            return false;
        }
        pvNotes->push_back("removed " + strPath + ", left by a backup run that was killed");
    }
    // Reached only when no lock is in the way. After a refusal the marks stay, so the next run can
    // still judge by them; they also stay while another run is alive.
    if (!bOtherAlive)
        for (const stDEAD& dead : vDead)
            ::unlink(dead.strPath.c_str());
    return true;
}
