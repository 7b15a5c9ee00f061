// The traffic window: a known exchange with the simulator shows the right names and bytes;
// filters, pause, clear, copy, saved text and capture files; bad frames; a bounded memory.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

#include "link/KordexComm.h"
#include "link/KordexSock.h"
#include "link/LinkSession.h"
#include "protocol/KordexFrame.h"
#include "tests/link/LinkTimingUtil.h"
#include "tools/kordex-sim/KordexSim.h"
#include "utility/base/LangText.h"
#include "utility/traffic/TrafficWindow.h"

using namespace std::chrono_literals;

namespace
{
// The application is created on the first call and never deleted. QApplication keeps references to
// the argument count and array it is given, so both are static and live as long as it does.
QApplication& App()
{
    static int s_nArgc = 1;
    static char s_szName[] = "kordex";
    static char* s_apszArgv[] = {s_szName, nullptr};
    static QApplication* s_pApp = new QApplication(s_nArgc, s_apszArgv);
    return *s_pApp;
}

// Column texts of every shown row.
std::vector<QString> Column(const CTrafficModel& model, int nColumn)
{
    // Rows are counted and read through the model, so the result follows whatever filter is set at
    // the time of the call.
    std::vector<QString> v;
    for (int nRow = 0; nRow < model.rowCount(); ++nRow)
        v.push_back(model.CellText(nRow, nColumn));
    return v;
}

stTAPFRAME TapFrame(std::vector<uint8_t> vBytes, int64_t nTimeUs = 1)
{
    stTAPFRAME frame;
    frame.nTimeUs = nTimeUs;
    frame.eDir = ETapDir::Received;
    frame.vBytes = std::move(vBytes);
    return frame;
}

class TrafficWindow : public ::testing::Test
{
protected:
    // The window's texts come from the language file: the English one, as the utility applies
    // it before the window opens.
    void SetUp() override
    {
        // Widgets need a QApplication before the first of them is built, and the test bodies build
        // their window right after this.
        App();
        ASSERT_TRUE(m_tmp.isValid());
        LangText::SetLanguageFile(
            QStringLiteral(KORDEX_SOURCE_DIR "/language/utility/English.ini"));
    }
    void TearDown() override { LangText::SetLanguageFile({}); }
    QTemporaryDir m_tmp;
};
} // namespace

