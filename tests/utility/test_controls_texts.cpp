// Language texts (lookup, escapes, message body and caption, checked formatting) and the
// message box seam.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/IniFile.h"
#include "tests/utility/test_pages_support.h"
#include "utility/controls/MsgBox.h"
#include "utility/base/LangText.h"

namespace
{
// The chosen language file is state shared by the whole process, so TearDown clears the choice to
// keep one test's texts out of the next.
class Texts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override { LangText::SetLanguageFile({}); }

    // Writes the file and returns its path without choosing it; the test passes the path to
    // SetLanguageFile. Calling it again with the same name replaces the file. The open is checked
    // with EXPECT because ASSERT macros need a function returning void.
    QString WriteLanguage(const QByteArray& byBody, const char* pszName = "Test.ini")
    {
        const QString strFile = m_dir.filePath(pszName);
        QFile file(strFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The body lands in [STRING]. KEY_A stands in another section as a decoy, to show that
        // lookups keep to [STRING].
        file.write("[OTHER]\nKEY_A=wrong section\n[STRING]\n" + byBody);
        return strFile;
    }

    // GoogleTest builds a new fixture object for each test, so each gets its own folder, removed
    // with the object.
    QTemporaryDir m_dir;
};

TEST_F(Texts, BodyAndCaptionOfMessageTexts)
{
    struct stCASE
    {
        const char* pszValue;
        const char* pszBody;
        const char* pszCaption;
    };
    // The doubled backslashes put the two characters \n into the file, as a translator would type
    // them. The last break parts body and caption, and earlier ones become real line breaks. A
    // break at the very start does not split, while one at the very end is dropped and leaves the
    // caption empty. An escaped backslash pair comes back unchanged.
    const stCASE aCases[] = {
        {"Body\\nCaption", "Body", "Caption"},
        {"First\\nSecond\\nCaption", "First\nSecond", "Caption"},
        {"Only a body", "Only a body", ""},
        {"\\nLeading break", "\nLeading break", ""},
        {"Body\\n", "Body", ""},
        {"Line\\rReturn\\nCaption", "Line\rReturn", "Caption"},
        {"Back\\\\slash", "Back\\\\slash", ""},
    };
    // All cases share one file under KEY_0, KEY_1 and so on, numbered by their index in the table.
    QByteArray byBody;
    for (size_t i = 0; i < std::size(aCases); ++i)
        byBody += "KEY_" + QByteArray::number(qulonglong(i)) + "=" + aCases[i].pszValue + "\n";
    LangText::SetLanguageFile(WriteLanguage(byBody));
    for (size_t i = 0; i < std::size(aCases); ++i)
    {
        const QByteArray byKey = "KEY_" + QByteArray::number(qulonglong(i));
        EXPECT_EQ(LangText::Body(byKey).toStdString(), aCases[i].pszBody) << aCases[i].pszValue;
        EXPECT_EQ(LangText::Caption(byKey).toStdString(), aCases[i].pszCaption)
            << aCases[i].pszValue;
    }
}

TEST_F(Texts, TitlesLoseTheAccessKey)
{
    // A single & goes and a doubled one becomes one. A bracketed key such as (&I) goes together
    // with the space before it, also in mid-text, and so do dots or an ellipsis at the end.
    const struct
    {
        const char* pszText;
        const char* pszTitle;
    } aCases[] = {
        {"&Export All Settings", "Export All Settings"},
        {"전체 설정값 가져오기(&I)", "전체 설정값 가져오기"},
        {"텍스트로 저장(&T)...", "텍스트로 저장"},
        {"Save as &text\u2026", "Save as text"},
        {"Tom && Jerry", "Tom & Jerry"},
        {"Open (&O) file", "Open file"},
        {"Ends in &", "Ends in"},
        {"No key", "No key"},
        {"", ""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(LangText::TitleOf(QString::fromUtf8(c.pszText)), QString::fromUtf8(c.pszTitle))
            << c.pszText;
    // Message boxes whose caption is a button's text show it as a title.
    CMsgBox::ClearShown();
    // With an answer set beforehand, ShowText returns without waiting for a user.
    CMsgBox::SetNextAnswer(QMessageBox::Ok);
    CMsgBox::ShowText(nullptr, QStringLiteral("body"), QStringLiteral("가져오기(&I)"));
    // Has to be an ASSERT, since the next line indexes the list.
    ASSERT_EQ(CMsgBox::Shown().size(), 1);
    EXPECT_EQ(CMsgBox::Shown()[0].strCaption, QStringLiteral("가져오기"));
}

TEST_F(Texts, MissingFilesSectionsAndKeysGiveEmptyTexts)
{
    LangText::SetLanguageFile(WriteLanguage("KEY_B=present\n"));
    EXPECT_EQ(LangText::Text("KEY_B"), "present");
    EXPECT_EQ(LangText::Text("KEY_A"), "") << "a key of another section";
    EXPECT_EQ(LangText::Text("KEY_MISSING"), "");
    EXPECT_EQ(LangText::Text(""), "");
    // Choosing a file that does not exist must also drop the texts of the file chosen before it.
    LangText::SetLanguageFile(m_dir.filePath("Missing.ini"));
    EXPECT_EQ(LangText::Text("KEY_B"), "");
    LangText::SetLanguageFile({});
    EXPECT_EQ(LangText::Text("KEY_B"), "");
}

// The built-in language is the Korean file built into the program: what controls show while no
// language is chosen. A chosen file, even one without the key, replaces it.
TEST_F(Texts, BuiltInTextsShowOnlyWhileNoLanguageIsChosen)
{
    // The expected text is read from the source tree with a separate parser, so the test follows
    // changes to the wording and notices when the built-in copy differs.
    CIniFile korean;
    ASSERT_TRUE(korean.Load(KORDEX_SOURCE_DIR "/language/utility/Korean.ini"));
    const std::string strKorean = korean.GetString("STRING", "IDC_BUTTON_CONNECT");
    // Without this check a key missing from both places would compare as two empty strings and
    // pass.
    ASSERT_FALSE(strKorean.empty());
    EXPECT_EQ(LangText::BuiltIn("IDC_BUTTON_CONNECT").toStdString(), strKorean);
    EXPECT_EQ(LangText::BuiltIn("KEY_MISSING"), "");
    EXPECT_EQ(LangText::Shown("IDC_BUTTON_CONNECT").toStdString(), strKorean);
    // Text looks only in the chosen file, while Shown falls back to the built-in text as long as
    // none is chosen.
    EXPECT_EQ(LangText::Text("IDC_BUTTON_CONNECT"), "");
    LangText::SetLanguageFile(WriteLanguage("KEY_B=present\n"));
    EXPECT_EQ(LangText::Shown("KEY_B"), "present");
    EXPECT_EQ(LangText::Shown("IDC_BUTTON_CONNECT"), "") << "a key the chosen file lacks";
    EXPECT_EQ(LangText::BuiltIn("IDC_BUTTON_CONNECT").toStdString(), strKorean);
}

TEST_F(Texts, FileIsReadOnceAndTextsAreLimited)
{
    // The character takes three bytes in UTF-8, so the value is 27000 bytes in the file but 9000
    // characters as a QString. The limit below is compared with the count of characters.
    const QString strLong = QString(9000, u'가');
    const QString strFile = WriteLanguage("KEY_B=before\nKEY_LONG=" + strLong.toUtf8() + "\n");
    LangText::SetLanguageFile(strFile);
    EXPECT_EQ(LangText::Text("KEY_B"), "before");
    EXPECT_EQ(LangText::Text("KEY_LONG").size(), LangText::s_nMaxText);

    // Overwrites the file under the path that is already chosen.
    WriteLanguage("KEY_B=after\n");
    EXPECT_EQ(LangText::Text("KEY_B"), "before") << "lookups use the parsed file";
    // Choosing the same path again must read the file anew and not be skipped as unchanged.
    LangText::SetLanguageFile(strFile);
    EXPECT_EQ(LangText::Text("KEY_B"), "after");
}

TEST_F(Texts, LookedUpKeysAreRecorded)
{
    // The record is shared across tests, so keys looked up earlier have to be cleared first.
    LangText::ClearLookedUpKeys();
    LangText::Text("IDS_ONE");
    LangText::Caption("IDS_TWO");
    LangText::Text("IDS_ONE");
    // A repeated key appears once, at the place of its first lookup. Caption counts as a lookup
    // too, and keys are recorded although no language file is chosen here.
    EXPECT_EQ(LangText::LookedUpKeys(), QStringList({"IDS_ONE", "IDS_TWO"}));
}

TEST_F(Texts, FormatChecksTheTemplateAgainstTheArguments)
{
    // In the first template %s and %d take the two arguments, and %% takes none and prints one
    // percent sign.
    LangText::SetLanguageFile(WriteLanguage("FMT_PROGRESS=%s [%d%%]\nFMT_BAD=%s here\n"));
    EXPECT_EQ(LangText::Format("FMT_PROGRESS", QString("Connected"), 50), "Connected [50%]");
    // A language file whose template does not fit the arguments is shown as it stands.
    EXPECT_EQ(LangText::Format("FMT_BAD", 7), "%s here");

    struct stCASE
    {
        const char* pszTemplate;
        std::vector<LangText::stFORMATARG> vArgs;
        const char* pszText;
    };
    // Formatting is all or nothing: unless the conversions match the arguments in number and kind,
    // the template comes back unchanged. In "%5.1f V" the value is rounded to 3.1 and padded to
    // five characters, hence the two leading spaces. In printf, %n would write through a pointer
    // and * would take an extra argument, so both are refused even when arguments are supplied.
    const stCASE aCases[] = {
        {"%d of %d", {LangText::MakeFormatArg(3), LangText::MakeFormatArg(54)}, "3 of 54"},
        {"%5.1f V", {LangText::MakeFormatArg(3.14159)}, "  3.1 V"},
        {"%.2X", {LangText::MakeFormatArg(0xAB)}, "AB"},
        {"%ld items", {LangText::MakeFormatArg(12L)}, "12 items"},
        {"100%%", {}, "100%"},
        {"V%s", {LangText::MakeFormatArg("2.5.11.00")}, "V2.5.11.00"},
        {"%d", {}, "%d"},                                 // too few
        {"plain", {LangText::MakeFormatArg(1)}, "plain"}, // too many
        {"%s", {LangText::MakeFormatArg(5)}, "%s"},       // kind
        {"%d", {LangText::MakeFormatArg("x")}, "%d"},     // kind
        {"%n", {LangText::MakeFormatArg(1)}, "%n"},       // never written
        {"%*d",
         {LangText::MakeFormatArg(3), LangText::MakeFormatArg(4)},
         "%*d"},            // width from arguments
        {"50%", {}, "50%"}, // cut conversion
    };
    for (const stCASE& c : aCases)
        EXPECT_EQ(LangText::FormatText(QString::fromUtf8(c.pszTemplate), c.vArgs).toStdString(),
                  c.pszText)
            << c.pszTemplate;
}

TEST_F(Texts, MessageBoxesAnswerFromTheSeam)
{
    LangText::SetLanguageFile(WriteLanguage("IDS_ASK=Write the network settings too?\\nImport\n"));
    CMsgBox::ClearShown();
    // Serves the first box only; the later ones are answered by the non-interactive mode.
    CMsgBox::SetNextAnswer(QMessageBox::No);
    EXPECT_EQ(CMsgBox::Show(nullptr, "IDS_ASK", QMessageBox::Question,
                            QMessageBox::Yes | QMessageBox::No),
              QMessageBox::No);
    // From here a box returns its default button at once: Yes where it is passed, and Ok for the
    // call that names none.
    CMsgBox::SetNonInteractive(true);
    EXPECT_EQ(CMsgBox::Show(nullptr, "IDS_ASK", QMessageBox::Question,
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              QMessageBox::Yes);
    EXPECT_EQ(CMsgBox::ShowText(nullptr, "Body", "Caption", QMessageBox::Warning,
                                QMessageBox::Ok | QMessageBox::Cancel),
              QMessageBox::Ok);

    // Boxes answered without a user are recorded as well, so all three calls appear in order.
    // ShowText is given no key, which leaves strKey empty in the third entry.
    const QList<CMsgBox::stSHOWN> lstShown = CMsgBox::Shown();
    ASSERT_EQ(lstShown.size(), 3);
    EXPECT_EQ(lstShown[0].strKey, "IDS_ASK");
    EXPECT_EQ(lstShown[0].strBody, "Write the network settings too?");
    EXPECT_EQ(lstShown[0].strCaption, "Import");
    EXPECT_EQ(lstShown[0].eIcon, QMessageBox::Question);
    EXPECT_EQ(lstShown[2].strKey, "");

    // File names are used up in the order they were set, and an empty one stands for a cancelled
    // dialog. The third call finds none left and gets "" from the non-interactive mode.
    CMsgBox::SetNextFileName("/tmp/a.env");
    CMsgBox::SetNextFileName("");
    EXPECT_EQ(CMsgBox::GetSaveFileName(nullptr, "Export", "/tmp", "*.env"), "/tmp/a.env");
    EXPECT_EQ(CMsgBox::GetOpenFileName(nullptr, "Import", "/tmp", "*.env"), "")
        << "answered cancel";
    EXPECT_EQ(CMsgBox::GetOpenFileName(nullptr, "Import", "/tmp", "*.env"), "")
        << "non-interactive";
    // Both the mode and the list of shown boxes outlive the test, so they are reset for the tests
    // that follow.
    CMsgBox::SetNonInteractive(false);
    CMsgBox::ClearShown();
}
} // namespace
