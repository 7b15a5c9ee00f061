#include "utility/pages/projector/TabPagePROTOCOL.h"

namespace
{
const stTEXTITEM s_aTexts[] = {
    {5201, "IDC_PAGEPROTOCOL_HEADER", "확장 프로토콜을 설정할 수 있습니다."},
};
} // namespace

CTabPagePROTOCOL::CTabPagePROTOCOL(CKordexFunc* pFunc, int nInstance, QWidget* pParent)
    : CTabPage(pFunc, 5200, "IDD_PAGEPROTOCOL", pParent), m_nInstance(nInstance)
{
    SetTextTable(s_aTexts);
}

void CTabPagePROTOCOL::Initialise()
{
    BuildPlaceholder(5201);
}
