#pragma once

#include <initializer_list>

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
} // namespace PageLayout