TEST_F(TrafficWindow, KnownExchangeFiltersAndFiles)
{
    CKordexSim sim;
    // The fourth answer (to the read of 0x0060) leaves with a wrong checksum.
    int nAnswers = 0;
    // The answers are counted as they leave: connect, identity, block 0000, then block 0060. The
    // byte before the end byte is the check byte, and flipping its lowest bit turns 50 into 51
    // while length and end byte stay right. The answer to the repeated read is the fifth and
    // passes unchanged.
    sim.SetTamper(
        [&nAnswers](std::vector<uint8_t>& vFrame)
        {
            if (++nAnswers == 4)
                vFrame[vFrame.size() - 2] ^= 0x01;
        });
    // Port 0 lets the system pick a free port, and the return value is the one to connect to.
    const int nPort = sim.StartUdp("127.0.0.1", 0);
    ASSERT_GT(nPort, 0);

    // The window has to be open before the session connects: showing it turns the process-wide tap
    // on, and the checks below expect the connect request in row 0.
    CTrafficWindow window;
    window.show();
    ASSERT_TRUE(CFrameTap::Process().IsOn());
    CKordexFunc func;
    CKordexComm comm;
    // The one repeat counted below is the bad frame's.
    CKordexSock sock{nullptr, LinkTest::Unhurried()};
    CLinkSession session{func, &comm, &sock};
    ASSERT_EQ(session.ConnectNetwork("127.0.0.1:" + std::to_string(nPort), 20s),
              CLinkSession::RESULT_READY);
    // A projector's reply forwarded by the controller.
    ASSERT_EQ(sim.InjectPortData(0x20, {'O', 'N', '\r'}), 1);
    // The forwarded reply arrives on its own time, so the session is run in 20 ms turns until the
    // newest frame in the ring has command byte B0, for at most 5 s. The command is the third
    // byte, after FA and 13.
    const auto tpEnd = std::chrono::steady_clock::now() + 5s;
    bool bPortData = false;
    while (!bPortData && std::chrono::steady_clock::now() < tpEnd)
    {
        session.RunFor(20ms);
        stTAPFRAME frame;
        bPortData = window.Ring().Get(window.Ring().End() - 1, frame) && frame.vBytes.size() > 2 &&
                    frame.vBytes[2] == 0xB0;
    }
    ASSERT_TRUE(bPortData);
    // Closing before the refresh ends the exchange, so the row count taken below as nAll stays a
    // fixed reference for the filters and files.
    session.Close();
    window.Refresh();

    CTrafficModel& model = window.Model();
    // This is a lower bound: each entry of the read table gives at least a request and an answer,
    // hence the factor of two.
    ASSERT_GE(model.rowCount(), 2 * (g_nReadAllEntries + 6));
    // The start of the exchange, row by row. The check byte is the low seven bits of the sum of
    // the bytes between FA and itself: 13+50+01 gives 64, while 13+90+01 gives A4 and is sent as
    // 24.
    const struct
    {
        const char* pszDir;
        const char* pszCommand;
        const char* pszAddress;
        const char* pszCheck;
        const char* pszHex; // "" = not checked
    } aExpected[] = {
        {"sent", "connect", "", "ok", "FA 13 50 01 64 FB"},
        {"received", "connect answer", "", "ok", "FA 13 90 01 24 FB"},
        {"sent", "identity request", "", "ok", "FA 13 45 58 FB"},
        {"received", "identity answer", "", "ok", ""},
        {"sent", "read block", "0000", "ok", "FA 13 0A 00 00 00 00 12 00 2F FB"},
        {"received", "read block answer", "0000", "ok", ""},
        {"sent", "read block", "0060", "ok", ""},
        {"received", "read block answer", "0060", "bad checksum (should be 50)", ""},
        // The bad frame hides nothing: the read goes out again and is answered.
        {"sent", "read block", "0060", "ok", ""},
        {"received", "read block answer", "0060", "ok", ""},
    };
    for (int i = 0; i < int(std::size(aExpected)); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.CellText(i, CTrafficModel::COL_DIR), aExpected[i].pszDir);
        EXPECT_EQ(model.CellText(i, CTrafficModel::COL_COMMAND), aExpected[i].pszCommand);
        EXPECT_EQ(model.CellText(i, CTrafficModel::COL_ADDRESS), aExpected[i].pszAddress);
        EXPECT_EQ(model.CellText(i, CTrafficModel::COL_CHECK), aExpected[i].pszCheck);
        // A row counts as bad exactly when its check text is not "ok". The std::string makes this
        // a comparison of text, not of pointers.
        EXPECT_EQ(model.RowIsBad(i), std::string(aExpected[i].pszCheck) != "ok");
        if (aExpected[i].pszHex[0] != 0)
        {
            EXPECT_EQ(model.CellText(i, CTrafficModel::COL_HEX), aExpected[i].pszHex);
        }
    }
    // Bytes without a printable character show as dots: of FA 13 50 01 64 FB, only 50 (P) and 64
    // (d) are letters.
    EXPECT_EQ(model.CellText(0, CTrafficModel::COL_ASCII), "..P.d.");
    EXPECT_EQ(model.CellText(0, CTrafficModel::COL_SUMMARY), "connect");
    EXPECT_EQ(model.CellText(0, CTrafficModel::COL_LENGTH), "6");
    EXPECT_TRUE(model.CellText(3, CTrafficModel::COL_SUMMARY).startsWith("\"KORDEX\", firmware"));
    EXPECT_TRUE(model.CellText(0, CTrafficModel::COL_TIME).contains(QRegularExpression(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"))));
    const std::vector<QString> vCommands = Column(model, CTrafficModel::COL_COMMAND);
    // The row is looked up by name because its position depends on how many frames the reads took.
    const auto itPort = std::find(vCommands.begin(), vCommands.end(), QStringLiteral("port data"));
    ASSERT_NE(itPort, vCommands.end());
    // The port number is shown in hex, and the carriage return counts as the third byte and
    // appears as a dot.
    EXPECT_EQ(model.CellText(int(itPort - vCommands.begin()), CTrafficModel::COL_SUMMARY),
              "port 20 (projector #1), 3 bytes \"ON.\"");
    const int nAll = model.rowCount();

    // Filters, as the user sets them.
    auto* pDirection = window.findChild<QComboBox*>(QStringLiteral("TrafficDirection"));
    auto* pCommand = window.findChild<QComboBox*>(QStringLiteral("TrafficCommand"));
    auto* pFrom = window.findChild<QLineEdit*>(QStringLiteral("TrafficAddressFrom"));
    auto* pTo = window.findChild<QLineEdit*>(QStringLiteral("TrafficAddressTo"));
    auto* pText = window.findChild<QLineEdit*>(QStringLiteral("TrafficText"));
    // The widgets are found by object name, so renaming one in the window makes findChild return
    // null and stops the test here.
    ASSERT_TRUE(pDirection && pCommand && pFrom && pTo && pText);
    // The model's constants are used as combo box positions, so the order of the items must match
    // them.
    pDirection->setCurrentIndex(CTrafficModel::DIR_RECEIVED);
    for (const QString& str : Column(model, CTrafficModel::COL_DIR))
        EXPECT_EQ(str, "received");
    const int nReceived = model.rowCount();
    pDirection->setCurrentIndex(CTrafficModel::DIR_SENT);
    // Sent and received rows together must make up the whole table, so no frame is lost or counted
    // under both directions.
    EXPECT_EQ(model.rowCount() + nReceived, nAll);
    pDirection->setCurrentIndex(CTrafficModel::DIR_ALL);

    // The entry is picked by its item data. The answers have a name of their own, "read block
    // answer", so this counts requests alone.
    pCommand->setCurrentIndex(pCommand->findData(QStringLiteral("read block")));
    EXPECT_EQ(model.rowCount(), g_nReadAllEntries + 1) << "the table and the one repeat";
    pCommand->setCurrentIndex(0);

    // One bound is typed plain and the other with 0x; both must be read as hex.
    pFrom->setText(QStringLiteral("0400"));
    pTo->setText(QStringLiteral("0x04FF"));
    ASSERT_GT(model.rowCount(), 0);
    // Comparing as text works because the addresses are four upper-case hex digits. A row without
    // an address, such as connect, would fail the comparison, so the filter has to hide it. The
    // assertion before the loop keeps it from passing on an empty table.
    for (const QString& str : Column(model, CTrafficModel::COL_ADDRESS))
        EXPECT_TRUE(str >= "0400" && str <= "04FF") << str.toStdString();
    pFrom->clear();
    pTo->clear();

    // The search ignores case, and the session is expected to ask for the identity twice.
    pText->setText(QStringLiteral("IDENTITY"));
    EXPECT_EQ(Column(model, CTrafficModel::COL_COMMAND),
              (std::vector<QString>{"identity request", "identity answer", "identity request",
                                    "identity answer"}));
    // The text filter also looks into the check column, where the one damaged answer is found.
    pText->setText(QStringLiteral("bad checksum"));
    EXPECT_EQ(model.rowCount(), 1);
    pText->clear();
    EXPECT_EQ(model.rowCount(), nAll);

    // Copy, and the files.
    window.View()->selectionModel()->select(
        model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Select without Clear adds this row to the one already selected, so two rows are copied.
    window.View()->selectionModel()->select(
        model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString strCopied = window.CopySelection();
    EXPECT_EQ(strCopied, model.RowText(0) + "\n" + model.RowText(1));
    EXPECT_EQ(QApplication::clipboard()->text(), strCopied);

    QString strError;
    const QString strText = m_tmp.filePath(QStringLiteral("traffic.txt"));
    ASSERT_TRUE(window.SaveText(strText, &strError)) << strError.toStdString();
    QFile text(strText);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(text.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), nAll + 1);
    EXPECT_TRUE(lines[0].startsWith("Time\tDirection\tCommand"));
    EXPECT_TRUE(lines[1].contains("\tsent\tconnect\t\t6\tok\tconnect\tFA 13 50 01 64 FB\t..P.d."))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[8].contains("bad checksum (should be 50)"));

    const QString strCapture = m_tmp.filePath(QStringLiteral("traffic.pcap"));
    ASSERT_TRUE(window.SaveCapture(strCapture, &strError)) << strError.toStdString();
    char szError[PCAP_ERRBUF_SIZE];
    pcap_t* pPcap = pcap_open_offline(strCapture.toLocal8Bit().constData(), szError);
    ASSERT_NE(pPcap, nullptr) << szError;
    // Link type 228 means that each packet starts directly at the IPv4 header, with no Ethernet
    // header before it.
    EXPECT_EQ(pcap_datalink(pPcap), 228) << "IPv4";
    int nPackets = 0;
    pcap_pkthdr* pHeader = nullptr;
    const u_char* pData = nullptr;
    std::vector<uint8_t> vFirst;
    // The loop ends at the end of the file and on a read error alike; the packet count checked
    // afterwards tells the two apart.
    while (pcap_next_ex(pPcap, &pHeader, &pData) == 1)
    {
        // The first 28 bytes are the 20-byte IPv4 header and the 8-byte UDP header; the frame
        // follows. It is copied because libpcap's buffer holds only until the next read.
        if (nPackets++ == 0)
            vFirst.assign(pData + 28, pData + pHeader->caplen);
    }
    pcap_close(pPcap);
    EXPECT_EQ(nPackets, nAll);
    EXPECT_EQ(vFirst, KordexFrame::Build(0x50, {0x01}));

    // Pause holds the rows; the frames come in when it ends. Clear empties the table.
    window.SetPaused(true);
    // The frame goes straight into the ring, which keeps collecting during a pause; it is the
    // table that stands still.
    window.Ring().OnTapFrame(TapFrame(KordexFrame::Build(0x80, {0x00})));
    window.Refresh();
    EXPECT_EQ(model.rowCount(), nAll);
    window.SetPaused(false);
    window.Refresh();
    EXPECT_EQ(model.rowCount(), nAll + 1);
    window.findChild<QPushButton*>(QStringLiteral("TrafficClear"))->click();
    EXPECT_EQ(model.rowCount(), 0);

    // Closed, the window no longer taps the links.
    window.close();
    // This is the counterpart of the check after show(): the tap is on while the window is open.
    EXPECT_FALSE(CFrameTap::Process().IsOn());
}

// Bad input: frames with a wrong length or checksum, and bytes that are no frame, keep their
// own rows and never hide the frames after them.
TEST_F(TrafficWindow, BadFramesAreShownAndHideNothing)
{
    CTrafficWindow window;
    // A tap local to the test stands in for a link, with the window's ring as its observer; the
    // window itself is not shown.
    CTapStream stream;
    CFrameTap tap;
    tap.AddObserver(&window.Ring());
    std::vector<uint8_t> vBytes = {0x00, 0x11};                  // noise
    const std::vector<uint8_t> vCut = {0xFA, 0x13, 0x90, 0x01};  // cut short
    const std::vector<uint8_t> vGood = KordexFrame::Build(0x80, {0x00});
    std::vector<uint8_t> vBad = vGood;
    // The good frame is FA 13 80 00 13 FB, so byte 4 is its check byte and becomes 12.
    vBad[4] ^= 0x01;
    // Everything goes into one buffer and one Feed call, so the stream has to find the borders
    // between the pieces itself.
    for (const std::vector<uint8_t>& v : {vCut, vBad, vGood})
        vBytes.insert(vBytes.end(), v.begin(), v.end());
    stTAPFRAME head;
    head.eLink = ETapLink::Serial;
    head.eDir = ETapDir::Received;
    head.nTimeUs = 1000;
    stream.Feed(tap, head, vBytes.data(), vBytes.size());
    tap.RemoveObserver(&window.Ring());
    window.Refresh();
    CTrafficModel& model = window.Model();
    EXPECT_EQ(Column(model, CTrafficModel::COL_COMMAND),
              (std::vector<QString>{"bytes", "connect answer", "system answer", "system answer"}));
    // The cut piece FA 13 90 01 has 01 where the end byte belongs and 90 where the check byte
    // belongs. What is left to sum is 13, hence that expected value; for the damaged frame it is
    // 13+80+00 = 93, which is 13 in seven bits.
    EXPECT_EQ(Column(model, CTrafficModel::COL_CHECK),
              (std::vector<QString>{"not a frame",
                                    "wrong length (should be 6), bad end byte, bad checksum "
                                    "(should be 13)",
                                    "bad checksum (should be 13)", "ok"}));
}

// A gigantic session: the window's memory is the ring's bound, the newest frames stay.
TEST_F(TrafficWindow, AMillionFramesKeepTheLatest)
{
    CTrafficWindow window;
    const std::vector<uint8_t> vFrame = KordexFrame::Build(0x40, {0x00});
    constexpr int s_nFrames = 1000000;
    for (int i = 0; i < s_nFrames; ++i)
    {
        // The bytes are the same each time, so the loop counter serves as the time stamp and tells
        // the frames apart.
        window.Ring().OnTapFrame(TapFrame(vFrame, i));
        // Refreshing at 0, 250000, 500000 and 750000 makes the table follow the ring while frames
        // are still coming in.
        if (i % 250000 == 0)
            window.Refresh();
    }
    window.Refresh();
    CTrafficModel& model = window.Model();
    EXPECT_EQ(size_t(model.rowCount()), CFrameRing::s_nDefaultFrames);
    // Kept and dropped frames must add up to the million that were fed in.
    EXPECT_EQ(window.Ring().Dropped(), s_nFrames - CFrameRing::s_nDefaultFrames);
    stTAPFRAME last;
    ASSERT_TRUE(model.FrameAt(model.rowCount() - 1, last));
    EXPECT_EQ(last.nTimeUs, s_nFrames - 1);
    // Row 0 is the oldest frame kept. With a bound of N, frames 0 to 999999 - N are gone, so its
    // stamp is 1000000 - N.
    ASSERT_TRUE(model.FrameAt(0, last));
    EXPECT_EQ(last.nTimeUs, int64_t(s_nFrames - CFrameRing::s_nDefaultFrames));
}
