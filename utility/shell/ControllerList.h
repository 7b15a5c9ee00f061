#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "common/UnitList.h"

// The controller list file beside the program (common/UnitList.h). The main form offers each
// controller as a list entry "[place 1::place 2] address"; connecting takes the address back out
// of the entry.
namespace ControllerList
{
inline constexpr const char* s_pszFileName = UnitList::s_pszFileName;

// Entries of a file's text, one for each controller it lists.
QStringList ParseText(const QByteArray& byText);
// The same for a file; a missing or unreadable file gives no entries.
QStringList ReadFile(const QString& strPath);
// The address an entry stands for: the text after its last space, or the whole text.
QString AddressOf(const QString& strEntry);
} // namespace ControllerList
