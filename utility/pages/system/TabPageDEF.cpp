#include "utility/pages/system/TabPageDEF.h"

namespace
{
const stTEXTITEM s_aTexts[] = {
    {3301, "IDC_PAGEDEF_HEADER",
     "컨트롤러를 시작/종료할 때, 자동으로 제어하는 장치를 설정할 수 있습니다."},
};
} // namespace

CTabPageDEF::CTabPageDEF(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 3300, "IDD_PAGEDEF", pParent)
{
    SetTextTable(s_aTexts);
}

void CTabPageDEF::Initialise()
{
    BuildPlaceholder(3301);
}
