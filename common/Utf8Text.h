#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as the programs' reports and lists need it: checking, reading a text saved in Latin-1,
// and a form of any bytes that is valid UTF-8 and holds no control characters, for a terminal
// or the journal.
namespace Utf8Text
{
// The bytes of the well-formed character at nAt (1 to 4), or 0 when none starts there (a stray
// continuation byte, an overlong form, a surrogate, a cut sequence).
size_t CharLength(std::string_view str, size_t nAt);
// Its code point; call only where CharLength is not 0.
char32_t CodePoint(std::string_view str, size_t nAt, size_t nLength);

bool IsValid(std::string_view str);

// Each byte one character (ISO 8859-1).
std::string FromLatin1(std::string_view str);

// The text with every control character (C0, DEL, C1) written as \xNN and every byte that
// starts no character as U+FFFD.
std::string Printable(std::string_view str);

// The cells a terminal gives the text: two for a wide character (Hangul, CJK, full-width
// forms, the pictographs), none for a combining mark or a joiner, one for any other character
// and for each byte that starts none. For lining up columns of names in any language.
size_t Columns(std::string_view str);
} // namespace Utf8Text
