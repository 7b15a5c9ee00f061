/*
 * Looks for the interface face among the installed families, loads its file for this process if it
 * is missing, and builds the fonts from the result. Install settles the family name that Family,
 * Normal and Bold read from shared file-level state, so it belongs before the first font is built.
 * It needs a running QGuiApplication, as the font database does. With no family settled, Family
 * gives the plain face name and Qt chooses a substitute.
 */
#include "utility/base/UiFonts.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QList>

namespace
{
// The font file of the face as packaged on the system (fonts-nanum-coding).
constexpr const char* s_pszSystemFile = "/usr/share/fonts/truetype/nanum/NanumGothicCoding.ttf";
// The face's Latin family name, under which font databases list it as well.
constexpr const char* s_pszLatinFamily = "NanumGothicCoding";

QList<int> g_lstLoaded;
QString g_strFamily;

QString FileName()
{
    return QString::fromUtf8(UiFonts::s_pszFontResource).section(u'|', 1, 1);
}

// The installed family that matches the face (case-insensitive), or an empty text.
QString FindInstalledFamily()
{
    const QStringList lstFamilies = QFontDatabase::families();
    // The face name is compared with the whole list before the Latin name, so it wins when both
    // are listed. The result keeps the installed spelling.
    for (const QString& strName : {UiFonts::FaceName(), QString::fromLatin1(s_pszLatinFamily)})
        for (const QString& strFamily : lstFamilies)
            if (strFamily.compare(strName, Qt::CaseInsensitive) == 0)
                return strFamily;
    return {};
}
} // namespace

namespace UiFonts
{
QString FaceName()
{
    return QString::fromUtf8(s_pszFontResource).section(u'|', 0, 0);
}

int Install(const QStringList& lstFolders)
{
    // "face|file" splits into exactly two parts; a text without the bar gives one and ends here
    // with 0.
    const QStringList lstParts = QString::fromUtf8(s_pszFontResource).split(u'|');
    if (lstParts.size() != 2)
        return 0;
    g_strFamily = FindInstalledFamily();
    if (!g_strFamily.isEmpty())
        return 1;

    QStringList lstFiles;
    // Read only when no installed family matched. The file goes first in the list, and the folders
    // and the system file are still tried if it is missing or does not load.
    const QString strOverride = qEnvironmentVariable("KORDEX_FONT_FILE");
    if (!strOverride.isEmpty())
        lstFiles << strOverride;
    for (const QString& strFolder : lstFolders)
        lstFiles << strFolder + u'/' + FileName();
    lstFiles << QString::fromLatin1(s_pszSystemFile);

    for (const QString& strFile : lstFiles)
    {
        if (!QFileInfo::exists(strFile))
            continue;
        // A negative id means the file could not be loaded as a font, and the search goes on with
        // the next candidate.
        const int nId = QFontDatabase::addApplicationFont(strFile);
        if (nId < 0)
            continue;
        // The id is the only handle for unloading the font again, and a non-empty list is what
        // LoadedPrivately reports.
        g_lstLoaded << nId;
        const QStringList lstFamilies = QFontDatabase::applicationFontFamilies(nId);
        if (!lstFamilies.isEmpty())
            g_strFamily = lstFamilies.first();
        return 1;
    }
    return 0;
}

void Uninstall()
{
    for (int nId : g_lstLoaded)
        QFontDatabase::removeApplicationFont(nId);
    // Clearing both returns to the state before Install, so a second call here removes nothing.
    g_lstLoaded.clear();
    g_strFamily.clear();
}

bool LoadedPrivately()
{
    return !g_lstLoaded.isEmpty();
}

QString Family()
{
    return g_strFamily.isEmpty() ? FaceName() : g_strFamily;
}

QFont Normal()
{
    QFont font(Family());
    font.setPointSize(s_nPointSize);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    font.setWeight(QFont::Normal);
    return font;
}

QFont Bold()
{
    QFont font = Normal();
    font.setWeight(QFont::Bold);
    return font;
}
} // namespace UiFonts
