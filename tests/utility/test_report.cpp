// Room documents: the comparison of the controller with the factory settings, a file or a
// backup revision (through the window, put back into the simulator), and the room report read
// back with poppler's pdfinfo, pdftotext and pdfimages.

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QSpinBox>

#include "protocol/CommandTable.h"
#include "protocol/ConfigFile.h"
#include "protocol/FactoryDefaults.h"
#include "protocol/catalog/FieldCatalog.h"
#include "tests/support/SilentPort.h"
#include "tests/utility/test_shell_support.h"
#include "protocol/history/BackupHistory.h"
#include "utility/base/AccessKit.h"
#include "utility/controls/CaptureImage.h"
#include "utility/pages/TabPage.h"
#include "utility/report/BackupSource.h"
#include "utility/report/CompareDialog.h"
#include "utility/report/RoomReport.h"
#include "utility/report/SettingIndex.h"
#include "utility/shell/ConfigTransfer.h"
#include "utility/shell/ScriptExport.h"

namespace
{
const stFIELD& Field(const char* pszName)
{
    const stFIELD* pField = FieldCatalog::Find(pszName);
    EXPECT_NE(pField, nullptr) << pszName;
    return *pField;
}

// A field's value in the simulator's registers, and a new one stored there (the other bits of
// its bytes kept).
int32_t SimValue(const CKordexSim& sim, const char* pszName)
{
    const stFIELD& field = Field(pszName);
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    FieldCatalog::StoreBytes(*pConfig, field, sim.ReadRegisters(field.wAddress, field.wBytes));
    return FieldCatalog::Load(*pConfig, field);
}
void SetSimValue(CKordexSim& sim, const char* pszName, int32_t nValue)
{
    const stFIELD& field = Field(pszName);
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    FieldCatalog::StoreBytes(*pConfig, field, sim.ReadRegisters(field.wAddress, field.wBytes));
    FieldCatalog::Store(*pConfig, field, nValue);
    ASSERT_TRUE(sim.WriteRegisters(field.wAddress, FieldCatalog::LoadBytes(*pConfig, field)));
}
int32_t FactoryValue(const char* pszName)
{
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    FactoryDefaults::ToConfig(pConfig.get());
    return FieldCatalog::Load(*pConfig, Field(pszName));
}

struct stRUN
{
    int nExit = -1;
    QString strOut;
    QString strErr;
};
stRUN RunTool(const QString& strProgram, const QStringList& vArgs,
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(strProgram, vArgs);
    stRUN run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.nExit = process.exitCode();
    run.strOut = QString::fromUtf8(process.readAllStandardOutput());
    run.strErr = QString::fromUtf8(process.readAllStandardError());
    return run;
}
QString Poppler(const char* pszTool)
{
    const QString strPath = QStandardPaths::findExecutable(QLatin1String(pszTool));
    EXPECT_FALSE(strPath.isEmpty()) << pszTool << " (poppler-utils) is missing";
    return strPath;
}
QString Kordexctl()
{
    return qEnvironmentVariable("KORDEX_TEST_BINARY_DIR") +
           QStringLiteral("/tools/kordexctl/kordexctl");
}

// The share of a picture's page area (below the connection bar and the tabs, above the bottom
// bar) drawn in something other than its background: a page never drawn is one flat colour.
double Ink(const QImage& image)
{
    return CCaptureImage::InkShare(
        image, QRect(0, image.height() * 18 / 100, image.width(), image.height() * 70 / 100));
}
constexpr double s_dDrawnPage = 0.01;

// The catalogue names of the report's setting lines that carry the mark.
std::set<std::string> MarkedNames(const QString& strText)
{
    static const QRegularExpression s_reName(QStringLiteral("^[a-z0-9_]+(\\.[a-z0-9_]+)+$"));
    std::set<std::string> setNames;
    for (const QString& strLine : strText.split(QLatin1Char('\n')))
    {
        const QString strTrimmed = strLine.trimmed();
        if (!strTrimmed.startsWith(QLatin1String(CRoomReport::s_pszMark)))
            continue;
        const QString strLast = strTrimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts).last();
        if (s_reName.match(strLast).hasMatch())
            setNames.insert(strLast.toStdString());
    }
    return setNames;
}

// The settings the tests change, and the value each gets.
struct stCHANGE
{
    const char* pszName;
    int32_t nValue;
};
std::vector<stCHANGE> ThreeChanges()
{
    // The amplifier delay at a value that stands out; the others at a value the factory's is
    // not.
    auto other = [](const char* pszName)
    {
        const stFIELD& field = Field(pszName);
        return stCHANGE{pszName, FactoryValue(pszName) == field.nMin ? field.nMin + 1 : field.nMin};
    };
    return {{"startup.amp_delay", 27}, other("startup.pad_beep"), other("hdmi.mode1.out2.source")};
}
std::set<std::string> NamesOf(const std::vector<stCHANGE>& vChanges)
{
    std::set<std::string> setNames;
    for (const stCHANGE& change : vChanges)
        setNames.insert(change.pszName);
    return setNames;
}
} // namespace

