#include "utility/pages/lcd/TabPageTOUCHLCD.h"

namespace
{
const stTEXTITEM s_aTexts[] = {
    {3501, "IDC_PAGETOUCHLCD_HEADER", "패드 및 시스템 절전에 연관된 기능을 설정할 수 있습니다."},
};
} // namespace

CTabPageTOUCHLCD::CTabPageTOUCHLCD(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 3500, "IDD_PAGETOUCHLCD", pParent)
{
    SetTextTable(s_aTexts);
}

void CTabPageTOUCHLCD::Initialise()
{
    BuildPlaceholder(3501);
}
