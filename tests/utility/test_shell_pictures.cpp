// What the export's page pictures show. Every picture holds its page, not the tab bar over an
// empty one, whether its page was opened before or not: after the export button and after the
// unattended export, in both languages. The unattended export draws on a real X server of the
// test's own, and values set in the controller are read back from its pictures by OCR.
#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "common/IniFile.h"
#include "tests/utility/test_shell_support.h"
#include "utility/controls/CaptureImage.h"
#include "utility/shell/ConfigTransfer.h"

namespace
{
QString BinaryPath(const char* pszRelative)
{
    return qEnvironmentVariable("KORDEX_TEST_BINARY_DIR") + QLatin1Char('/') +
           QLatin1String(pszRelative);
}

// An X server on a display it picks itself, for as long as the object lives.
class CXvfb
{
public:
    CXvfb()
    {
        const QString strXvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (strXvfb.isEmpty())
            return;
        m_process.start(strXvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                  QStringLiteral("-screen"), QStringLiteral("0"),
                                  QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                  QStringLiteral("tcp")});
        if (!m_process.waitForStarted(10000))
            return;
        // The display number, on a line of its own once the server takes connections.
        QByteArray byOut;
        while (!byOut.contains('\n') && m_process.waitForReadyRead(20000))
            byOut += m_process.readAllStandardOutput();
        if (const QByteArray byNumber = byOut.trimmed(); !byNumber.isEmpty())
            m_strDisplay = QLatin1Char(':') + QString::fromLatin1(byNumber);
    }
    ~CXvfb()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    // ":N", or empty when no server runs.
    const QString& Display() const { return m_strDisplay; }

private:
    QProcess m_process;
    QString m_strDisplay;
};

