#include "agent/LumorAutostart.h"

#include <cstdlib>
#include <string_view>

#include <QFile>
#include <QFileInfo>

#include "common/AtomicFile.h"

#ifndef LUMOR_AUTOSTART_DEFAULT_DIR
#define LUMOR_AUTOSTART_DEFAULT_DIR "/etc/xdg/autostart"
#endif

namespace LumorAutostart
{
namespace
{
// Characters that make the desktop-entry command line need quotes around an argument.
bool NeedsQuotes(const std::string& s)
{
    // An empty argument has to be written as a pair of quotes, or it would vanish from the command
    // line.
    if (s.empty())
        return true;
    for (const char c : s)
        if (std::string_view(" \t\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos)
            return true;
    return false;
}

std::string QuoteArgument(const std::string& s)
{
    if (!NeedsQuotes(s))
        return s;
    std::string sOut = "\"";
    for (const char c : s)
    {
        // Only these four characters keep a special meaning inside double quotes. For example,
        // /opt/a$b becomes "/opt/a\$b" here, and EscapeValue then doubles the backslash.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            sOut += '\\';
        sOut += c;
    }
    return sOut + "\"";
}

// The value level of a desktop entry: a backslash stands for itself only when doubled.
std::string EscapeValue(const std::string& s)
{
    std::string sOut;
    for (const char c : s)
    {
        if (c == '\\')
            sOut += "\\\\";
        else if (c == '%')
            sOut += "%%"; // a literal percent sign in Exec, not a field code
        else
            sOut += c;
    }
    return sOut;
}

std::string UnescapeValue(const std::string& s)
{
    std::string sOut;
    for (size_t i = 0; i < s.size(); ++i)
    {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (s[i] != '\\' || i + 1 == s.size())
        {
            sOut += s[i];
            continue;
        }
        const char c = s[++i];
        // An unknown escape yields the character itself, which also turns a doubled backslash into
        // one.
        sOut += c == 's' ? ' ' : c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return sOut;
}

std::string CanonicalOrSelf(const std::string& sPath)
{
    // canonicalFilePath is empty for a file that does not exist; the path is then compared as
    // written.
    const QString s = QFileInfo(QString::fromStdString(sPath)).canonicalFilePath();
    return s.isEmpty() ? sPath : s.toStdString();
}
} // namespace

std::string Folder()
{
    // A variable that is set but empty counts as unset.
    const char* psz = std::getenv("LUMOR_AUTOSTART_DIR");
    if (psz != nullptr && *psz != '\0')
        return psz;
    return LUMOR_AUTOSTART_DEFAULT_DIR;
}

std::string EntryPath(const std::string& sFolder)
{
    return sFolder + "/" + s_pszEntryName + ".desktop";
}

std::string EntryText(const std::string& sExePath)
{
    // A line break would end the Exec value early and turn the rest of the path into a separate
    // line. Ensure takes the empty result as failure.
    if (sExePath.find_first_of("\r\n") != std::string::npos)
        return std::string();
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=") +
           s_pszEntryName +
           "\n"
           "Comment=PC power agent of the KORDEX controller\n"
           "Exec=" +
           EscapeValue(QuoteArgument(sExePath)) +
           "\n"
           "Terminal=false\n"
           "NoDisplay=true\n";
}

std::string ExecProgram(const std::string& sEntryText)
{
    size_t nPos = 0;
    bool bInEntry = false;
    std::string sValue;
    bool bFound = false;
    // When nPos equals the size, substr still gives a valid empty line; nPos then moves past the
    // size and the loop ends.
    while (nPos <= sEntryText.size() && !bFound)
    {
        size_t nEnd = sEntryText.find('\n', nPos);
        if (nEnd == std::string::npos)
            nEnd = sEntryText.size();
        std::string sLine = sEntryText.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        if (!sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        if (!sLine.empty() && sLine.front() == '[')
        {
            // Any other group header clears the flag, so an Exec key in a later group is not taken
            // for the entry's own.
            bInEntry = sLine == "[Desktop Entry]";
            continue;
        }
        if (!bInEntry)
            continue;
        const size_t nEq = sLine.find('=');
        if (nEq == std::string::npos)
            continue;
        std::string sKey = sLine.substr(0, nEq);
        while (!sKey.empty() && (sKey.back() == ' ' || sKey.back() == '\t'))
            sKey.pop_back();
        if (sKey != "Exec")
            continue;
        sValue = UnescapeValue(sLine.substr(nEq + 1));
        bFound = true;
    }
    if (!bFound)
        return std::string();

    // The first argument of the command line: quoted with backslash escapes, or up to a blank.
    size_t i = sValue.find_first_not_of(" \t");
    if (i == std::string::npos)
        return std::string();
    std::string sArg;
    if (sValue[i] == '"')
    {
        for (++i; i < sValue.size() && sValue[i] != '"'; ++i)
        {
            // The escaped character is taken literally, so an escaped quote does not end the
            // argument.
            if (sValue[i] == '\\' && i + 1 < sValue.size())
                ++i;
            sArg += sValue[i];
        }
    }
    else
    {
        for (; i < sValue.size() && sValue[i] != ' ' && sValue[i] != '\t'; ++i)
            sArg += sValue[i];
    }
    std::string sOut;
    // Percent signs are undoubled last: 100%% becomes 100%, while a single percent sign stays
    // unchanged.
    for (size_t j = 0; j < sArg.size(); ++j)
    {
        sOut += sArg[j];
        if (sArg[j] == '%' && j + 1 < sArg.size() && sArg[j + 1] == '%')
            ++j;
    }
    return sOut;
}

int Ensure(const std::string& sExePath, const std::string& sFolder)
{
    const QString sEntry = QString::fromStdString(EntryPath(sFolder));
    QFile file(sEntry);
    if (file.open(QIODevice::ReadOnly))
    {
        const std::string sProgram = ExecProgram(file.readAll().toStdString());
        file.close();
        if (!sProgram.empty() && CanonicalOrSelf(sProgram) == CanonicalOrSelf(sExePath))
            return 1;
    }

    const std::string sText = EntryText(sExePath);
    if (sText.empty())
        return 0;
    // An entry in the system folder is read by every user's session: a new one is made
    // readable by all; a rewritten one keeps what the administrator gave it.
    const bool bNew = !QFileInfo::exists(sEntry);
    if (!AtomicFile::Write(EntryPath(sFolder), sText))
        return 0;
    if (bNew)
        QFile::setPermissions(sEntry, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return 1;
}
} // namespace LumorAutostart
