#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The controller list file "ORVENT-LIST.csv" beside the program: a header line, then one
// controller a line as "place 1, place 2, address[:port]". The main form offers each line as a
// list entry "[place 1::place 2] address"; connecting takes the address back out of the entry.
namespace ControllerList
{
inline constexpr const char* s_pszFileName = "ORVENT-LIST.csv";

// Entries of a file's text: every line after the first with at least three fields, each field
// trimmed of white space. Lines end with CR LF (a bare LF is taken as well).
QStringList ParseText(const QByteArray& byText);
// The same for a file; a missing or unreadable file gives no entries.
QStringList ReadFile(const QString& strPath);
// The address an entry stands for: the text after its last space, or the whole text.
QString AddressOf(const QString& strEntry);
} // namespace ControllerList
