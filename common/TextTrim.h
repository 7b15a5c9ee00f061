#pragma once

#include <string_view>

// The text without the blanks at either end (by default spaces, tabs and line ends).
constexpr std::string_view TrimText(std::string_view str, std::string_view svBlanks = " \t\r\n")
{
    const size_t nStart = str.find_first_not_of(svBlanks);
    if (nStart == std::string_view::npos)
        return {};
    return str.substr(nStart, str.find_last_not_of(svBlanks) - nStart + 1);
}
