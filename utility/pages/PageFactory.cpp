/*
 * Builds the settings pages, turning a tab number into one concrete page object. CreateTabPages
 * calls CreateTabPage for each number in ascending order, so a page's index in the returned vector
 * is its tab number. Both functions hand pParent to the pages they make.
 */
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

CTabPage* CreateTabPage(int nTab, CKordexFunc* pFunc, QWidget* pParent)
{
    CTabPage* pPage = nullptr;
    switch (nTab)
    {
    case 0:
        pPage = new CTabPageSTARTUP(pFunc, pParent);
        break;
    case 1:
        pPage = new CTabPageHDMI(pFunc, pParent);
        break;
    case 2:
        pPage = new CTabPageDEF(pFunc, pParent);
        break;
    case 3:
        pPage = new CTabPageTOUCHLCD(pFunc, pParent);
        break;
    case 4:
        pPage = new CTabPageNETWORK(pFunc, pParent);
        break;
    case 5:
        pPage = new CTabPageMOTOR(pFunc, pParent);
        break;
    case 6:
        // Tabs 6 and 7 share one class and differ only in the index passed, 0 or 1; tabs 9 and 10
        // do the same with CTabPagePROTOCOL.
        pPage = new CTabPagePROJ(pFunc, 0, pParent);
        break;
    case 7:
        pPage = new CTabPagePROJ(pFunc, 1, pParent);
        break;
    case 8:
        pPage = new CTabPageSOUND(pFunc, pParent);
        break;
    case 9:
        pPage = new CTabPagePROTOCOL(pFunc, 0, pParent);
        break;
    case 10:
        pPage = new CTabPagePROTOCOL(pFunc, 1, pParent);
        break;
    case 11:
        pPage = new CTabPageUPDATE(pFunc, pParent);
        break;
    case 12:
        pPage = new CTabPageSIC(pFunc, pParent);
        break;
    default:
        // Leaves before Initialise, which would otherwise be called through a null pointer.
        return nullptr;
    }
    // Runs once the whole page object is constructed, so callers must not initialise it again.
    pPage->Initialise();
    return pPage;
}

std::vector<CTabPage*> CreateTabPages(CKordexFunc* pFunc, QWidget* pParent)
{
    std::vector<CTabPage*> vPages;
    // The count must match the cases above: 13 gives 0 to 12, all handled, while a larger count
    // would put null entries in the vector.
    for (int nTab = 0; nTab < g_nTabPages; ++nTab)
        vPages.push_back(CreateTabPage(nTab, pFunc, pParent));
    return vPages;
}