// ---------------------------------------------------------------- plain arithmetic

TEST(ReportUnits, PageSizeRoomAndChoiceLabels)
{
    const struct
    {
        QLocale locale;
        QPageSize::PageSizeId eSize;
    } aSizes[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QPageSize::Letter},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QPageSize::A4},
        {QLocale(QLocale::Korean, QLocale::SouthKorea), QPageSize::A4},
        {QLocale::c(), QPageSize::A4},
    };
    for (const auto& c : aSizes)
        EXPECT_EQ(CRoomReport::PageSizeFor(c.locale).id(), c.eSize)
            << c.locale.name().toStdString();

    const struct
    {
        const char* pszEntry;
        const char* pszRoom;
    } aRooms[] = {
        {"[Hall::204] 10.0.4.21", "Hall 204"},
        {"[본관::3-2] 10.0.4.21:7000", "본관 3-2"},
        {"10.0.4.21:7000", "10.0.4.21:7000"},
        {"[::] 10.0.4.21", ""},
    };
    for (const auto& c : aRooms)
        EXPECT_EQ(CRoomReport::RoomOf(QString::fromUtf8(c.pszEntry)), QString::fromUtf8(c.pszRoom))
            << c.pszEntry;

    const struct
    {
        const char* pszName;
        const char* pszOwn;
        const char* pszLabel;
    } aChoices[] = {
        {"MODE #1 : #2", "#2", "MODE #1"},
        {"MODE #1: #2", "#2", "MODE #1"},
        {"대기 모드", "대기 모드", ""},
        {"Sensor: Trigger: PUSH", "PUSH", "Sensor: Trigger"},
    };
    for (const auto& c : aChoices)
        EXPECT_EQ(
            CSettingIndex::LabelOfChoice(QString::fromUtf8(c.pszName), QString::fromUtf8(c.pszOwn)),
            QString::fromUtf8(c.pszLabel))
            << c.pszName;
}

