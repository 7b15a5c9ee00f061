// The thirteen pages: tab order, titles, and that every text key they look up is in both
// shipped language files.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "common/IniFile.h"
#include "protocol/KordexFunc.h"
#include "tests/utility/test_pages_support.h"
#include "utility/pages/PageFactory.h"
#include "utility/pages/TabPage.h"
#include "utility/base/LangText.h"
#include "utility/traffic/TrafficWindow.h"

namespace
{
// Builds the whole page set with CreateTabPages from a fresh CKordexFunc and a host widget, then
// checks it by tab index and control id. Controls are found by object name, which is their id in
// decimal. Some tests walk the tables behind the controls and look their keys up in the language
// files; others compare the texts on screen with fixed strings or file entries. The language set
// through LangText outlives a test, so a test that switches it ends by setting an empty path, and
// ApplyTexts has to follow a switch before texts are read from existing pages.
TEST(PageFactory, CreatesTheThirteenPagesInTabOrder)
{
    // Comes before the first QWidget, which Qt allows only once an application object exists.
    TestApp();
    struct stTAB
    {
        const char* pszClass;
        int nDialog;
        const char* pszTitleKey;
    };
    // The row number is the tab index that the later tests use. Rows 6 and 7 share class and
    // dialog and differ in the title key; rows 9 and 10 are alike in all three columns and differ
    // in their control ids, such as 5213 and 5363 below.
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
    // Declared before host so that it is destroyed after it: the pages, which were given this
    // pointer, go when host deletes its children.
    CKordexFunc func;
    QWidget host;
    const std::vector<CTabPage*> vPages = CreateTabPages(&func, &host);
    // Has to stop the test on a mismatch, because the loop runs to vPages.size() and would index
    // past the end of aTabs.
    ASSERT_EQ(vPages.size(), std::size(aTabs));
    for (size_t i = 0; i < vPages.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The meta object reports the nearest class that declares Q_OBJECT, so a page without that
        // macro would show its base's name here.
        EXPECT_STREQ(vPages[i]->metaObject()->className(), aTabs[i].pszClass);
        EXPECT_EQ(vPages[i]->DialogId(), aTabs[i].nDialog);
        EXPECT_STREQ(vPages[i]->TitleKey(), aTabs[i].pszTitleKey);
        EXPECT_EQ(vPages[i]->parent(), &host);
        // Refreshing without a controller is harmless on every page.
        vPages[i]->Refresh();
        EXPECT_TRUE(vPages[i]->IsLoaded());
    }
}

// One check over the tables of every page and of every sub-dialog on it: ids unique on each,
// every bound control texted in both language files where it shows a text, every bound field
// in the catalogue and inside the record, radio values distinct in their group, rules naming
// controls that exist.
void CheckTables(const CBoundWidget& widget, const CIniFile (&aIni)[2])
{
    std::map<QString, int> mapNames;
    // Counted by name rather than by pointer, so two different widgets with the same id add up to
    // 2. A lookup by name would reach just one of them.
    for (QWidget* pWidget : widget.Binder().Controls())
        ++mapNames[pWidget->objectName()];
    for (const auto& [strName, nCount] : mapNames)
        EXPECT_EQ(nCount, 1) << "id " << strName.toStdString();

    // Items without a key are left out. If an id occurs more than once, the last key stays.
    std::map<int, const char*> mapKeys;
    for (const stTEXTITEM& item : widget.TextTable())
        if (item.pszKey != nullptr)
            mapKeys[item.nId] = item.pszKey;
    // Values are kept per field, so two groups may both use 0, while a second 0 within one group
    // makes insert return false.
    std::map<std::string, std::set<int32_t>> mapRadioValues;
    for (const stBIND& bind : widget.Binder().Bindings())
    {
        SCOPED_TRACE(bind.nId);
        EXPECT_NE(widget.Control(bind.nId), nullptr);
        for (const std::string* pName : {&bind.strField, &bind.strField2})
        {
            // An empty name means the binding has no such field, and the names of a binding with a
            // command function are not held to the catalogue.
            if (pName->empty() || bind.fnCommand)
                continue;
            const stFIELD* pField = widget.Binder().Field(*pName);
            // Guards the dereference below. A failure returns from CheckTables alone, so the
            // caller still goes on to the next widget.
            ASSERT_NE(pField, nullptr) << *pName;
            EXPECT_NE(FieldCatalog::BlockOf(*pField), nullptr) << *pName;
        }
        if (!bind.strSpan.empty())
        {
            EXPECT_NE(widget.Binder().SpanOf(bind.strSpan).wCount, 0) << bind.strSpan;
        }
        if (bind.eKind == EBind::Radio)
        {
            EXPECT_TRUE(mapRadioValues[bind.strField].insert(bind.nValue).second)
                << "radio value " << bind.nValue << " twice in " << bind.strField;
        }
        if (bind.eKind == EBind::Radio || bind.eKind == EBind::Check)
        {
            const auto it = mapKeys.find(bind.nId);
            // Guards it->second in the loop below, which would otherwise read through the end
            // iterator.
            ASSERT_NE(it, mapKeys.end()) << "no text key";
            // Has tests that the key is present; whether its text is blank is checked by the test
            // of all looked-up keys.
            for (const CIniFile& ini : aIni)
                EXPECT_TRUE(ini.Has("STRING", it->second)) << it->second;
        }
        // Zero stands for no detour; any other value is the id of a control that must have a
        // binding of its own.
        if (bind.nThrough != 0)
        {
            EXPECT_NE(widget.Binder().BindingOf(bind.nThrough), nullptr)
                << "written through " << bind.nThrough;
        }
    }
    for (const stRULE& rule : widget.Binder().Rules())
        for (int nId : rule.vIds)
            EXPECT_NE(widget.Control(nId), nullptr) << "rule names " << nId;
}

TEST(PageFactory, EveryPageTableIsConsistent)
{
    TestApp();
    CKordexFunc func;
    QWidget host;
    CIniFile aIni[2];
    // Stops here on failure, since an unread file would make each text key look missing.
    ASSERT_TRUE(aIni[0].Load(KORDEX_SOURCE_DIR "/language/utility/Korean.ini"));
    ASSERT_TRUE(aIni[1].Load(KORDEX_SOURCE_DIR "/language/utility/English.ini"));
    int nSubDialogs = 0;
    for (CTabPage* pPage : CreateTabPages(&func, &host))
    {
        SCOPED_TRACE(pPage->TitleKey());
        CheckTables(*pPage, aIni);
        // findChildren goes down through all levels, so a sub-dialog nested in another is checked
        // too. The page itself is not in the result.
        for (const CBoundWidget* pSub : pPage->findChildren<CBoundWidget*>())
        {
            SCOPED_TRACE(pSub->objectName().toStdString());
            CheckTables(*pSub, aIni);
            ++nSubDialogs;
        }
    }
    // Without this count the test would also pass if the search found no sub-dialog at all.
    EXPECT_GT(nSubDialogs, 0) << "the sub-dialogs were walked";
}

// Texts a technician met untranslated or differing between the two projector pages, as each
// shipped language shows them.
TEST(PageFactory, TextsInBothLanguages)
{
    TestApp();
    CKordexFunc func;
    QWidget host;
    const std::vector<CTabPage*> vPages = CreateTabPages(&func, &host);
    // Matters for combo boxes alone: the entry at index 0, the entry at index 2 or the
    // placeholder. Other controls have one text, and their rows use Text.
    enum EWhat
    {
        Text,
        Entry0,
        Entry2,
        Placeholder,
    };
    // The tab is part of the address because ids repeat between pages: 2705 is on both tab 6 and
    // tab 7.
    const struct
    {
        int nTab;
        int nId;
        EWhat eWhat;
        const char* pszEnglish;
        const char* pszKorean;
    } aCases[] = {
        {6, 2705, Text, "Control :", "제어 방식 :"},
        {7, 2705, Text, "Control :", "제어 방식 :"},
        {7, 2706, Entry0, "UNUSED", "사용 안 함"},
        {8, 7003, Text, "Default All", "전체 기본값"},
        {8, 7004, Text, "Flatten All", "전체 평탄화"},
        {8, 5076, Text, "Compressor :", "컴프레서 :"},
        {8, 5075, Text, "Both microphones (MIC #1 and MIC #2)", "두 마이크 공통 (MIC #1, MIC #2)"},
        {9, 5213, Entry0, "NO MAPPING", "동작 없음"},
        {9, 5213, Entry2, "POWER ON", "전원 켜기"},
        {10, 5363, Entry2, "POWER ON", "전원 켜기"},
        {9, 5212, Placeholder, "unset", "미설정"},
        {10, 5365, Placeholder, "unset", "미설정"},
    };
    // Both passes use the same pages, so the Korean pass also proves that ApplyTexts replaces the
    // English texts already shown.
    for (const char* pszLanguage : {"English", "Korean"})
    {
        LangText::SetLanguageFile(QStringLiteral(KORDEX_SOURCE_DIR "/language/utility/") +
                                  QLatin1String(pszLanguage) + QStringLiteral(".ini"));
        for (CTabPage* pPage : vPages)
            pPage->ApplyTexts();
        for (const auto& c : aCases)
        {
            SCOPED_TRACE(std::string(pszLanguage) + " " + std::to_string(c.nId));
            auto* pControl = vPages[size_t(c.nTab)]->findChild<QWidget*>(QString::number(c.nId));
            ASSERT_NE(pControl, nullptr);
            QString strShown;
            // An index beyond the list gives an empty string, so a list that is too short fails
            // the comparison instead of crashing. A control of none of these four types also
            // leaves strShown empty.
            if (auto* pList = qobject_cast<QComboBox*>(pControl))
                strShown = c.eWhat == Placeholder ? pList->placeholderText()
                                                  : pList->itemText(c.eWhat == Entry0 ? 0 : 2);
            else if (auto* pButton = qobject_cast<QAbstractButton*>(pControl))
                strShown = pButton->text();
            else if (auto* pGroup = qobject_cast<QGroupBox*>(pControl))
                strShown = pGroup->title();
            else if (auto* pLabel = qobject_cast<QLabel*>(pControl))
                strShown = pLabel->text();
            // The string_view makes this a comparison of characters; two plain char pointers would
            // be compared by address. The expected texts are UTF-8 and need the explicit
            // conversion.
            EXPECT_EQ(strShown,
                      QString::fromUtf8(std::string_view(pszLanguage) == "English" ? c.pszEnglish
                                                                                   : c.pszKorean));
        }
    }
    // Later tests in the same process expect the built-in language again.
    LangText::SetLanguageFile({});
}

// With each shipped language applied in turn, every key the pages, their sub-dialogs and the
// traffic window look up, and every key of their text tables, is in both language files, and
// no table text is empty: the language files are the only source of these texts, so a key or
// a "|" piece one of them lacks would leave a label blank.
TEST(PageFactory, EveryKeyThePagesAndTheTrafficWindowUseIsInBothLanguageFiles)
{
    TestApp();
    struct stLANGUAGE
    {
        const char* pszName;
        CIniFile ini;
    } aLanguages[] = {{"Korean", {}}, {"English", {}}};
    for (stLANGUAGE& language : aLanguages)
        ASSERT_TRUE(language.ini.Load(std::string(KORDEX_SOURCE_DIR "/language/utility/") +
                                      language.pszName + ".ini"));
    for (const stLANGUAGE& applied : aLanguages)
    {
        SCOPED_TRACE(applied.pszName);
        LangText::SetLanguageFile(QStringLiteral(KORDEX_SOURCE_DIR "/language/utility/") +
                                  QLatin1String(applied.pszName) + QStringLiteral(".ini"));
        // Cleared before the pages are built, so that keys looked up during construction count,
        // while those from earlier tests or the previous language do not.
        LangText::ClearLookedUpKeys();
        CKordexFunc func;
        QWidget host;
        std::vector<const CBoundWidget*> vWidgets;
        for (CTabPage* pPage : CreateTabPages(&func, &host))
        {
            pPage->ApplyTexts();
            // Called for the key it looks up; the returned title is not needed.
            pPage->Title();
            vWidgets.push_back(pPage);
            for (CBoundWidget* pSub : pPage->findChildren<CBoundWidget*>())
            {
                pSub->ApplyTexts();
                vWidgets.push_back(pSub);
            }
        }
        CTrafficWindow traffic;
        traffic.ApplyTexts();
        // Column titles are asked for one by one so that their keys get recorded too; the returned
        // values are dropped.
        for (int nColumn = 0; nColumn < traffic.Model().columnCount(); ++nColumn)
            traffic.Model().headerData(nColumn, Qt::Horizontal, Qt::DisplayRole);

        std::set<std::string> setKeys;
        for (const QString& strKey : LangText::LookedUpKeys())
            setKeys.insert(strKey.toStdString());
        // Proves that lookups are recorded at all. It stands before the table keys are added,
        // which could otherwise hide an empty record.
        EXPECT_TRUE(setKeys.count("IDS_TRAFFIC_COL_HEX")) << "the traffic window was asked";
        for (const CBoundWidget* pWidget : vWidgets)
            for (const stTEXTITEM& item : pWidget->TextTable())
            {
                if (item.pszKey == nullptr)
                    continue;
                // Table keys join the set even if no lookup used them, so the final loop checks
                // them in both files.
                setKeys.insert(item.pszKey);
                const QString strText =
                    QString::fromStdString(applied.ini.GetString("STRING", item.pszKey));
                const QStringList lstPieces = strText.split(u'|');
                // A negative piece means the whole text. With "A|B|C", piece 1 gives "B", and
                // piece 3 is past the end and gives an empty string, which fails below.
                const QString strShown = item.nPiece < 0                  ? strText
                                         : item.nPiece < lstPieces.size() ? lstPieces[item.nPiece]
                                                                          : QString();
                // Trimmed first, so a text made of spaces counts as empty.
                EXPECT_FALSE(strShown.trimmed().isEmpty())
                    << pWidget->metaObject()->className() << " " << item.nId << ": " << item.pszKey
                    << " piece " << item.nPiece;
            }
        for (const std::string& strKey : setKeys)
            for (const stLANGUAGE& language : aLanguages)
                EXPECT_TRUE(language.ini.Has("STRING", strKey))
                    << language.pszName << ".ini lacks " << strKey;
    }
    LangText::SetLanguageFile({});
}

// Until a language is applied the pages show the built-in language, the Korean file built
// into the program: the same texts as the shipped Korean.ini, list entries included.
TEST(PageFactory, BuiltInTextsAreThoseOfTheKoreanFile)
{
    TestApp();
    // Set before the pages are created: this test makes no ApplyTexts call, so it sees the texts
    // the pages take while being built.
    LangText::SetLanguageFile({});
    CIniFile korean;
    ASSERT_TRUE(korean.Load(KORDEX_SOURCE_DIR "/language/utility/Korean.ini"));
    CKordexFunc func;
    QWidget host;
    const std::vector<CTabPage*> vPages = CreateTabPages(&func, &host);
    const struct
    {
        int nTab;
        int nId;
        const char* pszKey;
    } aCases[] = {
        {0, 3012, "IDC_RADIO_STARTUP_POWERON0"}, {1, 3721, "IDC_COMBO_HDMI_MODE_VIDEO"},
        {2, 3371, "IDC_STATIC_PCCTRL"},          {9, 5213, "IDC_COMBO_PROTOCOL_FUNCMAP"},
        {11, 10010, "IDC_BUTTON_FWUPDATE"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszKey);
        auto* pControl = vPages[size_t(c.nTab)]->findChild<QWidget*>(QString::number(c.nId));
        ASSERT_NE(pControl, nullptr);
        QString strShown;
        if (auto* pList = qobject_cast<QComboBox*>(pControl))
        {
            QStringList lstEntries;
            for (int i = 0; i < pList->count(); ++i)
                lstEntries << pList->itemText(i);
            // The file keeps a list as one value with "|" between entries. Entries A, B and C
            // become "A|B|C", so one comparison covers their number, order and wording.
            strShown = lstEntries.join(u'|');
        }
        else if (auto* pButton = qobject_cast<QAbstractButton*>(pControl))
            strShown = pButton->text();
        else if (auto* pLabel = qobject_cast<QLabel*>(pControl))
            strShown = pLabel->text();
        // Two empty texts would pass the comparison below, and a control of another type leaves
        // strShown empty.
        EXPECT_FALSE(strShown.isEmpty());
        EXPECT_EQ(strShown.toStdString(), korean.GetString("STRING", c.pszKey));
    }
}
} // namespace
