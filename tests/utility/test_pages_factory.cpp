// The thirteen pages: tab order, titles, and that every text key they look up is in both
// shipped language files.
#include <gtest/gtest.h>

#include <QLabel>

#include "common/IniFile.h"
#include "protocol/KordexFunc.h"
#include "tests/utility/test_pages_support.h"
#include "utility/pages/PageFactory.h"
#include "utility/pages/TabPage.h"
#include "utility/base/LangText.h"

namespace
{
TEST(PageFactory, CreatesTheThirteenPagesInTabOrder)
{
    TestApp();
    struct stTAB
    {
        const char* pszClass;
        int nDialog;
        const char* pszTitleKey;
    };
    const stTAB aTabs[] = {
        {"CTabPageSTARTUP", 3000, "IDD_PAGESTARTUP"},
        {"CTabPageHDMI", 3700, "IDD_PAGEHDMI"},
        {"CTabPageDEF", 3300, "IDD_PAGEDEF"},
        {"CTabPageTOUCHLCD", 3500, "IDD_PAGETOUCHLCD"},
        {"CTabPageNETWORK", 2900, "IDD_PAGENETWORK"},
        {"CTabPageMOTOR", 2800, "IDD_PAGEMOTOR"},
        {"CTabPagePROJ", 2700, "IDD_PAGEPROJ"},
        {"CTabPagePROJ", 2700, "IDD_PAGEPROJ2"},
        {"CTabPageSOUND", 5000, "IDD_PAGESOUND"},
        {"CTabPagePROTOCOL", 5200, "IDD_PAGEPROTOCOL"},
        {"CTabPagePROTOCOL", 5200, "IDD_PAGEPROTOCOL"},
        {"CTabPageUPDATE", 2011, "IDD_PAGEUPDATE"},
        {"CTabPageSIC", 23000, "IDD_PAGESIC"},
    };
    CKordexFunc func;
    QWidget host;
    const std::vector<CTabPage*> vPages = CreateTabPages(&func, &host);
    ASSERT_EQ(vPages.size(), std::size(aTabs));
    for (size_t i = 0; i < vPages.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_STREQ(vPages[i]->metaObject()->className(), aTabs[i].pszClass);
        EXPECT_EQ(vPages[i]->DialogId(), aTabs[i].nDialog);
        EXPECT_STREQ(vPages[i]->TitleKey(), aTabs[i].pszTitleKey);
        EXPECT_EQ(vPages[i]->parent(), &host);
        // Refreshing without a controller is harmless on every page.
        vPages[i]->Refresh();
        EXPECT_TRUE(vPages[i]->IsLoaded());
    }
}

TEST(PageFactory, PlaceholderPagesShowTitleAndHeader)
{
    TestApp();
    const QString strFile = QString::fromUtf8(KORDEX_SOURCE_DIR "/language/utility/English.ini");
    LangText::SetLanguageFile(strFile);
    CKordexFunc func;
    QWidget host;
    const std::vector<CTabPage*> vPages = CreateTabPages(&func, &host);
    CTabPage* pHdmi = vPages[1];
    pHdmi->ApplyTexts();
    auto* pHeader = pHdmi->findChild<QLabel*>("3701");
    ASSERT_NE(pHeader, nullptr);
    EXPECT_FALSE(pHeader->text().isEmpty());
    EXPECT_TRUE(pHeader->font().bold());
    bool bTitleShown = false;
    for (QLabel* pLabel : pHdmi->findChildren<QLabel*>())
        bTitleShown = bTitleShown || pLabel->text() == pHdmi->Title();
    EXPECT_TRUE(bTitleShown);
    LangText::SetLanguageFile({});
}

TEST(PageFactory, EveryKeyThePagesLookUpIsInBothLanguageFiles)
{
    TestApp();
    LangText::ClearLookedUpKeys();
    CKordexFunc func;
    QWidget host;
    for (CTabPage* pPage : CreateTabPages(&func, &host))
    {
        pPage->ApplyTexts();
        pPage->Title();
    }
    const QStringList lstKeys = LangText::LookedUpKeys();
    ASSERT_FALSE(lstKeys.isEmpty());
    for (const char* pszLanguage : {"Korean", "English"})
    {
        CIniFile ini;
        ASSERT_TRUE(
            ini.Load(std::string(KORDEX_SOURCE_DIR "/language/utility/") + pszLanguage + ".ini"));
        for (const QString& strKey : lstKeys)
            EXPECT_TRUE(ini.Has("STRING", strKey.toStdString()))
                << pszLanguage << ": " << strKey.toStdString();
    }
}
} // namespace