// The unit that is this controller: its place's name, else the only backup that names it.
TEST(ReportUnits, UnitOfTheController)
{
    const std::vector<BackupHistory::stUNIT> vUnits = {
        {"Annex_12", "/* KORDEX-v2.5.1100 Configuration File */"},
        {"Hall_204", "/* KORDEX-v2.5.1100 Configuration File */"},
        {"Lab", "/* Lab-KDX-v2.5.1100 Configuration File */"},
    };
    const struct
    {
        const char* pszEntry;
        const char* pszName;
        const char* pszUnit;
    } aCases[] = {
        {"[Hall::204] 10.0.4.21", "KORDEX", "Hall_204"},
        {"[Hall::205] 10.0.4.22", "Lab-KDX", "Lab"},
        {"10.0.4.23", "KORDEX", ""}, // two controllers carry the name: neither is taken
        {"10.0.4.23", "Lab-KDX", "Lab"},
        {"10.0.4.23", "Lab", ""},
        {"", "", ""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(BackupHistory::UnitOfController(
                      vUnits, BackupSource::PlaceUnit(QString::fromUtf8(c.pszEntry)), c.pszName),
                  c.pszUnit)
            << c.pszEntry << " " << c.pszName;
    EXPECT_EQ(BackupSource::PlaceUnit(QStringLiteral("[본관/A::3] 10.0.4.21")), "본관_A_3");
}

// The subject goes into the document information and the file stays readable: poppler finds
// every object through the moved offsets.
TEST(ReportUnits, SubjectInTheDocumentInformation)
{
    ShellTestApp();
    QTemporaryDir tmp;
    const QString strFile = tmp.filePath(QStringLiteral("s.pdf"));
    QByteArray byPdf;
    {
        QBuffer buffer(&byPdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Room report: Hall 204"));
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("page one"));
        writer.newPage();
        painter.drawText(100, 100, QStringLiteral("page two"));
    }
    QByteArray byBroken = byPdf;
    byBroken.replace("trailer", "trailex");
    EXPECT_FALSE(CRoomReport::AddSubject(byBroken, QStringLiteral("x")));
    ASSERT_TRUE(CRoomReport::AddSubject(byPdf, QStringLiteral("교실 KORDEX 2.5.11.0")));
    QFile file(strFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(byPdf);
    file.close();
    const stRUN info = RunTool(Poppler("pdfinfo"), {strFile});
    ASSERT_EQ(info.nExit, 0) << info.strErr.toStdString();
    EXPECT_TRUE(info.strErr.isEmpty()) << info.strErr.toStdString(); // no repaired xref
    EXPECT_TRUE(info.strOut.contains(QStringLiteral("Subject:         교실 KORDEX 2.5.11.0")))
        << info.strOut.toStdString();
    EXPECT_TRUE(info.strOut.contains(QStringLiteral("Title:           Room report: Hall 204")));
    const stRUN text = RunTool(Poppler("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"),
                                                      strFile, QStringLiteral("-")});
    EXPECT_TRUE(text.strOut.contains(QStringLiteral("page two")));
}

// ---------------------------------------------------------------- through the window

class RoomDocuments : public CShellTest, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        CShellTest::SetUp();
        m_strRepo = m_tmp.filePath(QStringLiteral("history"));
        qputenv("KORDEX_BACKUP_GIT", m_strRepo.toUtf8());
        qputenv("KORDEX_BACKUP_CONF", m_tmp.filePath(QStringLiteral("none.conf")).toUtf8());
    }
    void TearDown() override
    {
        CShellTest::TearDown();
        qunsetenv("KORDEX_BACKUP_GIT");
        qunsetenv("KORDEX_BACKUP_CONF");
    }

    CKordexSim& StartNamedSim()
    {
        stSIMOPTIONS options;
        options.stIdent.strName = "Hall204-KDX";
        return StartSim(options);
    }
    // The utility connected to the simulator, in the language of the test.
    CMainForm& Connect(CKordexSim& sim)
    {
        CMainForm& form = StartAppOn(sim);
        form.Languages()->setCurrentIndex(form.Languages()->findText(QLatin1String(GetParam())));
        EXPECT_TRUE(WaitReady());
        return form;
    }
    // One backup run of kordexctl into the history.
    void Backup(const CKordexSim& sim)
    {
        const stRUN run =
            RunTool(Kordexctl(), {QStringLiteral("--host"), Address(sim), QStringLiteral("--quiet"),
                                  QStringLiteral("backup"), QStringLiteral("--git"), m_strRepo,
                                  QStringLiteral("--unit"), QStringLiteral("Hall_204")});
        ASSERT_EQ(run.nExit, 0) << run.strErr.toStdString();
    }
    CCompareDialog& OpenCompare()
    {
        m_pApp->Frame()->ShowCompare();
        return *m_pApp->Frame()->Compare();
    }
    template <typename T> static T* In(QWidget& dialog, const char* pszName)
    {
        T* p = dialog.findChild<T*>(QLatin1String(pszName));
        EXPECT_NE(p, nullptr) << pszName;
        return p;
    }
    // A click on the radio's mark (the rest of its row is not the button).
    static void Choose(QRadioButton* pRadio)
    {
        QTest::mouseClick(pRadio, Qt::LeftButton, {}, QPoint(6, pRadio->height() / 2));
        EXPECT_TRUE(pRadio->isChecked()) << pRadio->objectName().toStdString();
    }
    static std::set<std::string> RowNames(const CCompareDialog& dialog)
    {
        std::set<std::string> setNames;
        for (const CSettingIndex::stROW* pRow : dialog.Differences())
            setNames.insert(pRow->pField->strName);
        return setNames;
    }
    // The table's row of a setting, or null.
    static QTreeWidgetItem* RowOf(CCompareDialog& dialog, const std::string& strName)
    {
        QTreeWidget* pTable = dialog.Table();
        for (int i = 0; i < pTable->topLevelItemCount(); ++i)
            for (int j = 0; j < pTable->topLevelItem(i)->childCount(); ++j)
                if (QTreeWidgetItem* pItem = pTable->topLevelItem(i)->child(j);
                    pItem->text(1).toStdString() == strName)
                    return pItem;
        return nullptr;
    }
    // A configuration file: what the controller holds with some settings changed.
    QString WriteChangedFile(const std::vector<stCHANGE>& vChanges)
    {
        auto pConfig = std::make_unique<stKORDEXCONFIG>();
        stKORDEXIDENT ident{};
        {
            auto lock = Func().LockInfo();
            *pConfig = *Func().GetConfig();
            ident = *Func().GetIdentity();
        }
        for (const stCHANGE& change : vChanges)
            FieldCatalog::Store(*pConfig, Field(change.pszName), change.nValue);
        const QString strFile = m_tmp.filePath(QStringLiteral("changed.env"));
        EXPECT_EQ(ConfigFile::WriteFile(strFile.toStdString(), ident, *pConfig), 1);
        return strFile;
    }
    // Runs the comparison with a file and waits for nothing: it is read at once.
    void CompareWithFile(CCompareDialog& dialog, const QString& strFile)
    {
        Choose(In<QRadioButton>(dialog, "CompareFile"));
        In<QLineEdit>(dialog, "CompareFilePath")->setText(strFile);
        QTest::mouseClick(In<QPushButton>(dialog, "CompareRun"), Qt::LeftButton);
    }
    // Ticks the rows of the names and presses "put back"; waits until it was read back.
    void PutBack(CCompareDialog& dialog, const std::set<std::string>& setNames)
    {
        for (const std::string& strName : setNames)
        {
            QTreeWidgetItem* pItem = RowOf(dialog, strName);
            ASSERT_NE(pItem, nullptr) << strName;
            pItem->setCheckState(0, Qt::Checked);
        }
        QSignalSpy spy(&dialog, &CCompareDialog::PutBackDone);
        QPushButton* pPutBack = In<QPushButton>(dialog, "ComparePutBack");
        ASSERT_TRUE(pPutBack->isEnabled());
        QTest::mouseClick(pPutBack, Qt::LeftButton);
        ASSERT_TRUE(spy.wait(15000) || spy.count() == 1);
        ASSERT_TRUE(WaitReady());
    }
    // The registers whose bits outside the named fields' changed.
    static std::vector<std::string> ChangedOutside(const SimFactory::RegisterSpace& before,
                                                   const SimFactory::RegisterSpace& after,
                                                   const std::set<std::string>& setFields)
    {
        std::vector<uint8_t> vMask(before.size(), 0);
        for (const std::string& strName : setFields)
            FieldCatalog::AddBits(*FieldCatalog::Find(strName), 0, vMask);
        std::vector<std::string> vChanged;
        for (size_t i = 0; i < before.size(); ++i)
            if (((before[i] ^ after[i]) & ~vMask[i]) != 0)
                vChanged.push_back(std::to_string(i));
        return vChanged;
    }

    QString m_strRepo;
};

