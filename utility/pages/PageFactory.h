#pragma once

#include <vector>

class CKordexFunc;
class CTabPage;
class QWidget;

// The thirteen settings pages in tab order, each created and initialised, all children of
// pParent: start-up, HDMI, start modes, touch LCD, network, motors, projector #1, projector #2,
// sound, external protocol (two), update and maintenance, controller test.
std::vector<CTabPage*> CreateTabPages(CKordexFunc* pFunc, QWidget* pParent);
// The page of one tab (0 .. g_nTabPages - 1), created and initialised; null for another number.
CTabPage* CreateTabPage(int nTab, CKordexFunc* pFunc, QWidget* pParent);

constexpr int g_nTabPages = 13;
