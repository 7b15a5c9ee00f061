#include "utility/pages/system/TabPageNETWORK.h"

namespace
{
const stTEXTITEM s_aTexts[] = {
    {2901, "IDC_PAGENETWORK_HEADER", "컨트롤러의 네트워크 및 자동절전 환경를 설정할 수 있습니다."},
};
} // namespace

CTabPageNETWORK::CTabPageNETWORK(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 2900, "IDD_PAGENETWORK", pParent)
{
    SetTextTable(s_aTexts);
}

void CTabPageNETWORK::Initialise()
{
    BuildPlaceholder(2901);
}
