#include "utility/pages/system/TabPageMOTOR.h"

namespace
{
const stTEXTITEM s_aTexts[] = {
    {2801, "IDC_PAGEMOTOR_HEADER", "프로젝터와 스크린/엘리베이션을 연동할 수 있습니다."},
};
} // namespace

CTabPageMOTOR::CTabPageMOTOR(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 2800, "IDD_PAGEMOTOR", pParent)
{
    SetTextTable(s_aTexts);
}

void CTabPageMOTOR::Initialise()
{
    BuildPlaceholder(2801);
}