// A file that differs in three settings gives those three rows, under their pages, labelled as
// the pages label them; "put back" writes exactly those fields, and the pages show them.
TEST_P(RoomDocuments, CompareWithAFileAndPutBack)
{
    CKordexSim& sim = StartNamedSim();
    CMainForm& form = Connect(sim);
    sim.ClearLog();
    const std::vector<stCHANGE> vChanges = ThreeChanges();
    const QString strFile = WriteChangedFile(vChanges);
    CCompareDialog& dialog = OpenCompare();
    CompareWithFile(dialog, strFile);
    ASSERT_EQ(RowNames(dialog), NamesOf(vChanges)) << dialog.ResultText().toStdString();

    QTreeWidgetItem* pAmp = RowOf(dialog, "startup.amp_delay");
    ASSERT_NE(pAmp, nullptr);
    EXPECT_EQ(pAmp->parent()->text(0), AccessKit::CleanLabel(form.Tabs()->tabText(0)));
    EXPECT_EQ(pAmp->text(0), AccessKit::CleanLabel(LangText::Text("IDC_STATIC_AMPCTRL_DELAY")));
    EXPECT_EQ(pAmp->text(2), QStringLiteral("2 s"));
    EXPECT_EQ(pAmp->text(3), QStringLiteral("27 s"));
    // A choice reads as its page shows it: the radio's own text, the list's entry.
    QTreeWidgetItem* pBeep = RowOf(dialog, "startup.pad_beep");
    ASSERT_NE(pBeep, nullptr);
    const char* pszBeep = vChanges[1].nValue == 0 ? "IDC_RADIO_PAD_BEEP0" : "IDC_RADIO_PAD_BEEP1";
    EXPECT_EQ(pBeep->text(3), AccessKit::CleanLabel(LangText::Text(pszBeep)));
    EXPECT_EQ(pBeep->parent(), pAmp->parent());
    QTreeWidgetItem* pSource = RowOf(dialog, "hdmi.mode1.out2.source");
    ASSERT_NE(pSource, nullptr);
    EXPECT_EQ(pSource->parent()->text(0), AccessKit::CleanLabel(form.Tabs()->tabText(1)));

    // Named for assistive tools after their labels, in the language shown.
    for (const auto& [pszName, pszKey] : {std::pair{"CompareRepository", "IDS_COMPARE_REPOSITORY"},
                                          std::pair{"CompareFilePath", "IDS_COMPARE_FILE"},
                                          std::pair{"CompareUnit", "IDS_COMPARE_UNIT"}})
        EXPECT_EQ(In<QWidget>(dialog, pszName)->accessibleName(),
                  AccessKit::CleanLabel(LangText::Text(pszKey)))
            << pszName;

    // Nothing is written until a row is ticked and put back.
    const SimFactory::RegisterSpace before = sim.Registers();
    EXPECT_FALSE(In<QPushButton>(dialog, "ComparePutBack")->isEnabled());
    // A read sent now reaches the controller behind anything the dialog queued: no write came
    // before it.
    const uint8_t byRead = CommandTable::RequestCode(KMSG_READ);
    const uint8_t byWrite = CommandTable::RequestCode(KMSG_WRITE);
    const auto CountOf = [&sim](uint8_t byCommand)
    {
        const std::vector<uint8_t> v = sim.ReceivedCommands();
        return static_cast<size_t>(std::count(v.begin(), v.end(), byCommand));
    };
    const size_t nReads = CountOf(byRead);
    ASSERT_EQ(Func().ReadBlock(0x0000, 1), 1);
    ASSERT_TRUE(sim.WaitForCommand(byRead, nReads + 1, std::chrono::seconds(10)));
    EXPECT_EQ(CountOf(byWrite), 0u);
    EXPECT_EQ(sim.Registers(), before);

    // Another program changes the front lamp meanwhile, in the byte of the beep: the byte is
    // read before it is written, so that change stays.
    const int32_t nLamp = SimValue(sim, "startup.front_lamp") == 0 ? 1 : 0;
    SetSimValue(sim, "startup.front_lamp", nLamp);
    PutBack(dialog, NamesOf(vChanges));
    for (const stCHANGE& change : vChanges)
        EXPECT_EQ(SimValue(sim, change.pszName), change.nValue) << change.pszName;
    EXPECT_EQ(SimValue(sim, "startup.front_lamp"), nLamp);
    std::set<std::string> setWritten = NamesOf(vChanges);
    setWritten.insert("startup.front_lamp");
    EXPECT_EQ(ChangedOutside(before, sim.Registers(), setWritten), std::vector<std::string>{});
    // What the controller holds now is compared: only the other program's change differs.
    EXPECT_EQ(RowNames(dialog), std::set<std::string>{"startup.front_lamp"})
        << dialog.ResultText().toStdString();
    // The pages show what was read back.
    QSpinBox* pAmpSpin = form.Page(0)->findChild<QSpinBox*>(QStringLiteral("3134"));
    ASSERT_NE(pAmpSpin, nullptr);
    EXPECT_EQ(pAmpSpin->value(), 27);
}

