// Captures written by the simulator during an export, read back by tshark with the generated
// dissector: names, addresses, checksum verdicts, and the session's addresses and ports.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/catalog/FieldCatalog.h"
#include "tools/kordexctl/CtlMain.h"

namespace fs = std::filesystem;

namespace
{
// Without the variable the tests must run from the build directory, or the simulator and the
// dissector script are not found.
fs::path BuildDir()
{
    const char* psz = std::getenv("KORDEX_TEST_BINARY_DIR");
    return psz != nullptr ? fs::path(psz) : fs::current_path();
}

// kordex-sim as a child process; its standard output is read for the link it serves.
class CSimProgram
{
public:
    explicit CSimProgram(const std::vector<std::string>& vArgs)
    {
        int aIn[2], aOut[2];
        // Close-on-exec keeps these descriptors out of the simulator; the copies dup2 makes on 0
        // and 1 do not inherit the flag and stay open.
        if (pipe2(aIn, O_CLOEXEC) != 0 || pipe2(aOut, O_CLOEXEC) != 0)
            return;
        const std::string strProgram = (BuildDir() / "tools/kordex-sim/kordex-sim").string();
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(aIn[0], 0);
            dup2(aOut[1], 1);
            std::vector<char*> vArgv{const_cast<char*>(strProgram.c_str())};
            for (const std::string& str : vArgs)
                vArgv.push_back(const_cast<char*>(str.c_str()));
            vArgv.push_back(nullptr);
            execv(vArgv[0], vArgv.data());
            // Reached only when execv fails. _exit leaves the test's own exit handlers and
            // buffered output alone, and Line() in the parent then meets end of file and returns
            // an empty string.
            _exit(127);
        }
        close(aIn[0]);
        // While the parent held this write end, reading would never reach end of file after the
        // simulator ends.
        close(aOut[1]);
        m_fdIn = aIn[1];
        m_fdOut = aOut[0];
    }
    ~CSimProgram()
    {
        // Still set when a failed assertion left the test before Quit(). The check matters: kill()
        // with -1 would signal every process the user may signal.
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_fdIn);
        close(m_fdOut);
    }
    // The value after "kordex-sim: KEY " in its output.
    std::string Line(const std::string& strKey)
    {
        std::string strBuf;
        char c = 0;
        while (poll(std::vector<pollfd>{{m_fdOut, POLLIN, 0}}.data(), 1, 10000) > 0 &&
               read(m_fdOut, &c, 1) == 1)
        {
            if (c != '\n')
            {
                strBuf += c;
                continue;
            }
            const std::string strHead = "kordex-sim: " + strKey + " ";
            if (strBuf.rfind(strHead, 0) == 0)
                return strBuf.substr(strHead.size());
            strBuf.clear();
        }
        return "";
    }
    // Ends it by its console's quit command; its exit status.
    int Quit()
    {
        (void)!write(m_fdIn, "quit\n", 5);
        int nStatus = 0;
        waitpid(m_pid, &nStatus, 0);
        // The process is reaped and its number may be used again, so the destructor must not
        // signal it.
        m_pid = -1;
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_fdIn = -1;
    int m_fdOut = -1;
};

// tshark with the generated dissector on a capture, one row of fields per packet. It reads
// the file only (-r) and runs with a home of its own so no personal settings take part.
// With bEvery a field seen several times in a packet gives one cell per time (a row is then
// the cells of all fields in turn), else the first.
std::vector<std::vector<std::string>> Tshark(const fs::path& dir, const fs::path& capture,
                                             const std::vector<std::string>& vFields,
                                             bool bEvery = false)
{
    std::string strCommand =
        "env HOME=" + (dir / "home").string() +
        " /usr/bin/tshark -n -X lua_script:" + (BuildDir() / "wireshark/kordex.lua").string() +
        " -r " + capture.string() + " -T fields -E separator=/t" +
        (bEvery ? " -E occurrence=a -E 'aggregator=|'" : " -E occurrence=f");
    for (const std::string& str : vFields)
        strCommand += " -e " + str;
    strCommand += " 2>/dev/null";
    std::vector<std::vector<std::string>> vRows;
    FILE* pPipe = popen(strCommand.c_str(), "r");
    if (pPipe == nullptr)
        return vRows;
    char szLine[4096];
    while (std::fgets(szLine, sizeof(szLine), pPipe) != nullptr)
    {
        std::string strLine(szLine);
        if (!strLine.empty() && strLine.back() == '\n')
            strLine.pop_back();
        std::vector<std::string> vRow;
        std::stringstream in(strLine);
        std::string strCell;
        while (std::getline(in, strCell, '\t'))
        {
            std::stringstream cells(strCell);
            for (std::string str; bEvery && std::getline(cells, str, '|');)
                vRow.push_back(str);
            if (!bEvery)
                vRow.push_back(strCell);
        }
        if (!bEvery)
            vRow.resize(vFields.size());
        vRows.push_back(vRow);
    }
    pclose(pPipe);
    return vRows;
}

