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

// Every text exists in Korean and in English; English is chosen for an English system.
void SetEnglish(bool bEnglish);
// The text of a resource number; empty for unknown numbers.
QString Load(int nId);
// Text 311 with the seconds left.
QString FormatSeconds(int nSeconds);
// What the countdown window says once the power-off was asked for: nResult 1 accepted, 0
// refused (asked again every second); nTries requests so far; a dry run only records them.
QString PowerOffState(int nResult, int nTries, bool bDryRun);
} // namespace LumorTexts
