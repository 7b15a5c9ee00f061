#pragma once

#include <functional>
#include <string>

// Where the programs keep and find their files.
namespace DataPaths
{
// Reads one environment variable; null when it is not set.
using GetEnvFn = std::function<const char*(const char*)>;

// The per-user data folder that the utility, the agent and kordexctl share (the utility's
// settings, the agent's LUMOR.ini that the utility writes, extracted firmware images):
// ORVENT_DATA_DIR when set and not empty; else $XDG_DATA_HOME/ORVENT when XDG_DATA_HOME is an
// absolute path (a relative one is ignored, as the XDG rules say); else
// $HOME/.local/share/ORVENT. Empty when none of them gives a folder. Never ends with '/'.
std::string UserDataFolder();
std::string UserDataFolder(const GetEnvFn& fnGetEnv);

// The folder of this user's local sockets (the utility's single-instance socket, the agent's):
// XDG_RUNTIME_DIR when it names a folder; else "kordex-<uid>" in the temporary folder (TMPDIR
// when absolute, else /tmp), made for this user alone and used only while it is a folder of
// this user's that nobody else may enter. Each user of the PC so has sockets of their own.
// Empty when neither gives a folder. Never ends with '/'.
std::string UserRuntimeFolder();
std::string UserRuntimeFolder(const GetEnvFn& fnGetEnv);
// The path of the local socket sName in UserRuntimeFolder(); empty when there is none.
std::string UserSocketPath(const std::string& sName);

// The folder of a program's own read-only files (language files, samples), found by the entry
// sProbe inside it: the program's folder itself when it holds sProbe (the build tree, a copy
// of the program with its files beside it), else <program folder>/../share/kordex when that
// holds sProbe (the installed layout). The program folder when neither does, so that a
// message about a missing file names where it was looked for first.
std::string ProgramFilesFolder(const std::string& sProgramFolder, const std::string& sProbe);
} // namespace DataPaths
