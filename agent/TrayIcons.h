#pragma once

#include <QIcon>
#include <QImage>

// The tray pictures by their icon numbers: 128 at start, 207 searching, 203 connected,
// 206 shutdown requested, 202 error. Drawn in code at every tray size.
namespace TrayIcons
{
constexpr int s_nStart = 128;
constexpr int s_nError = 202;
constexpr int s_nConnected = 203;
constexpr int s_nShutdown = 206;
constexpr int s_nSearching = 207;

// One picture; a null image for numbers that have none.
QImage Draw(int nIconId, int nSize);
QIcon Icon(int nIconId);
} // namespace TrayIcons
