#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The interface face of the utility: "나눔고딕코딩" (NanumGothicCoding), 9 points, in a normal
// and a bold font. When no installed family carries that name, the face is loaded for this
// process only from its font file and unloaded again at exit.
namespace UiFonts
{
// The face name and the font file name, in the form "face|file".
constexpr const char* s_pszFontResource = "나눔고딕코딩|f_ngc.ttf";
constexpr int s_nPointSize = 9;

// Makes the face available. The file is looked for in the given folders, in order (normally the
// program folder and its fonts folder), then in the system's font folder; the environment
// variable KORDEX_FONT_FILE names a file to use instead. Returns 1 when the face is available
// afterwards, 0 otherwise (the fonts then fall back to the platform's fixed-pitch face).
int Install(const QStringList& lstFolders = {});
// Unloads the fonts Install loaded for the process.
void Uninstall();
// True when Install had to load the file (the family was missing).
bool LoadedPrivately();

// The face name (the part before "|").
QString FaceName();
// The family name the fonts use: the face name, or the installed family that matches it.
QString Family();
// 9-point normal and bold fonts of the interface face, fixed pitch.
QFont Normal();
QFont Bold();
} // namespace UiFonts
