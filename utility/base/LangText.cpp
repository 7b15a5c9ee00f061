/*
 * Looks up the utility's texts by key and turns them into bodies, captions, window titles and
 * formatted messages. One locked state holds the chosen file, its parsed copy, a cache and the
 * keys asked for; SetLanguageFile replaces the first two and empties the cache, which Text then
 * refills. BuiltIn reads a separate Korean file from the resources and bypasses the cache.
 * FormatText checks a template against its arguments and hands it back untouched on a mismatch.
 */
#include "utility/base/LangText.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <mutex>
#include <set>

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include "common/IniFile.h"

namespace
{
struct stLANGSTATE
{
    // Guards every field below. It is not recursive, so a function holding it must not call
    // another one here that locks, such as Text or LanguageFile.
    std::mutex mtx;
    QString strFile;
    CIniFile ini;
    QHash<QByteArray, QString> mapCache; // key -> text after the escapes
    std::set<std::string> setLookedUp;
};

stLANGSTATE& State()
{
    static stLANGSTATE s_state;
    return s_state;
}

// The Korean file built into the program (the utility's resources), parsed on first use.
const CIniFile& BuiltInFile()
{
    // A local static is initialised once even when threads race for it, and it is const
    // afterwards, so BuiltIn reads it without the mutex. If the resource does not open, the file
    // stays empty.
    static const CIniFile s_ini = []
    {
        CIniFile ini;
        QFile file(QStringLiteral(":/language/utility/Korean.ini"));
        if (file.open(QIODevice::ReadOnly))
            ini.Parse(file.readAll().toStdString());
        return ini;
    }();
    return s_ini;
}

// "\n" and "\r" as two characters in the file stand for a line feed and a carriage return.
QString Unescape(const QString& strRaw)
{
    QString strOut;
    strOut.reserve(strRaw.size());
    for (qsizetype i = 0; i < strRaw.size(); ++i)
    {
        // Other escapes stay as they are, and so does a backslash at the end. A doubled backslash
        // is no escape either: of two backslashes and an n, the first is kept and the second makes
        // a line feed.
        if (strRaw[i] == u'\\' && i + 1 < strRaw.size())
        {
            const QChar ch = strRaw[i + 1];
            if (ch == u'n' || ch == u'r')
            {
                strOut += ch == u'n' ? u'\n' : u'\r';
                ++i;
                continue;
            }
        }
        strOut += strRaw[i];
    }
    return strOut;
}

// Cuts at nMax characters (code points), never inside a surrogate pair.
QString LimitLength(const QString& str, int nMax)
{
    if (str.size() <= nMax)
        return str;
    qsizetype nCut = nMax;
    // Sizes are UTF-16 units, so a character outside the basic plane takes two; when the cut would
    // part them, the whole pair goes and nMax - 1 units remain.
    if (str[nCut - 1].isHighSurrogate())
        --nCut;
    return str.left(nCut);
}

// A key's text in a language file: the reader limits bytes and the text limit counts
// characters, so it asks for enough bytes for the longest UTF-8 text and cuts afterwards.
QString TextOf(const CIniFile& ini, const char* pszKey)
{
    // That is 4 * 8191 = 32764 bytes. The cut comes before Unescape, so an escape counts as two
    // characters against the limit.
    const std::string strRaw = ini.GetString("STRING", pszKey, "", 4 * LangText::s_nMaxText);
    return Unescape(LimitLength(QString::fromUtf8(strRaw), LangText::s_nMaxText));
}

qsizetype LastBreak(const QString& strText)
{
    const qsizetype nAt = strText.lastIndexOf(u'\n');
    return nAt >= 1 ? nAt : -1;
}
} // namespace

