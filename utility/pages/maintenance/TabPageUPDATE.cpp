#include "utility/pages/maintenance/TabPageUPDATE.h"

namespace
{
const stTEXTITEM s_aTexts[] = {
    {2012, "IDC_PAGEUPDATE_HEADER",
     "펌웨어 업그레이드를 적용하여 시스템을 최신버전으로 유지할 수 있습니다."},
};
} // namespace

CTabPageUPDATE::CTabPageUPDATE(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 2011, "IDD_PAGEUPDATE", pParent)
{
    SetTextTable(s_aTexts);
}

void CTabPageUPDATE::Initialise()
{
    BuildPlaceholder(2012);
}