// The words tesseract reads in a picture, enlarged first (the interface font is small for it), in
// each of a few preparations until every word asked for was read: one preparation alone misreads a
// digit now and then where Korean text stands beside it. Returns what was read.
QStringList ReadWords(const QString& strPicture, const QStringList& vWanted,
                      const QString& strScratch)
{
    const QImage image = QImage(strPicture).convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    static const QRegularExpression s_reApart(QStringLiteral("[^A-Za-z0-9]+"));
    QStringList vRead;
    for (const auto& [nScale, nThreshold] : {std::pair{4, 0}, {4, 150}, {3, 0}, {3, 150}})
    {
        QImage prepared = image;
        if (nThreshold > 0)
            for (int y = 0; y < prepared.height(); ++y)
            {
                uchar* pLine = prepared.scanLine(y);
                for (int x = 0; x < prepared.width(); ++x)
                    pLine[x] = pLine[x] < nThreshold ? 0 : 255;
            }
        const QString strLarge = strScratch + QStringLiteral("/ocr.png");
        prepared.scaled(image.size() * nScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(strLarge);
        QProcess tesseract;
        // One thread: its threads spin against each other on a loaded machine, many times slower.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        tesseract.setProcessEnvironment(env);
        tesseract.start(QStringLiteral("tesseract"),
                        {strLarge, QStringLiteral("stdout"), QStringLiteral("--psm"),
                         QStringLiteral("11"), QStringLiteral("-l"), QStringLiteral("eng")});
        if (!tesseract.waitForFinished(60000))
            continue;
        vRead += QString::fromUtf8(tesseract.readAllStandardOutput())
                     .split(s_reApart, Qt::SkipEmptyParts);
        if (std::all_of(vWanted.begin(), vWanted.end(),
                        [&](const QString& strWord) { return vRead.contains(strWord); }))
            break;
    }
    return vRead;
}

class ShellPictures : public CShellTest, public ::testing::WithParamInterface<const char*>
{
protected:
    QString Language() const { return QLatin1String(GetParam()); }
};

// Right after connecting, only the first page was ever shown; the export makes and lays out each
// page before its picture.
TEST_P(ShellPictures, ExportButtonPicturesHoldTheirPages)
{
    CKordexSim& sim = StartSim();
    CMainForm& form = StartApp();
    form.Languages()->setCurrentIndex(form.Languages()->findText(Language()));
    ConnectTyped(Address(sim));
    ASSERT_TRUE(WaitReady(10000));
    const QString strFile = m_tmp.filePath(QStringLiteral("room.env"));
    CMsgBox::SetNextFileName(strFile);
    CMsgBox::ClearShown();
    Click(CMainForm::IDC_EXPORT);
    ASSERT_TRUE(QTest::qWaitFor([] { return !CMsgBox::Shown().isEmpty(); }, 20000));
    EXPECT_EQ(CMsgBox::Shown().front().strKey, QStringLiteral("IDS_MSG_EXPORT_DONE"))
        << CMsgBox::Shown().front().strBody.toStdString();
    const QWidget* pPages = form.Tabs()->currentWidget();
    const QRect rcPage(pPages->mapTo(&form, QPoint()), pPages->size());
    for (int n = 1; n <= CConfigTransfer::s_nPictures; ++n)
    {
        const QImage image(CConfigTransfer::PictureName(strFile, n));
        ASSERT_FALSE(image.isNull()) << n;
        EXPECT_GE(CCaptureImage::InkShare(image, rcPage), CConfigTransfer::s_dPageInk)
            << "picture " << n << " shows an empty page";
    }
}

// The program itself, connecting at start and exporting unattended onto a real display.
TEST_P(ShellPictures, UnattendedExportShowsTheControllersValues)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty())
        << "tesseract is missing (scripts/setup installs it)";
    CXvfb xvfb;
    ASSERT_FALSE(xvfb.Display().isEmpty()) << "no X server (scripts/setup installs Xvfb)";
    CKordexSim& sim = StartSim();
    // Values no new controller shows, set by name as a technician would.
    QProcess set;
    set.start(BinaryPath("tools/kordexctl/kordexctl"),
              {QStringLiteral("--host"), Address(sim), QStringLiteral("set"),
               QStringLiteral("startup.amp_delay=27"), QStringLiteral("motor1.down.delay=137"),
               QStringLiteral("lcd.saver.delay=347"), QStringLiteral("projector1.name=GALLERY")});
    ASSERT_TRUE(set.waitForFinished(30000));
    ASSERT_EQ(set.exitCode(), 0) << set.readAllStandardError().toStdString();
    sim.SetLampHours(1, 4321);

    // The program keeps its language in the data folder's settings file.
    ASSERT_TRUE(QDir().mkpath(m_strData));
    ASSERT_TRUE(Ini::WriteString(m_strData.toStdString() + "/kordex.ini", CMainApp::s_pszTitle,
                                 "Language", Language().toStdString()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), xvfb.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ORVENT_DATA_DIR"), m_strData);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_strRuntime);
    env.insert(QStringLiteral("TMPDIR"), m_strRuntime);
    env.insert(QStringLiteral("LUMOR_TARGET"), Address(sim));
    env.insert(QStringLiteral("LUMOR_AUTOSTART_DIR"), m_tmp.filePath(QStringLiteral("autostart")));
    const QString strFile = m_tmp.filePath(QStringLiteral("room.env"));
    QProcess kordex;
    kordex.setProcessEnvironment(env);
    kordex.start(BinaryPath("utility/kordex"),
                 {QStringLiteral("/ip=") + Address(sim), QStringLiteral("/export=") + strFile});
    ASSERT_TRUE(kordex.waitForFinished(60000));
    ASSERT_EQ(kordex.exitCode(), 0) << kordex.readAllStandardError().toStdString();
    EXPECT_TRUE(kordex.readAllStandardOutput().contains("and 17 pictures"));

    // The page area lies between the tab bar and the buttons under the pages, whatever the
    // window's size on this display.
    for (int n = 1; n <= CConfigTransfer::s_nPictures; ++n)
    {
        const QImage image(CConfigTransfer::PictureName(strFile, n));
        ASSERT_FALSE(image.isNull()) << n;
        const QRect rcPage(image.width() / 40, image.height() / 5, image.width() * 19 / 20,
                           image.height() * 3 / 5);
        EXPECT_GE(CCaptureImage::InkShare(image, rcPage), CConfigTransfer::s_dPageInk)
            << "picture " << n << " shows an empty page";
    }
    const struct
    {
        int nPicture;
        QStringList vWords;
    } aRead[] = {
        {1, {QStringLiteral("27")}},                               // start-up: amplifier delay
        {4, {QStringLiteral("347")}},                              // touch LCD: saver minutes
        {6, {QStringLiteral("137")}},                              // screen motors: lowering delay
        {7, {QStringLiteral("GALLERY"), QStringLiteral("4321")}},  // projector #1: name, lamp
    };
    for (const auto& read : aRead)
    {
        const QStringList vWords = ReadWords(CConfigTransfer::PictureName(strFile, read.nPicture),
                                             read.vWords, m_tmp.path());
        for (const QString& strWord : read.vWords)
            EXPECT_TRUE(vWords.contains(strWord))
                << "picture " << read.nPicture << " does not show " << strWord.toStdString()
                << "; read: " << vWords.join(' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ShellPictures, ::testing::Values("English", "Korean"));
} // namespace
