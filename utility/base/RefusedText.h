#pragma once

#include <cstddef>
#include <string_view>

#include <QString>

#include "protocol/CommandText.h"

class QLineEdit;
class QWidget;

// A box whose text the utility refused (a command text that does not read, a text too long
// for its row): the box is tinted, its tooltip holds the reason, and the reason goes to the
// main window's status line, so the user learns why nothing was written or sent. Only the
// palette changes: the box keeps its font and style when it is cleared again.
namespace RefusedText
{
// Why a command text was refused, in the current language: the token that is no byte, or the
// byte limit. bChecksum: the text may hold the checksum token CS (external protocol rows).
QString Reason(const CommandText::stPARSE& parsed, std::string_view strText, size_t nLimit,
               bool bChecksum = false);

// The tooltip a box has of its own (what it is, where its label does not say): set through
// SetOwnTip it survives a refusal, which shows the reason there until it is cleared.
void SetOwnTip(QWidget* pWidget, const QString& strTip);

// Marks the box refused with the reason (tooltip and status line), or clears the mark. The
// status line says strSaid when given (the reason with the box's name: the line is not beside
// the box).
void Mark(QLineEdit* pEdit, const QString& strReason, const QString& strSaid = {});
void Clear(QLineEdit* pEdit);
bool IsMarked(const QLineEdit* pEdit);
QString ReasonOf(const QLineEdit* pEdit);

// What an address box takes. Every box of the utility that holds an address reads it by the
// connect box's rule (AddressText): four decimal parts 0-255, or for a server also a name.
enum class EAddress
{
    None,     // no address
    Optional, // an address, or empty for none (0.0.0.0)
    Required, // an address; empty is refused
    Host,     // an address or a host name; empty is refused
};
// Why the text is refused for the rule, in the current language; empty when it reads.
QString AddressReason(const QString& strText, EAddress eRule);
// Why a box of one hardware-address byte is refused (one or two hexadecimal digits).
QString HexByteReason(const QString& strText);
// Marks the box with the reason (named after its label on the status line), or clears its
// mark; true when it was refused.
bool Check(QLineEdit* pEdit, const QString& strReason);

// Puts a text on the main window's status line from any widget below it (a status tip that
// travels up to the window; an empty text is ignored there, so hovering never clears it).
void Say(QWidget* pFrom, const QString& strText);
} // namespace RefusedText
