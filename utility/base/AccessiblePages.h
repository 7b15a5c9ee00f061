#pragma once

// The stack that holds a tab widget's pages is a plain pane for assistive tools, which skip
// an unnamed pane: a screen reader said "layered pane" on entering every page. Installed
// once, like the list interface, before the first tab widget is made.
namespace AccessiblePages
{
void Install();
} // namespace AccessiblePages
