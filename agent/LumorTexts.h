#pragma once

#include <QString>

// The agent's own texts, looked up by their resource numbers.
namespace LumorTexts
{
constexpr int s_nTitle = 128;          // "LUMOR": application and window title
constexpr int s_nAutostartError = 202; // body, a line break, caption
constexpr int s_nCountdownHead = 310;
constexpr int s_nCountdownSeconds = 311; // "%d" = seconds left
constexpr int s_nCountdownHint = 312;
constexpr int s_nNotConfigured = 313;
constexpr int s_nConnected = 314;
constexpr int s_nShutdownRequested = 315;
constexpr int s_nSearching = 316;
constexpr int s_nNotFound = 317;
constexpr int s_nLost = 318;
constexpr int s_nAdapterMissing = 319;
constexpr int s_nCancelled = 320;

// The countdown lines 310-312 also exist in English; the others only in Korean.
void SetEnglish(bool bEnglish);
// The text of a resource number; empty for unknown numbers.
QString Load(int nId);
// Text 311 with the seconds left.
QString FormatSeconds(int nSeconds);
} // namespace LumorTexts
