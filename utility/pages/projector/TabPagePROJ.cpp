#include "utility/pages/projector/TabPagePROJ.h"

namespace
{
const stTEXTITEM s_aTexts[] = {
    {2701, "IDC_PAGEPROJ_HEADER", "프로텍터 제어 방식을 선택해서 설정할 수 있습니다."},
};
} // namespace

CTabPagePROJ::CTabPagePROJ(CKordexFunc* pFunc, int nProjector, QWidget* pParent)
    : CTabPage(pFunc, 2700, nProjector == 0 ? "IDD_PAGEPROJ" : "IDD_PAGEPROJ2", pParent),
      m_nProjector(nProjector)
{
    SetTextTable(s_aTexts);
}

void CTabPagePROJ::Initialise()
{
    BuildPlaceholder(2701);
}
