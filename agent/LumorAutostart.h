#pragma once

#include <string>

// The agent's start with every desktop session: an XDG autostart entry "Lumor-Agent" in the
// system's autostart folder whose command is the agent's executable.
namespace LumorAutostart
{
constexpr const char* s_pszEntryName = "Lumor-Agent";

// LUMOR_AUTOSTART_DIR when set, else the system folder the build was configured with
// (/etc/xdg/autostart unless changed).
std::string Folder();
std::string EntryPath(const std::string& sFolder);

// The whole entry for an executable; empty when the path cannot be written as a command
// (a line break in it).
std::string EntryText(const std::string& sExePath);
// The program of an entry's Exec line, unquoted and unescaped; empty when there is none.
std::string ExecProgram(const std::string& sEntryText);

// 1 when the entry is present and starts sExePath (the same file, followed through links), or
// was written now; 0 when it could not be written.
int Ensure(const std::string& sExePath, const std::string& sFolder);
} // namespace LumorAutostart
