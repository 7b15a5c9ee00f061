#include "utility/pages/PageFactory.h"

#include "utility/pages/audio/TabPageSOUND.h"
#include "utility/pages/lcd/TabPageTOUCHLCD.h"
#include "utility/pages/maintenance/TabPageUPDATE.h"
#include "utility/pages/projector/TabPagePROJ.h"
#include "utility/pages/projector/TabPagePROTOCOL.h"
#include "utility/pages/projector/TabPageSIC.h"
#include "utility/pages/system/TabPageDEF.h"
#include "utility/pages/system/TabPageHDMI.h"
#include "utility/pages/system/TabPageMOTOR.h"
#include "utility/pages/system/TabPageNETWORK.h"
#include "utility/pages/system/TabPageSTARTUP.h"

std::vector<CTabPage*> CreateTabPages(CKordexFunc* pFunc, QWidget* pParent)
{
    std::vector<CTabPage*> vPages = {
        new CTabPageSTARTUP(pFunc, pParent),     new CTabPageHDMI(pFunc, pParent),
        new CTabPageDEF(pFunc, pParent),         new CTabPageTOUCHLCD(pFunc, pParent),
        new CTabPageNETWORK(pFunc, pParent),     new CTabPageMOTOR(pFunc, pParent),
        new CTabPagePROJ(pFunc, 0, pParent),     new CTabPagePROJ(pFunc, 1, pParent),
        new CTabPageSOUND(pFunc, pParent),       new CTabPagePROTOCOL(pFunc, 0, pParent),
        new CTabPagePROTOCOL(pFunc, 1, pParent), new CTabPageUPDATE(pFunc, pParent),
        new CTabPageSIC(pFunc, pParent),
    };
    for (CTabPage* pPage : vPages)
        pPage->Initialise();
    return vPages;
}
