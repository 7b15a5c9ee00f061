#pragma once

#include <initializer_list>
#include <utility>

class QGridLayout;
class QHBoxLayout;
class QWidget;

// The layouts the pages are built from, so that rows and grids line up alike on every page.
namespace PageLayout
{
// Indentation of a section's rows under its title.
constexpr int s_nIndent = 16;

// Widgets side by side from the left, indented, the rest of the line left empty.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int nIndent = s_nIndent, int nSpacing = 8);
// A grid of labelled rows of choices, indented under its section title.
QGridLayout* Grid(int nColumnSpacing = 10);
// Indentation of the fields that belong to a choice or a check box, under its text.
constexpr int s_nChoiceIndent = 36;
// Each label beside its control, one pair a line. bWide: the controls take the rest of the line
// (spins keep their own width); otherwise every control keeps its own width.
QGridLayout* Labelled(std::initializer_list<std::pair<QWidget*, QWidget*>> rows, bool bWide = false,
                      int nIndent = s_nChoiceIndent);
// Choices with the labelled fields that belong to them, in one grid so that every field of the
// section lines up whatever its label says: a row without a label ({nullptr, choice}) is a
// choice at the section's indentation, the others are indented under it like Labelled rows.
QGridLayout* ChoicesAndFields(std::initializer_list<std::pair<QWidget*, QWidget*>> rows);
} // namespace PageLayout
