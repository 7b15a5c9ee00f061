#pragma once

#include <string>
#include <string_view>

// Every file the programs rewrite (configuration files, INI files, the exporter's text file,
// the simulator's firmware image, autostart entries, exported traffic and pictures) is written
// here, so they all follow one policy:
//   - the data goes to a temporary file in the target's folder, which is then renamed over the
//     target: a reader sees the old file or the new one, never a half-written one;
//   - a symbolic link is followed and its final target is rewritten; the link stays;
//   - an existing file keeps its mode and, as far as the system lets this user, its owner and
//     group; the temporary file is private until then, so a secret never lies in a wider mode;
//     a new file gets the usual mode (0666 less the umask);
//   - something that is not a regular file (a folder, a pipe, a device) is never replaced;
//   - with bSync the data, and then the folder entry, are forced to the disk; a caller that
//     writes many files may skip it and sync the file system once (SyncFolder).
// The temporary file's name begins with a dot and ends in ".tmp", so that collectors reading
// "*.prom" or listing "*.cfg" never see it.
namespace AtomicFile
{
// True when the whole text reached the target; on failure the old file is untouched, no
// temporary file remains and pError (when given) says why.
bool Write(const std::string& strPath, std::string_view data, bool bSync = true,
           std::string* pError = nullptr);
// The path a write to strPath replaces: strPath, or the final target of its links.
std::string ResolveTarget(const std::string& strPath);
// Forces everything written into the folder's file system to the disk.
bool SyncFolder(const std::string& strFolder);
} // namespace AtomicFile
