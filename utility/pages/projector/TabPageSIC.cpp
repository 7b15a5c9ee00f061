#include "utility/pages/projector/TabPageSIC.h"

namespace
{
const stTEXTITEM s_aTexts[] = {
    {23001, "IDC_PAGESIC_HEADER", "컨트롤러 테스트를 실행할 수 있습니다."},
};
} // namespace

CTabPageSIC::CTabPageSIC(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 23000, "IDD_PAGESIC", pParent)
{
    SetTextTable(s_aTexts);
}

void CTabPageSIC::Initialise()
{
    BuildPlaceholder(23001);
}