// Only the ticked rows are written; a value the setting cannot hold is named and not written.
TEST_P(RoomDocuments, PutBackWritesTheChosenRowsAndNamesARefusedValue)
{
    CKordexSim& sim = StartNamedSim();
    Connect(sim);
    const stFIELD& pip = Field("hdmi.pip.size");
    ASSERT_LT(pip.nMax, 9);
    const int32_t nPip = SimValue(sim, "hdmi.pip.size");
    const std::vector<stCHANGE> vChanges = {
        {"startup.amp_delay", 27},
        {"hdmi.pip.size", 9},
        {"startup.dc.mode", FactoryValue("startup.dc.mode") == 0 ? 1 : 0}};
    CCompareDialog& dialog = OpenCompare();
    CompareWithFile(dialog, WriteChangedFile(vChanges));
    ASSERT_EQ(RowNames(dialog), NamesOf(vChanges));
    const SimFactory::RegisterSpace before = sim.Registers();
    PutBack(dialog, {"startup.amp_delay", "hdmi.pip.size"});
    EXPECT_EQ(SimValue(sim, "startup.amp_delay"), 27);
    EXPECT_EQ(SimValue(sim, "hdmi.pip.size"), nPip);
    EXPECT_EQ(ChangedOutside(before, sim.Registers(), {"startup.amp_delay"}),
              std::vector<std::string>{});
    const CSettingIndex::stROW* pRow = nullptr;
    for (const CSettingIndex::stROW* p : dialog.Differences())
        if (p->pField == &pip)
            pRow = p;
    ASSERT_NE(pRow, nullptr);
    EXPECT_TRUE(dialog.ResultText().contains(pRow->strLabel + QStringLiteral(" = 9")))
        << dialog.ResultText().toStdString();
    EXPECT_EQ(RowNames(dialog), (std::set<std::string>{"hdmi.pip.size", "startup.dc.mode"}));
}

