#pragma once

#include <string>
#include <string_view>

#include "common/DataPaths.h"

// The local socket by which a running program is found and asked to show its window: its
// window title with every character but ASCII letters and digits replaced by '_'
// ("ORVENT.KORDEX UTILITY" -> "ORVENT_KORDEX_UTILITY"). The utility listens on it; the agent,
// which knows the utility only by its title, connects to it.
inline std::string InstanceSocketName(std::string_view title)
{
    std::string strName(title);
    for (char& ch : strName)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')))
            ch = '_';
    return strName;
}

// Where the socket lives: in the user's runtime folder, so that every user of the PC has a
// utility of their own and the agent finds its own user's. Empty when the user has no such
// folder.
inline std::string InstanceSocketPath(std::string_view title)
{
    return DataPaths::UserSocketPath(InstanceSocketName(title));
}

// The agent's socket: a running agent listens on it (a second copy that reaches it ends), and
// the utility asks the agent to reload its settings through it. In the runtime folder too.
constexpr const char* g_pszAgentSocketName = "LUMOR";
inline std::string AgentSocketPath()
{
    return DataPaths::UserSocketPath(g_pszAgentSocketName);
}

// What the client sends, and the server's answer once its window is shown.
constexpr const char* g_pszInstanceShow = "SHOW\n";
constexpr const char* g_pszInstanceShown = "1\n";
