#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Command text: the notation in which the byte strings sent to projectors and other equipment
// are shown and typed. Tokens are separated by blanks; each token is one byte: two hexadecimal
// digits ("0D", "ff"), one printable character ("P", "5" is the character 0x35), or one of the
// names SP, CR, LF (any letter case). Both notations are read whatever the display mode, so a
// formatted text always reads back to the same bytes.
namespace CommandText
{
// Bytes a projector command slot holds; the limit both for storing and for re-reading a box.
constexpr size_t s_nSlotBytes = 61;

enum class EParse : uint8_t
{
    Ok,
    BadPiece, // a token that is no byte ("ZZ", "1G", "-1", "105", a control character)
    TooLong,  // more bytes than the limit
};

struct stPARSE
{
    EParse eResult = EParse::Ok;
    std::vector<uint8_t> vBytes; // the bytes read; empty unless eResult is Ok
    // The offending token: its number among the non-empty tokens (from 0) and where it lies in
    // the text in bytes, so that an editor can mark it. For TooLong the first token past the
    // limit.
    size_t nPiece = 0;
    size_t nOffset = 0;
    size_t nLength = 0;

    bool Ok() const { return eResult == EParse::Ok; }
};

// One byte as a token: two upper-case hex digits, or with character display SP for 0x20 and
// the character itself for 0x21..0x7E.
std::string FormatByte(uint8_t byValue, bool bCharDisplay);
// The bytes as tokens joined by single blanks, no trailing blank.
std::string Format(std::span<const uint8_t> bytes, bool bCharDisplay);

// One token to its byte; false for a token that is no byte.
bool ParsePiece(std::string_view strPiece, uint8_t& byValue);
// Reads a text of tokens. Runs of blanks (and blanks at either end) separate tokens and add
// nothing. A text with a token that is no byte, or with more than nLimit bytes, is refused as
// a whole: nothing is cut or guessed.
stPARSE Parse(std::string_view strText, size_t nLimit = s_nSlotBytes);

// Reads a text of tokens as Parse does, and also takes the token CS (any letter case): the
// checksum of the controller's own frames, the sum of every byte read so far except the first,
// modulo 128 (0 while fewer than two bytes precede it). With it a row can hold a whole
// controller frame. The checksum byte counts against the limit like any other.
stPARSE ParseWithChecksum(std::string_view strText, size_t nLimit);

// The text again in the other display mode; a text that does not read is returned unchanged.
std::string Reformat(std::string_view strText, bool bCharDisplay, size_t nLimit = s_nSlotBytes);
} // namespace CommandText
