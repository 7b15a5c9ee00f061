#pragma once

#include <vector>

#include <QString>

class QWidget;

// What makes a dialog usable by keyboard alone and by a screen reader, done once for every page,
// sub-dialog and the main form from their layouts:
// - reading order: layouts in their order (a grid row by row, a row left to right, a column top
//   to bottom), tab widgets their tab bar and then their pages; widgets outside any layout by
//   their place;
// - names: every control is named after the label beside it (or the label above it), a choice
//   after its own text with its group box or row label in front; numbers describe their range
//   and unit; names are set again whenever the texts are;
// - order: Tab visits the controls in reading order; an exclusive group of radios is one stop,
//   the checked radio (arrow keys move inside the group);
// - no traps: lists and tables take Tab once and let it leave (arrow keys move inside).
namespace AccessKit
{
// A widget with this property set names its own controls (a page, a sub-dialog): a pass over
// a widget that holds it leaves them alone.
constexpr const char* s_pszScope = "kordexAccessScope";
// The section heading a named control stands under (the nearest label outside its row), kept
// for what lists controls away from their page (the room report tells two "MODE #2" apart).
constexpr const char* s_pszSection = "kordexAccessSection";
// A label with this property set is a note (a recommendation, an explanation): it heads and
// names no control.
constexpr const char* s_pszNote = "kordexAccessNote";

// The widgets under pRoot in reading order: labels and controls, containers opened. Other
// windows (dialogs made as children) are left to themselves.
std::vector<QWidget*> ReadingOrder(QWidget* pRoot);
// A widget the user operates (buttons, choices, lists, numbers, edits, sliders, tables, tab
// bars, and custom widgets that take focus by Tab).
bool IsControl(const QWidget* pWidget);
// The controls under pRoot in reading order (every radio, whether a Tab stop or not).
std::vector<QWidget*> Controls(QWidget* pRoot);

// Names and describes every control under pRoot from the texts shown now, except those of
// dialogs inside it that name their own; names set by the widget's owner (not by this kit) are
// kept.
void NameControls(QWidget* pRoot);
// Chains the Tab order of pRoot's controls in reading order, makes each exclusive radio group
// one Tab stop (kept as the checked radio changes) and keeps item views from trapping Tab.
void OrderControls(QWidget* pRoot);
// Both, for a dialog that was just built.
void Apply(QWidget* pRoot);
// Tab on the last Tab stop of pRoot's controls moves to the first, Shift+Tab on the first to
// the last, past the stops Qt keeps for parts of its own widgets (a tab widget's frame, a tab
// bar's scroll arrows). Returns false, moving nothing, when the focus is not on an end. For a
// root's focusNextPrevChild().
bool WrapFocus(QWidget* pRoot, bool bNext);

// A control in a grid without column labels (the serial settings of each port) takes its
// column's text from this language key, after its row label: "485: Bits/s".
void SetColumnKey(QWidget* pWidget, const char* pszKey);

// A label's text as a name: mnemonic marks and a closing colon removed, white space folded.
QString CleanLabel(const QString& strText);
} // namespace AccessKit