// The factory settings and a revision of the backup history are the other sides; the unit is
// found by the controller's name, its revisions listed with their date and subject.
TEST_P(RoomDocuments, CompareWithTheFactoryAndABackupRevision)
{
    CKordexSim& sim = StartNamedSim();
    Backup(sim);
    SetSimValue(sim, "startup.amp_delay", 27);
    Backup(sim);
    Connect(sim);
    CCompareDialog& dialog = OpenCompare();
    QTest::mouseClick(In<QPushButton>(dialog, "CompareRun"), Qt::LeftButton);
    EXPECT_EQ(RowNames(dialog), std::set<std::string>{"startup.amp_delay"});

    Choose(In<QRadioButton>(dialog, "CompareHistory"));
    EXPECT_EQ(In<QLineEdit>(dialog, "CompareRepository")->text(), m_strRepo);
    EXPECT_EQ(In<QComboBox>(dialog, "CompareUnit")->currentText(), QStringLiteral("Hall_204"));
    QComboBox* pRevisions = In<QComboBox>(dialog, "CompareRevision");
    ASSERT_EQ(pRevisions->count(), 2);
    EXPECT_TRUE(pRevisions->itemText(0).contains(QStringLiteral("backup: Hall_204 changed")))
        << pRevisions->itemText(0).toStdString();
    EXPECT_TRUE(
        pRevisions->itemText(1).startsWith(QDate::currentDate().toString(Qt::ISODate)) ||
        pRevisions->itemText(1).startsWith(QDate::currentDate().addDays(-1).toString(Qt::ISODate)))
        << pRevisions->itemText(1).toStdString();
    pRevisions->setCurrentIndex(0);
    QTest::mouseClick(In<QPushButton>(dialog, "CompareRun"), Qt::LeftButton);
    EXPECT_EQ(RowNames(dialog), std::set<std::string>{}) << dialog.ResultText().toStdString();
    pRevisions->setCurrentIndex(1);
    QTest::mouseClick(In<QPushButton>(dialog, "CompareRun"), Qt::LeftButton);
    EXPECT_EQ(RowNames(dialog), std::set<std::string>{"startup.amp_delay"});
    QTreeWidgetItem* pAmp = RowOf(dialog, "startup.amp_delay");
    ASSERT_NE(pAmp, nullptr);
    EXPECT_EQ(pAmp->text(3), QStringLiteral("2 s"));

    // The environment's repository is shown, not kept; one the technician gives is kept.
    EXPECT_EQ(BackupSource::Repository(*m_pApp), QString());
    emit In<QLineEdit>(dialog, "CompareRepository")->editingFinished();
    EXPECT_EQ(BackupSource::Repository(*m_pApp), m_strRepo);
}

// Offline, the open file is the side that is compared and written.
TEST_P(RoomDocuments, CompareTheOpenFileOffline)
{
    CKordexSim& sim = StartNamedSim();
    Connect(sim);
    const QString strFile = WriteChangedFile(ThreeChanges());
    Click(CMainForm::IDC_CONNECT);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(m_pApp->Frame()->OpenFile(strFile));
    ASSERT_TRUE(WaitReady());
    CCompareDialog& dialog = OpenCompare();
    Choose(In<QRadioButton>(dialog, "CompareFactory"));
    QTest::mouseClick(In<QPushButton>(dialog, "CompareRun"), Qt::LeftButton);
    EXPECT_EQ(RowNames(dialog), NamesOf(ThreeChanges()));
    PutBack(dialog, {"startup.amp_delay"});
    EXPECT_EQ(RowNames(dialog),
              (std::set<std::string>{"startup.pad_beep", "hdmi.mode1.out2.source"}));
}

// The report of a controller with distinctive values, read with poppler: facts and values as
// text, the marked settings exactly those changed, every page picture in it and drawn, the
// backup history's last changes.
// A report or comparison lists a page's settings away from the page: a label the page shows
// under two headings ("MODE #2" under the audio inputs, the USB hosts and the AUX modes) reads
// with its heading.
TEST_P(RoomDocuments, ALabelUnderTwoHeadingsReadsWithItsHeading)
{
    CKordexSim& sim = StartNamedSim();
    CMainForm& form = Connect(sim);
    const CSettingIndex index = CSettingIndex::Build(form);
    const auto label = [&index](const std::string& strName)
    {
        const CSettingIndex::stROW* pRow = index.RowOf(FieldCatalog::Find(strName));
        return pRow != nullptr ? pRow->strLabel : QString();
    };
    for (int nMode = 3; nMode <= 5; ++nMode)
    {
        const std::string strMode = "startup.mode" + std::to_string(nMode);
        const QString strAudio = label(strMode + ".audio");
        const QString strUsb = label(strMode + ".usb");
        const QString strAux = label(strMode + ".aux");
        EXPECT_FALSE(strAudio.isEmpty());
        EXPECT_NE(strAudio, strUsb) << strMode;
        EXPECT_NE(strAudio, strAux) << strMode;
        EXPECT_NE(strUsb, strAux) << strMode;
        EXPECT_TRUE(strUsb.endsWith(QStringLiteral("MODE #%1").arg(nMode))) << strUsb.toStdString();
    }
    // One control's two settings keep their one label (a schedule's hour and minute).
    EXPECT_EQ(label("schedule1.hour"), label("schedule1.minute"));
}

