#pragma once

// The equaliser curve for assistive tools: a slider whose value is the chosen band's gain in
// dB (-25 to 25; setting it moves the band as the Up and Down keys do), whose name says the
// band, its frequency and its Q (the curve's owner words it), and whose description is the key
// help. A change of the chosen band or of its values is announced: the name changes with the
// band, the value with the gain.
namespace AccessiblePeqCurve
{
// Installs the interface factory for the curve window once; the window does it when made.
void Install();
} // namespace AccessiblePeqCurve
