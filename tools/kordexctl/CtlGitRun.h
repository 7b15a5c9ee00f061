#pragma once

#include <string>
#include <vector>

// A backup run's mark in the repository, so that the next run can tell the lock files a killed
// run of ours left (git's own index.lock, a branch's .lock) from those of a git program at work.
//
// Each run keeps .git/kordexctl-runs/PID.run, locked (flock) while it lives and holding the
// lock files it is about to take; the kernel lets go of the lock when the run dies, however it
// dies. A lock file is a dead run's when that run's mark names it and the lock is not older than
// the mark's last stage, and no other run of ours is alive.
class CGitRunMark
{
public:
    explicit CGitRunMark(std::string strGitDir);
    ~CGitRunMark(); // a run that ends takes its mark away
    CGitRunMark(const CGitRunMark&) = delete;
    CGitRunMark& operator=(const CGitRunMark&) = delete;

    // The lock files (relative to the git folder) the run may take from now on; empty: none.
    void Stage(const std::vector<std::string>& vLocks);

    // Before the run writes: removes the lock files that dead runs of ours left, with one note
    // each. False when a lock file is in the way that is not ours to remove (a git program at
    // work, or one that was killed): pError names it and says how to go on.
    bool Recover(const std::vector<std::string>& vLocks, std::vector<std::string>* pvNotes,
                 std::string* pError);

private:
    std::string m_strGitDir;
    std::string m_strPath;
    int m_hFile = -1;
};