TEST_P(RoomDocuments, RoomReportReadBack)
{
    CKordexSim& sim = StartNamedSim();
    sim.SetLampHours(1, 4321);
    Backup(sim);
    const std::vector<stCHANGE> vChanges = ThreeChanges();
    for (const stCHANGE& change : vChanges)
        SetSimValue(sim, change.pszName, change.nValue);
    Backup(sim);
    WriteControllerList("place,room,address\r\nHall,204," + Address(sim).toUtf8() + "\r\n");
    CMainForm& form = Connect(sim);

    const QString strFile = m_tmp.filePath(QStringLiteral("room.pdf"));
    CRoomReport report(form);
    int nResult = -1;
    QString strReason;
    report.Start(strFile,
                 [&](int n, const QString& str)
                 {
                     nResult = n;
                     strReason = str;
                 });
    ASSERT_TRUE(QTest::qWaitFor([&] { return nResult >= 0; }, 60000));
    ASSERT_EQ(nResult, 1) << strReason.toStdString();

    const stRUN info = RunTool(Poppler("pdfinfo"), {strFile});
    ASSERT_EQ(info.nExit, 0) << info.strErr.toStdString();
    EXPECT_TRUE(info.strOut.contains(LangText::Format("IDS_REPORT_TITLE", "Hall 204")))
        << info.strOut.toStdString();
    const QRegularExpression reSubject(QStringLiteral("Subject: +.*Hall204-KDX.*2\\.5\\.11\\.0"));
    EXPECT_TRUE(reSubject.match(info.strOut).hasMatch()) << info.strOut.toStdString();
    EXPECT_TRUE(info.strOut.contains(QStringLiteral("(A4)")));

    // The interface face is embedded, so the Korean texts show on any machine.
    const stRUN fonts = RunTool(Poppler("pdffonts"), {strFile});
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("NanumGothicCoding +CID TrueType +Identity-H +yes"))
            .match(fonts.strOut)
            .hasMatch())
        << fonts.strOut.toStdString();

    const stRUN first =
        RunTool(Poppler("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-l"),
                                       QStringLiteral("1"), strFile, QStringLiteral("-")});
    for (const QString& strFact :
         {QStringLiteral("Hall 204"), QStringLiteral("Hall204-KDX"), QStringLiteral("2.5.11.0"),
          QStringLiteral("TQ.220"), LangText::Format("IDS_REPORT_LAMP_HOURS", 4321),
          QStringLiteral("27 s"), LangText::Text("IDS_REPORT_LAMP1")})
        EXPECT_TRUE(first.strOut.contains(strFact)) << strFact.toStdString() << "\n"
                                                    << first.strOut.toStdString();
    for (const stCHANGE& change : vChanges)
        EXPECT_TRUE(first.strOut.contains(QLatin1String(change.pszName))) << change.pszName;

    const stRUN all =
        RunTool(Poppler("pdftotext"), {QStringLiteral("-layout"), strFile, QStringLiteral("-")});
    EXPECT_EQ(MarkedNames(all.strOut), NamesOf(vChanges));
    // The history: the second backup changed the three settings, old -> new.
    const int nHistory = all.strOut.lastIndexOf(LangText::Text("IDS_REPORT_HISTORY"));
    ASSERT_GT(nHistory, 0);
    const QString strHistory = all.strOut.mid(nHistory);
    EXPECT_TRUE(strHistory.contains(QStringLiteral("Hall_204")));
    EXPECT_TRUE(strHistory.contains(QStringLiteral("2 s -> 27 s"))) << strHistory.toStdString();
    for (const stCHANGE& change : vChanges)
        EXPECT_TRUE(strHistory.contains(QLatin1String(change.pszName))) << change.pszName;

    // Every page picture, each drawn.
    const QString strImages = m_tmp.filePath(QStringLiteral("images"));
    ASSERT_TRUE(QDir().mkpath(strImages));
    const stRUN images = RunTool(
        Poppler("pdfimages"), {QStringLiteral("-png"), strFile, strImages + QStringLiteral("/p")});
    ASSERT_EQ(images.nExit, 0) << images.strErr.toStdString();
    const QStringList lstImages =
        QDir(strImages).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(lstImages.size(), CConfigTransfer::s_nPictures);
    // The check sees a page that was never drawn: the same picture with its page area flat.
    {
        QImage blank(strImages + QLatin1Char('/') + lstImages.first());
        QPainter painter(&blank);
        painter.fillRect(QRect(0, blank.height() / 8, blank.width(), blank.height() * 7 / 8),
                         blank.pixelColor(blank.width() / 2, blank.height() / 2));
        painter.end();
        EXPECT_LT(Ink(blank), s_dDrawnPage);
    }
    for (const QString& strImage : lstImages)
    {
        const QImage image(strImages + QLatin1Char('/') + strImage);
        ASSERT_FALSE(image.isNull()) << strImage.toStdString();
        EXPECT_GT(Ink(image), s_dDrawnPage) << strImage.toStdString() << " is an empty page";
    }
}

