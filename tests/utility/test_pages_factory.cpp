// The thirteen pages: tab order, titles, and that every text key they look up is in both
// shipped language files.
#include <map>
#include <set>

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

// One check over the tables of every page: ids unique on a page, every bound control texted in
// both language files where it shows a text, every bound field in the catalogue and inside the
// record, radio values distinct in their group, rules naming controls that exist.
TEST(PageFactory, EveryPageTableIsConsistent)
{
    TestApp();
    CKordexFunc func;
    QWidget host;
    CIniFile aIni[2];
    ASSERT_TRUE(aIni[0].Load(KORDEX_SOURCE_DIR "/language/utility/Korean.ini"));
    ASSERT_TRUE(aIni[1].Load(KORDEX_SOURCE_DIR "/language/utility/English.ini"));
    for (CTabPage* pPage : CreateTabPages(&func, &host))
    {
        SCOPED_TRACE(pPage->TitleKey());
        // Ids unique among the page's controls (sub-dialogs check their own).
        std::map<QString, int> mapNames;
        for (QWidget* pWidget : pPage->Binder().Controls())
            ++mapNames[pWidget->objectName()];
        for (const auto& [strName, nCount] : mapNames)
            EXPECT_EQ(nCount, 1) << "id " << strName.toStdString();

        std::map<int, const char*> mapKeys;
        for (const stTEXTITEM& item : pPage->TextTable())
            if (item.pszKey != nullptr)
                mapKeys[item.nId] = item.pszKey;
        std::map<std::string, std::set<int32_t>> mapRadioValues;
        for (const stBIND& bind : pPage->Binder().Bindings())
        {
            SCOPED_TRACE(bind.nId);
            EXPECT_NE(pPage->Control(bind.nId), nullptr);
            for (const std::string& strName : {bind.strField, bind.strField2})
            {
                if (strName.empty() || bind.fnCommand)
                    continue;
                const stFIELD* pField = pPage->Binder().Field(strName);
                ASSERT_NE(pField, nullptr) << strName;
                EXPECT_NE(FieldCatalog::BlockOf(*pField), nullptr) << strName;
            }
            if (bind.eKind == EBind::Radio)
            {
                EXPECT_TRUE(mapRadioValues[bind.strField].insert(bind.nValue).second)
                    << "radio value " << bind.nValue << " twice in " << bind.strField;
            }
            if (bind.eKind == EBind::Radio || bind.eKind == EBind::Check)
            {
                const auto it = mapKeys.find(bind.nId);
                ASSERT_NE(it, mapKeys.end()) << "no text key";
                for (const CIniFile& ini : aIni)
                    EXPECT_TRUE(ini.Has("STRING", it->second)) << it->second;
            }
        }
        for (const stRULE& rule : pPage->Binder().Rules())
            for (int nId : rule.vIds)
                EXPECT_NE(pPage->Control(nId), nullptr) << "rule names " << nId;
    }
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
