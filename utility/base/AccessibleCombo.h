#pragma once

// Qt tells assistive tools on Linux a drop-down list's current entry as its name and leaves the
// label to a "labelled by" relation, which exists only where a label's buddy is the list. Lists
// in a table of rows (protocol rows, serial settings, matrix outputs) have no such label, so a
// screen reader heard "9600" or "NONE" and nothing of what the list sets. Installed once, this
// gives every QComboBox an interface whose name is its accessible name (the kit's or the
// owner's; the current entry while it has none) and whose value and text are the current entry
// (a screen reader reads a list's text as its value: the name never hides the entry). The popup
// list keeps the shown entry as its selected item, and a key that changes the entry while the
// list is closed moves the accessibility focus to that item, so the new entry is spoken. The
// edit of an editable list and the open/close actions stay as Qt has them.
namespace AccessibleCombo
{
// Installs the interface factory ahead of Qt's. Call it once the application object exists
// and before the first list is made: Qt resolves and keeps a widget's interface at its first
// change (setting its entries already), so lists made before keep Qt's interface.
void Install();
} // namespace AccessibleCombo
