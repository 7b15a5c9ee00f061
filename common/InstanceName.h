#pragma once

#include <string>
#include <string_view>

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

// What the client sends, and the server's answer once its window is shown.
constexpr const char* g_pszInstanceShow = "SHOW\n";
constexpr const char* g_pszInstanceShown = "1\n";
