#include "utility/pages/audio/TabPageSOUND.h"

CTabPageSOUND::CTabPageSOUND(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 5000, "IDD_PAGESOUND", pParent)
{
}

void CTabPageSOUND::Initialise()
{
    BuildPlaceholder(0);
}