// File > Room Report: the name proposed in the export folder, the report written, and the
// technician told where.
TEST_P(RoomDocuments, RoomReportFromTheMenu)
{
    CKordexSim& sim = StartNamedSim();
    Connect(sim);
    const QString strFile = m_tmp.filePath(QStringLiteral("menu"));
    CMsgBox::SetNextFileName(strFile);
    QAction* pAction = m_pApp->Frame()->findChild<QAction*>(QStringLiteral("RoomReport"));
    ASSERT_NE(pAction, nullptr);
    pAction->trigger();
    EXPECT_TRUE(CMsgBox::LastProposedName().endsWith(CConfigTransfer::DefaultFileName(
        QStringLiteral("Hall204-KDX"), QDate::currentDate(), QStringLiteral("pdf"))))
        << CMsgBox::LastProposedName().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return !CMsgBox::Shown().isEmpty(); }, 60000));
    EXPECT_EQ(CMsgBox::Shown().last().strKey, QStringLiteral("IDS_MSG_REPORT_DONE"));
    EXPECT_TRUE(CMsgBox::Shown().last().strBody.contains(strFile + QStringLiteral(".pdf")));
    EXPECT_GT(QFileInfo(strFile + QStringLiteral(".pdf")).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, RoomDocuments, ::testing::Values("Korean", "English"));

// "kordex /ip=HOST /report=FILE.pdf": 0 with the file, or 1 with the reason.
TEST_F(CShellTest, ScriptedRoomReport)
{
    const QString strProgram =
        qEnvironmentVariable("KORDEX_TEST_BINARY_DIR") + QStringLiteral("/utility/kordex");
    CKordexSim& sim = StartSim();
    const int nFreePort = TestPorts::SilentUdpPort();
    const QString strFile = m_tmp.filePath(QStringLiteral("cli.pdf"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVENT_DATA_DIR"), m_strData);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_strRuntime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_strRuntime);
    env.insert(QStringLiteral("LUMOR_AUTOSTART_DIR"), m_strRuntime);
    env.insert(QStringLiteral("LUMOR_TARGET"), Address(sim));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString strReport = QStringLiteral("/report=") + strFile;
    const struct
    {
        QStringList vArgs;
        int nExit;
        const char* pszStdErr;
    } aCases[] = {
        {{QStringLiteral("/ip=") + Address(sim), strReport}, 0, ""},
        {{QStringLiteral("/ip=127.0.0.1:%1").arg(nFreePort), strReport}, 1, "controller not found"},
        {{strReport}, 2, "takes /ip=HOST[:PORT] /report=FILE.pdf"},
    };
    for (const auto& c : aCases)
    {
        const stRUN run = RunTool(strProgram, c.vArgs, env);
        EXPECT_EQ(run.nExit, c.nExit) << c.vArgs.join(' ').toStdString();
        EXPECT_TRUE(run.strErr.contains(QLatin1String(c.pszStdErr))) << run.strErr.toStdString();
    }
    const stRUN info = RunTool(Poppler("pdfinfo"), {strFile});
    EXPECT_EQ(info.nExit, 0);
    EXPECT_TRUE(info.strOut.contains(QStringLiteral("(A4)"))) << info.strOut.toStdString();

    // Where the locale measures in inches, the paper is Letter.
    QProcessEnvironment envUs = env;
    envUs.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    const QString strLetter = m_tmp.filePath(QStringLiteral("letter.pdf"));
    const stRUN us = RunTool(
        strProgram, {QStringLiteral("/ip=") + Address(sim), QStringLiteral("/report=") + strLetter},
        envUs);
    ASSERT_EQ(us.nExit, 0) << us.strErr.toStdString();
    const stRUN letter = RunTool(Poppler("pdfinfo"), {strLetter});
    EXPECT_TRUE(letter.strOut.contains(QStringLiteral("(letter)"))) << letter.strOut.toStdString();
}
