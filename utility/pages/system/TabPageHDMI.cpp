#include "utility/pages/system/TabPageHDMI.h"

namespace
{
const stTEXTITEM s_aTexts[] = {
    {3701, "IDC_PAGEHDMI_HEADER", "HDMI 기본 동작을 설정할 수 있습니다."},
};
} // namespace

CTabPageHDMI::CTabPageHDMI(CKordexFunc* pFunc, QWidget* pParent)
    : CTabPage(pFunc, 3700, "IDD_PAGEHDMI", pParent)
{
    SetTextTable(s_aTexts);
}

void CTabPageHDMI::Initialise()
{
    BuildPlaceholder(3701);
}
