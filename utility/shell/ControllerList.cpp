/*
 * Turns the text of the controller list into display entries and takes the address back out of a
 * chosen entry.
 */
#include "utility/shell/ControllerList.h"

#include <string_view>

#include <QFile>

#include "common/UnitList.h"

namespace ControllerList
{
QStringList ParseText(const QByteArray& byText)
{
    QStringList vEntries;
    // The three strings go into one arg call, so a "%1" inside a place name is not taken for a
    // marker.
    for (const UnitList::stUNIT& unit :
         UnitList::Parse(std::string_view(byText.constData(), size_t(byText.size()))))
        vEntries << QStringLiteral("[%1::%2] %3")
                        .arg(QString::fromStdString(unit.strPlace1),
                             QString::fromStdString(unit.strPlace2),
                             QString::fromStdString(unit.strAddress));
    return vEntries;
}

QStringList ReadFile(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseText(file.readAll());
}

QString AddressOf(const QString& strEntry)
{
    // Places may contain spaces, so the last one counts: "[Main Hall::Stage] unit7" gives "unit7".
    const qsizetype nSpace = strEntry.lastIndexOf(QLatin1Char(' '));
    return nSpace < 0 ? strEntry : strEntry.mid(nSpace + 1);
}
} // namespace ControllerList
