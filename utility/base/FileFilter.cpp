#include "utility/base/FileFilter.h"

#include <QStringList>

QString FileDialogFilter(const QString& strWindowsFilter)
{
    const QStringList vParts = strWindowsFilter.split(QLatin1Char('|'));
    QStringList vFilters;
    for (qsizetype i = 0; i + 1 < vParts.size(); i += 2)
    {
        if (vParts[i].isEmpty())
            break;
        QString strPatterns = vParts[i + 1];
        strPatterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" means every file here too.
        strPatterns.replace(QLatin1String("*.*"), QLatin1String("*"));
        // The dialog takes the patterns from the last bracket of an entry, so a description
        // that shows its patterns in brackets gives them up for the real ones.
        QString strText = vParts[i].trimmed();
        const qsizetype nOpen = strText.lastIndexOf(QLatin1Char('('));
        if (strText.endsWith(QLatin1Char(')')) && nOpen > 0)
            strText = strText.left(nOpen).trimmed();
        vFilters << QStringLiteral("%1 (%2)").arg(strText, strPatterns);
    }
    return vFilters.join(QLatin1String(";;"));
}
