#include "utility/shell/ControllerList.h"

#include <QFile>

namespace ControllerList
{
QStringList ParseText(const QByteArray& byText)
{
    // The file is written in the system's code page, which is the local 8-bit encoding here.
    const QString strText = QString::fromLocal8Bit(byText);
    QStringList vEntries;
    const QStringList vLines = strText.split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < vLines.size(); ++i)
    {
        QString strLine = vLines[i];
        if (strLine.endsWith(QLatin1Char('\r')))
            strLine.chop(1);
        const QStringList vFields = strLine.split(QLatin1Char(','));
        if (vFields.size() < 3)
            continue;
        vEntries << QStringLiteral("[%1::%2] %3")
                        .arg(vFields[0].trimmed(), vFields[1].trimmed(), vFields[2].trimmed());
    }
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
    const qsizetype nSpace = strEntry.lastIndexOf(QLatin1Char(' '));
    return nSpace < 0 ? strEntry : strEntry.mid(nSpace + 1);
}
} // namespace ControllerList
