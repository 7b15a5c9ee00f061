#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

// Every visible text of the utility comes from the chosen language file, section "STRING",
// looked up by key. The file is parsed once when it is chosen; lookups read the parsed copy.
// A missing file, section or key gives an empty text.
namespace LangText
{
constexpr int s_nMaxText = 8191;

// Chooses the language file (full path) and parses it; an empty path means no language.
void SetLanguageFile(const QString& strPath);
QString LanguageFile();

// The text of a key: at most 8,191 characters, the two-character escapes "\n" and "\r" turned
// into a line feed and a carriage return. Empty when the key is missing.
QString Text(const char* pszKey);
// The text of a key in the built-in language: the Korean language file as it was built into
// the program. The pages' controls show it until a language is applied, as a dialog shows the
// texts of its resource. Empty when the key is missing.
QString BuiltIn(const char* pszKey);
// The text of a key in the language chosen, or in the built-in language while none is.
QString Shown(const char* pszKey);
// Message keys hold the body, a line feed and the caption: the caption is what follows the
// last line feed (a line feed in the first character does not count).
QString Body(const char* pszKey);
QString Caption(const char* pszKey);
// The same split on a text already looked up.
QString BodyOf(const QString& strText);
QString CaptionOf(const QString& strText);
// A control's text made a window title: without its access key ("&Export" and "내보내기(&E)"
// give "Export" and "내보내기"; "&&" stays one "&") and without a trailing ellipsis.
QString TitleOf(const QString& strText);

// Every key asked for since the start (or the last ClearLookedUpKeys), so a test can check
// that both shipped language files hold all of them.
QStringList LookedUpKeys();
void ClearLookedUpKeys();

// One printf-style argument, kept with its kind so that the language text's conversions can
// be checked against what the caller passes.
struct stFORMATARG
{
    enum EKind
    {
        Integer,
        Real,
        String,
    } eKind;
    long long llValue = 0;
    double dValue = 0.0;
    std::string strValue;
};

inline stFORMATARG MakeFormatArg(const QString& str)
{
    return {stFORMATARG::String, 0, 0.0, str.toStdString()};
}
inline stFORMATARG MakeFormatArg(const char* psz)
{
    return {stFORMATARG::String, 0, 0.0, psz != nullptr ? psz : ""};
}
inline stFORMATARG MakeFormatArg(const std::string& str)
{
    return {stFORMATARG::String, 0, 0.0, str};
}
template <typename T>
requires std::is_arithmetic_v<T> stFORMATARG MakeFormatArg(T value)
{
    if constexpr (std::is_floating_point_v<T>)
        return {stFORMATARG::Real, 0, static_cast<double>(value), {}};
    else
        return {stFORMATARG::Integer, static_cast<long long>(value), 0.0, {}};
}

// Formats a printf-style template with the arguments. The template usually comes from a
// language file, which the program does not control: when its conversions do not match the
// arguments in number and kind, the template is returned as it stands instead of being used.
QString FormatText(const QString& strTemplate, const std::vector<stFORMATARG>& vArgs);

// The text of a key used as a printf-style template for the arguments (at most 8,191
// characters).
template <typename... Args> QString Format(const char* pszKey, Args&&... args)
{
    return FormatText(Text(pszKey), {MakeFormatArg(std::forward<Args>(args))...});
}
} // namespace LangText