namespace LangText
{
void SetLanguageFile(const QString& strPath)
{
    stLANGSTATE& state = State();
    std::lock_guard<std::mutex> lock(state.mtx);
    state.strFile = strPath;
    // A fresh object keeps keys of the previous file from surviving, also when the path is empty
    // or the new file does not load.
    state.ini = CIniFile();
    state.mapCache.clear();
    if (!strPath.isEmpty())
        state.ini.Load(strPath.toStdString());
}

QString LanguageFile()
{
    stLANGSTATE& state = State();
    std::lock_guard<std::mutex> lock(state.mtx);
    return state.strFile;
}

QString Text(const char* pszKey)
{
    if (pszKey == nullptr || *pszKey == '\0')
        return {};
    stLANGSTATE& state = State();
    std::lock_guard<std::mutex> lock(state.mtx);
    state.setLookedUp.insert(pszKey);
    const QByteArray byKey(pszKey);
    auto it = state.mapCache.constFind(byKey);
    if (it != state.mapCache.constEnd())
        return *it;
    const QString strText = TextOf(state.ini, pszKey);
    // An empty result is cached as well, so a missing key is searched for once until the next
    // SetLanguageFile.
    state.mapCache.insert(byKey, strText);
    return strText;
}

QString BuiltIn(const char* pszKey)
{
    if (pszKey == nullptr || *pszKey == '\0')
        return {};
    {
        // The block releases the lock before the text is read, since BuiltInFile needs none.
        stLANGSTATE& state = State();
        std::lock_guard<std::mutex> lock(state.mtx);
        state.setLookedUp.insert(pszKey);
    }
    return TextOf(BuiltInFile(), pszKey);
}

QString Shown(const char* pszKey)
{
    // An empty path alone selects the built-in text; a key missing from a chosen file stays empty.
    // LanguageFile has released the lock before Text takes it.
    return LanguageFile().isEmpty() ? BuiltIn(pszKey) : Text(pszKey);
}

QString BodyOf(const QString& strText)
{
    const qsizetype nAt = LastBreak(strText);
    return nAt < 0 ? strText : strText.left(nAt);
}

QString CaptionOf(const QString& strText)
{
    const qsizetype nAt = LastBreak(strText);
    return nAt < 0 ? QString() : strText.mid(nAt + 1);
}

QString TitleOf(const QString& strText)
{
    // The access key written after the text in brackets, as Korean and other scripts without
    // the letter in the word show it.
    static const QRegularExpression s_reBracketed(QStringLiteral("\\s*\\(&[^&()]\\)"));
    QString strPlain = strText;
    // Taken out before the loop below, which would drop just the ampersand and leave "(E)" behind.
    strPlain.remove(s_reBracketed);
    QString strTitle;
    strTitle.reserve(strPlain.size());
    for (qsizetype i = 0; i < strPlain.size(); ++i)
    {
        if (strPlain[i] == u'&')
        {
            if (i + 1 < strPlain.size() && strPlain[i + 1] == u'&')
                strTitle += strPlain[++i];
            continue;
        }
        strTitle += strPlain[i];
    }
    // Trimmed before the ellipsis test, since a trailing space would hide the ellipsis, and again
    // at the end, so "Export ..." becomes "Export".
    strTitle = strTitle.trimmed();
    for (const QString& strEllipsis : {QStringLiteral("..."), QStringLiteral("\u2026")})
        if (strTitle.endsWith(strEllipsis))
            strTitle.chop(strEllipsis.size());
    return strTitle.trimmed();
}

QString Body(const char* pszKey)
{
    return BodyOf(Text(pszKey));
}

QString Caption(const char* pszKey)
{
    return CaptionOf(Text(pszKey));
}

QStringList LookedUpKeys()
{
    stLANGSTATE& state = State();
    std::lock_guard<std::mutex> lock(state.mtx);
    QStringList list;
    for (const std::string& strKey : state.setLookedUp)
        list << QString::fromStdString(strKey);
    return list;
}

void ClearLookedUpKeys()
{
    stLANGSTATE& state = State();
    std::lock_guard<std::mutex> lock(state.mtx);
    state.setLookedUp.clear();
}

QString FormatText(const QString& strTemplate, const std::vector<stFORMATARG>& vArgs)
{
    // Scans UTF-8 bytes, where '%' never occurs inside a multi-byte character.
    const std::string strIn = strTemplate.toStdString();
    std::string strOut;
    size_t nArg = 0;
    char szPiece[512];
    for (size_t i = 0; i < strIn.size(); ++i)
    {
        if (strIn[i] != '%')
        {
            strOut += strIn[i];
            continue;
        }
        // One conversion: flags, width, precision, length, conversion letter. Width or
        // precision taken from the arguments ('*') and any unknown letter make the template
        // unusable, as do too few or too many arguments or a kind that does not match.
        size_t j = i + 1;
        std::string strConv = "%";
        while (j < strIn.size() && std::string_view("-+ #0").find(strIn[j]) != std::string::npos)
            strConv += strIn[j++];
        int nDigits = 0;
        // At most three digits are taken, which bounds the padding to 999. In "%1234d" the 4 is
        // then read as the conversion letter, and the template comes back unused.
        while (j < strIn.size() && strIn[j] >= '0' && strIn[j] <= '9' && nDigits++ < 3)
            strConv += strIn[j++];
        if (j < strIn.size() && strIn[j] == '.')
        {
            strConv += strIn[j++];
            nDigits = 0;
            while (j < strIn.size() && strIn[j] >= '0' && strIn[j] <= '9' && nDigits++ < 3)
                strConv += strIn[j++];
        }
        // Length letters are dropped, because integers are held as long long: "%5hu" goes to
        // snprintf as "%5llu".
        while (j < strIn.size() && std::string_view("hlLqjzt").find(strIn[j]) != std::string::npos)
            ++j;
        if (j >= strIn.size())
            return strTemplate;
        const char chConv = strIn[j];
        if (chConv == '%')
        {
            strOut += '%';
            i = j;
            continue;
        }
        if (nArg >= vArgs.size())
            return strTemplate;
        const stFORMATARG& arg = vArgs[nArg++];
        int nWritten = -1;
        if (std::string_view("diuxXoc").find(chConv) != std::string::npos)
        {
            if (arg.eKind != stFORMATARG::Integer)
                return strTemplate;
            if (chConv == 'c')
                nWritten = std::snprintf(szPiece, sizeof szPiece, (strConv + 'c').c_str(),
                                         static_cast<int>(arg.llValue));
            else
                nWritten = std::snprintf(szPiece, sizeof szPiece, (strConv + "ll" + chConv).c_str(),
                                         arg.llValue);
        }
        else if (std::string_view("fFeEgGaA").find(chConv) != std::string::npos)
        {
            if (arg.eKind != stFORMATARG::Real)
                return strTemplate;
            strConv += chConv;
            nWritten = std::snprintf(szPiece, sizeof szPiece, strConv.c_str(), arg.dValue);
        }
        else if (chConv == 's')
        {
            if (arg.eKind != stFORMATARG::String)
                return strTemplate;
            strConv += 's';
            // Strings are measured first, as they may be longer than szPiece; the extra byte takes
            // the terminating null and resize removes it.
            const int nNeed = std::snprintf(nullptr, 0, strConv.c_str(), arg.strValue.c_str());
            if (nNeed < 0)
                return strTemplate;
            std::string strPiece(static_cast<size_t>(nNeed) + 1, '\0');
            std::snprintf(strPiece.data(), strPiece.size(), strConv.c_str(), arg.strValue.c_str());
            strPiece.resize(static_cast<size_t>(nNeed));
            strOut += strPiece;
            i = j;
            continue;
        }
        else
            return strTemplate;
        if (nWritten < 0)
            return strTemplate;
        // snprintf returns the length the full text needs, so "%999d" gives 999 while szPiece
        // holds 511 characters; the min keeps append inside the buffer.
        strOut.append(szPiece, std::min<size_t>(static_cast<size_t>(nWritten), sizeof szPiece - 1));
        i = j;
    }
    if (nArg != vArgs.size())
        return strTemplate;
    return LimitLength(QString::fromStdString(strOut), s_nMaxText);
}
} // namespace LangText