class Dissector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed mkdtemp leaves m_dir empty, which TearDown checks before it removes
        // anything.
        if (!fs::exists("/usr/bin/tshark"))
            GTEST_SKIP() << "tshark is not installed";
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char szDir[] = "/tmp/kordex-capture-XXXXXX";
        ASSERT_NE(mkdtemp(szDir), nullptr);
        m_dir = szDir;
        fs::create_directories(m_dir / "home");
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }
    fs::path m_dir;
};

// The first match in catalogue order, or "" when no field starts at the address.
std::string FirstFieldAt(uint16_t wAddress)
{
    for (const stFIELD& field : FieldCatalog::All())
        if (field.wAddress == wAddress)
            return field.strName;
    return "";
}
} // namespace

TEST_F(Dissector, ExportOverUdpWithACorruptedAnswer)
{
    const fs::path simCap = m_dir / "sim.pcap", ctlCap = m_dir / "ctl.pcap";
    // The fourth answer (to the read of 0x0060) leaves with a wrong checksum.
    CSimProgram sim(
        {"--udp", "127.0.0.1:0", "--capture", simCap.string(), "--corrupt-answer", "4"});
    const std::string strAddress = sim.Line("udp");
    ASSERT_FALSE(strAddress.empty());
    const std::string strPort = strAddress.substr(strAddress.rfind(':') + 1);

    std::ostringstream out, err;
    ASSERT_EQ(KordexCtlMain({"--host", strAddress, "--capture", ctlCap.string(), "--quiet",
                             "export", (m_dir / "room.env").string()},
                            out, err, false),
              0)
        << err.str();

    // An agent's search, so the agent protocol is in the capture too.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(uint16_t(std::stoi(strPort)));
    const uint8_t abySearch[] = {0xFC, 0x10, 0x10, 0xFD};
    ASSERT_EQ(
        sendto(fd, abySearch, sizeof(abySearch), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
        4);
    pollfd st{fd, POLLIN, 0};
    ASSERT_EQ(poll(&st, 1, 5000), 1) << "search reply";
    close(fd);
    ASSERT_EQ(sim.Quit(), 0);

    const std::vector<std::string> vFields = {"ip.src",         "ip.dst",      "udp.srcport",
                                              "udp.dstport",    "kordex.name", "kordex.address",
                                              "kordex.verdict", "kordex.field"};
    const auto vSim = Tshark(m_dir, simCap, vFields);
    const auto vCtl = Tshark(m_dir, ctlCap, vFields);
    ASSERT_GE(vSim.size(), 120u);
    ASSERT_GE(vCtl.size(), 110u);
    // The client's port, as kordexctl's own capture has it.
    const std::string strClientPort = vCtl[0][2];

    const struct
    {
        const char* pszName;
        const char* pszAddress;
        const char* pszVerdict;
    } aExpected[] = {
        {"connect", "", "ok"},
        {"connect answer", "", "ok"},
        {"identity request", "", "ok"},
        {"identity answer", "", "ok"},
        {"read block", "0x00000000", "ok"},
        {"read block answer", "0x00000000", "ok"},
        {"read block", "0x00000060", "ok"},
        {"read block answer", "0x00000060", "bad checksum (should be 50)"},
        // The read goes out again after its reply timeout, and the frames go on.
        {"read block", "0x00000060", "ok"},
        {"read block answer", "0x00000060", "ok"},
        {"read block", "0x00000100", "ok"},
    };
    for (size_t i = 0; i < std::size(aExpected); ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const auto& row = vSim[i];
        EXPECT_EQ(row[4], aExpected[i].pszName);
        EXPECT_EQ(row[5], aExpected[i].pszAddress);
        EXPECT_EQ(row[6], aExpected[i].pszVerdict);
        const bool bRequest = i % 2 == 0;
        EXPECT_EQ(row[0], "127.0.0.1");
        EXPECT_EQ(row[1], "127.0.0.1");
        EXPECT_EQ(row[2], bRequest ? strClientPort : strPort);
        EXPECT_EQ(row[3], bRequest ? strPort : strClientPort);
    }
    // Register addresses carry the catalogue's names.
    EXPECT_EQ(vSim[4][7], FirstFieldAt(0x0000));
    EXPECT_EQ(vSim[5][7].rfind(FirstFieldAt(0x0000) + " = ", 0), 0u) << vSim[5][7];
    // kordexctl saw the same session from its side, the corrupted answer included.
    EXPECT_EQ(vCtl[0][3], strPort);
    EXPECT_EQ(vCtl[7][6], "bad checksum (should be 50)");

    std::map<std::string, int> mapNames;
    for (const auto& row : vSim)
        ++mapNames[row[4]];
    EXPECT_EQ(mapNames["agent search"], 1);
    EXPECT_EQ(mapNames["agent search reply"], 1);
    EXPECT_EQ(mapNames["status answer"], 1);
    EXPECT_EQ(mapNames["clock answer"], 1);
    EXPECT_EQ(mapNames.count("unknown"), 0u);
    EXPECT_EQ(mapNames.count("bytes"), 0u);
}

TEST_F(Dissector, SerialCaptureKeepsTheDirection)
{
    const fs::path simCap = m_dir / "serial.pcap";
    CSimProgram sim({"--pty", "--capture-serial", simCap.string()});
    const std::string strPty = sim.Line("pty");
    ASSERT_FALSE(strPty.empty());
    std::ostringstream out, err;
    ASSERT_EQ(KordexCtlMain({"--serial", strPty, "--quiet", "info"}, out, err, false), 0)
        << err.str();
    ASSERT_EQ(sim.Quit(), 0);

    const auto vRows =
        Tshark(m_dir, simCap, {"kordex_serial.direction", "kordex.name", "kordex.verdict"});
    ASSERT_GE(vRows.size(), 4u);
    const struct
    {
        const char* pszDirection;
        const char* pszName;
    } aExpected[] = {
        {"0", "connect"},
        {"1", "connect answer"},
        {"0", "identity request"},
        {"1", "identity answer"},
    };
    for (size_t i = 0; i < std::size(aExpected); ++i)
    {
        EXPECT_EQ(vRows[i][0], aExpected[i].pszDirection) << i;
        EXPECT_EQ(vRows[i][1], aExpected[i].pszName) << i;
        EXPECT_EQ(vRows[i][2], "ok") << i;
    }
}

TEST_F(Dissector, TextsShownAsTheProgramsShowThem)
{
    // The identity's name holds one character a byte: E9 is "é".
    const fs::path simCap = m_dir / "texts.pcap";
    CSimProgram sim(
        {"--udp", "127.0.0.1:0", "--capture", simCap.string(), "--name", "Sal\xE9 204"});
    const std::string strAddress = sim.Line("udp");
    ASSERT_FALSE(strAddress.empty());

    // A register text is UTF-8, as the utility's pages and kordexctl read it.
    const stFIELD* pName = FieldCatalog::Find("projector1.name");
    ASSERT_NE(pName, nullptr);
    char szAddress[16];
    std::snprintf(szAddress, sizeof(szAddress), "%X", pName->wAddress);
    const struct
    {
        const char* pszHex; // written into projector1.name
        const char* pszShown;
    } aCases[] = {
        {"43 61 66 C3 A9 20 C3 9C 20 32 30 34", "Caf\u00e9 \u00dc 204"},
        {"ED 95 9C EA B8 80", "\ud55c\uae00"},
        {"F0 9F 8E A5", "\U0001F3A5"},
        // Bytes that start no character are shown as the replacement character, and control
        // characters as dots, so a text never breaks the line it is shown on.
        {"41 FF 42 C0 AF 43", "A\ufffdB\ufffd\ufffdC"},
        {"41 1B 5B 32 4A 0D 42", "A.[2J.B"},
    };
    for (const auto& c : aCases)
    {
        // The whole field, so that the write frame names it with its value.
        std::string strHex = c.pszHex;
        while (strHex.size() < size_t(pName->wBytes) * 3 - 1)
            strHex += " 00";
        std::ostringstream out, err;
        EXPECT_EQ(KordexCtlMain({"--host", strAddress, "--quiet", "write", szAddress, strHex}, out,
                                err, false),
                  0)
            << err.str();
    }
    ASSERT_EQ(sim.Quit(), 0);

    std::vector<std::string> vShown;
    std::string strIdentity;
    for (const auto& row :
         Tshark(m_dir, simCap, {"kordex.name", "kordex.summary", "kordex.field"}, true))
    {
        if (row.size() >= 2 && row[0] == "identity answer")
            strIdentity = row[1];
        for (const std::string& strCell : row)
            if (strCell.rfind("projector1.name = ", 0) == 0)
                vShown.push_back(strCell.substr(18));
    }
    EXPECT_EQ(strIdentity.rfind("\"Sal\u00e9 204\"", 0), 0u) << strIdentity;
    for (const auto& c : aCases)
        EXPECT_NE(std::find(vShown.begin(), vShown.end(), std::string(c.pszShown)), vShown.end())
            << c.pszHex << " should show as " << c.pszShown;
}
