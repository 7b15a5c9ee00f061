// kordexctl by field name against kordex-sim: names, get, set, diff, --file, the fleet actions
// and connect retries.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#ifdef KORDEX_TEST_JSON
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#endif

#include "protocol/ConfigFile.h"
#include "protocol/KordexFrame.h"
#include "protocol/catalog/FieldCatalog.h"
#include "tests/support/TestZip.h"
#include "tools/kordex-sim/KordexSim.h"
#include "tools/kordexctl/CtlDiff.h"
#include "tests/ctl/CtlTestUtil.h"
#include "tests/support/SilentPort.h"
#include "tools/kordexctl/CtlMain.h"
#include "tools/kordexctl/CtlNamed.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
// A scratch folder of this file's own name.
class CTempDir : public CtlTest::CTempDir
{
public:
    CTempDir() : CtlTest::CTempDir("/tmp/kordexctl-named-XXXXXX") {}
};

using CtlTest::ReadText;

using CtlTest::stRUN;

// The loss test calls this from eight threads at once, so a run must not share its output or state
// with another.
stRUN Ctl(const std::vector<std::string>& vArgs)
{
    return CtlTest::RunCtl(vArgs);
}

// Port 0 lets the system pick a free port, which HostOf reads back, so many simulators can run
// side by side. The check is an EXPECT because the fatal ASSERT form does not compile in a
// function that returns a value.
std::unique_ptr<CKordexSim> StartSim(const std::string& strName, stSIMFAULTS faults = {},
                                     uint64_t nSeed = 1)
{
    stSIMOPTIONS options;
    options.stIdent.strName = strName;
    options.stFaults = faults;
    options.nSeed = nSeed;
    auto pSim = std::make_unique<CKordexSim>(options);
    EXPECT_GT(pSim->StartUdp("127.0.0.1", 0), 0);
    return pSim;
}

std::string HostOf(const CKordexSim& sim)
{
    return "127.0.0.1:" + std::to_string(sim.UdpPort());
}


// Counts the received commands equal to 0x0B since the simulator started. The count only grows, so
// a check for zero must come before the first set that succeeds.
size_t Writes(const CKordexSim& sim)
{
    const auto v = sim.ReceivedCommands();
    return static_cast<size_t>(std::count(v.begin(), v.end(), 0x0B));
}

// The simulator's registers as a record, through its own dump.
std::unique_ptr<stKORDEXCONFIG> DumpConfig(const CKordexSim& sim, const CTempDir& dir)
{
    // Each call writes dump.env in the caller's folder anew and leaves it there, which lets a test
    // read the same state again with --file.
    EXPECT_EQ(sim.DumpState(dir / "dump.env"), 1);
    CtlNamed::stCONFIGFILE file;
    std::string strError;
    EXPECT_TRUE(CtlNamed::LoadFile(dir / "dump.env", &file, &strError)) << strError;
    return std::move(file.pConfig);
}

// One assignment per kind the catalogue has: a list, a scaled number and a signed one when
// there are such fields, at values away from the factory state.
std::vector<std::string> Assignments()
{
    // The delay carries its unit on purpose: set must take "17 s" as well as a bare number.
    std::vector<std::string> v = {"startup.power_on=preset2", "startup.amp_delay=17 s",
                                  "hdmi.mode2.out3.source=usb_c_in"};
    const auto& all = FieldCatalog::All();
    // Either a step other than 1 or a decimal place makes the printed number differ from the raw
    // one, which is what this assignment is meant to exercise.
    const auto itScaled = std::find_if(all.begin(), all.end(), [](const stFIELD& f)
                                       { return f.eKind == EFieldKind::Number &&
                                                (f.nStep != 1 || f.byDecimals != 0); });
    const auto itSigned = std::find_if(all.begin(), all.end(), [](const stFIELD& f)
                                       { return f.eKind == EFieldKind::Number && f.bSigned &&
                                                f.nMin < 0; });
    auto pZero = std::make_unique<stKORDEXCONFIG>();
    if (itScaled != all.end())
    {
        // Storing the raw limit and formatting it gives text that is valid whatever the
        // catalogue's scaling is, so no value has to be written out here.
        FieldCatalog::Store(*pZero, *itScaled, itScaled->nMax);
        v.push_back(itScaled->strName + "=" + FieldCatalog::FormatValue(*pZero, *itScaled));
    }
    if (itSigned != all.end())
    {
        FieldCatalog::Store(*pZero, *itSigned, itSigned->nMin);
        v.push_back(itSigned->strName + "=" + FieldCatalog::FormatValue(*pZero, *itSigned));
    }
    return v;
}

// Takes the text before the first '='. With no '=' the search yields npos and the whole string
// comes back.
std::string NameOf(const std::string& strAssignment)
{
    return strAssignment.substr(0, strAssignment.find('='));
}

// A register with no named bit, or -1 when the catalogue names every one.
int UnnamedRegister()
{
    // The search works on whole registers: a register with one named bit counts as named, even if
    // its other bits are free. The 32-bit counter can reach a block end of 0x10000, which a 16-bit
    // one could not.
    for (const stREGBLOCK& block : g_aRegBlocks)
        for (uint32_t a = block.wAddress; a < uint32_t(block.wAddress) + block.wCount; ++a)
        {
            if (a >= 0x0020 && a < 0x0040)
                continue; // the network block changes where the simulator answers from
            bool bNamed = false;
            // A field covers wBytes registers from its address, the end excluded: one at 0x0100
            // with two bytes names 0x0100 and 0x0101.
            for (const stFIELD& f : FieldCatalog::All())
                bNamed |= a >= f.wAddress && a < uint32_t(f.wAddress) + f.wBytes;
            if (!bNamed)
                return static_cast<int>(a);
        }
    return -1;
}

#ifdef KORDEX_TEST_JSON
// A parse error fails the test with the text that caused it. The document is then null, so its
// object and array are empty and the lookups that follow find nothing instead of crashing.
QJsonDocument Json(const std::string& str)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(str), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << str;
    return doc;
}
#endif
} // namespace

// Reads the values back in three ways that must agree: get from the controller, ValueText on the
// simulator's dump, and get on that dump as a file.
TEST(CtlNamed, SetThenGetAndTheDumpAgree)
{
    CTempDir dir;
    auto pSim = StartSim("ROOM-A");
    const std::vector<std::string> vSet = Assignments();
    std::vector<std::string> vArgs = {"--host", HostOf(*pSim), "-q", "set"};
    vArgs.insert(vArgs.end(), vSet.begin(), vSet.end());
    const stRUN set = Ctl(vArgs);
    ASSERT_EQ(set.nStatus, 0) << set.strErr;

    std::vector<std::string> vNames;
    for (const std::string& str : vSet)
        vNames.push_back(NameOf(str));
    // Only the names are passed this time, in the order of the assignments, while the expected
    // text below follows the catalogue.
    vArgs = {"--host", HostOf(*pSim), "-q", "get"};
    vArgs.insert(vArgs.end(), vNames.begin(), vNames.end());
    const stRUN live = Ctl(vArgs);
    ASSERT_EQ(live.nStatus, 0) << live.strErr;
    // get prints what set was given (a unit after a number, as set accepts it).
    const auto pDump = DumpConfig(*pSim, dir);
    // The catalogue is the outer loop because get prints in catalogue order, not in the order of
    // its arguments. Looping over the assignments first would build the right lines in the wrong
    // order.
    std::string strExpected;
    for (const stFIELD& field : FieldCatalog::All())
        for (const std::string& str : vSet)
            if (NameOf(str) == field.strName)
            {
                // The unit is added only where the field has one and the text does not already end
                // in it. "startup.amp_delay=17 s" thus becomes "startup.amp_delay = 17 s" and not
                // "17 s s".
                const std::string strValue = str.substr(str.find('=') + 1);
                strExpected += field.strName + " = " + strValue +
                               (field.eKind == EFieldKind::Number && *field.pszUnit != 0 &&
                                        !strValue.ends_with(field.pszUnit)
                                    ? std::string(" ") + field.pszUnit
                                    : "") +
                               "\n";
                // The last " = " in the text belongs to the line just added, so the cut from there
                // gives its value with the newline. That is why ValueText needs a newline here
                // too.
                EXPECT_EQ(CtlNamed::ValueText(*pDump, field) + "\n",
                          strExpected.substr(strExpected.rfind(" = ") + 3))
                    << field.strName;
            }
    EXPECT_EQ(live.strOut, strExpected);
    // The same lines from the simulator's own dump.
    vArgs[0] = "--file";
    // The arguments still hold the get call with its names, so replacing the first two entries
    // moves the same request from the controller to the file DumpConfig left in the folder.
    vArgs[1] = dir / "dump.env";
    EXPECT_EQ(Ctl(vArgs).strOut, live.strOut);
}

// Another program sets the front lamp bit after set read the configuration (the answer of the
// read-all is made to show it clear): setting the beep bit of the same byte keeps it.
TEST(CtlNamed, SetKeepsWhatAnotherProgramWroteToTheSameByte)
{
    auto pSim = StartSim("ROOM-A");
    // Starts from 0x0B, binary 1011, with the beep bit 0x01 and the lamp bit 0x08 both set. The
    // tool is shown 0x03. Writing that stale byte back with the beep cleared would leave 0x02,
    // while a correct set leaves 0x0A.
    ASSERT_TRUE(pSim->WriteRegisters(0x0001, {0x0B}));
    pSim->SetTamper(
        [](std::vector<uint8_t>& vFrame)
        {
            // The length is tested first so that the indexes below stay inside the frame. Frames
            // with another third byte pass unchanged.
            if (vFrame.size() < 12 || vFrame[2] != 0x8A)
                return;
            // Both numbers come low byte first: bytes 0x01, 0x00 give address 0x0001.
            const uint32_t dwAddress = vFrame[3] | vFrame[4] << 8;
            const uint32_t dwCount = vFrame[7] | vFrame[8] << 8;
            // Only an answer of two or more registers that covers 0x0001 is altered. A start of 0
            // with a count of 2 qualifies, a start of 2 does not. An answer for one register alone
            // keeps the true value, so a fresh read of just that byte still shows the lamp bit.
            if (dwCount < 2 || dwAddress > 0x0001 || dwAddress + dwCount <= 0x0001)
                return;
            // Register data begins at index 9, so register 0x0001 sits at index 10 when the answer
            // starts at 0 and at index 9 when it starts at 1.
            vFrame[9 + 0x0001 - dwAddress] &= ~0x08;
            // The checksum is the byte before the last. It is computed again after the change, or
            // the frame would no longer match it and the tool would not see the false value.
            vFrame[vFrame.size() - 2] =
                KordexFrame::GetChecksum(static_cast<int>(vFrame.size()), vFrame.data());
        });
    const stRUN set = Ctl({"--host", HostOf(*pSim), "-q", "set", "startup.pad_beep=muted"});
    pSim->SetTamper(nullptr);
    ASSERT_EQ(set.nStatus, 0) << set.strErr;
    EXPECT_EQ(pSim->ReadRegisters(0x0001, 1), std::vector<uint8_t>{0x0A});
}

TEST(CtlNamed, BadValuesWriteNothing)
{
    auto pSim = StartSim("ROOM-A");
    // The state before all the cases. It is compared once at the end, so a write by any single
    // case would show.
    const auto before = pSim->Registers();
    // Several cases put a valid assignment beside a bad one. They show that the whole request is
    // checked before the first write, not one assignment at a time.
    const struct
    {
        std::vector<std::string> vSet;
        const char* pszReason;
    } aCases[] = {
        {{"startup.amp_delay=3", "no.such.field=1"}, "unknown field no.such.field"},
        {{"startup.amp_delay=32"}, "out of range 0..31"},
        {{"startup.amp_delay=-1"}, "out of range"},
        {{"startup.amp_delay=1.5"}, "startup.amp_delay=1.5"},
        {{"startup.pad_beep=loud"}, "unknown value name"},
        {{"startup.pad_beep=muted", "startup.amp_delay"}, "not NAME=VALUE"},
        {{"startup.pad_beep=muted", "hdmi.mode1.out1.source=7"}, "unknown value"},
    };
    for (const auto& c : aCases)
    {
        std::vector<std::string> vArgs = {"--host", HostOf(*pSim), "-q", "set"};
        vArgs.insert(vArgs.end(), c.vSet.begin(), c.vSet.end());
        const stRUN run = Ctl(vArgs);
        EXPECT_EQ(run.nStatus, 1) << c.pszReason;
        EXPECT_NE(run.strErr.find(c.pszReason), std::string::npos) << run.strErr;
        // Exactly one line: the run names one reason and adds no usage text or follow-up errors.
        EXPECT_EQ(std::count(run.strErr.begin(), run.strErr.end(), '\n'), 1) << run.strErr;
    }
    // Equal registers alone would not reveal a write that stored the values already there, so the
    // command count is checked as well.
    EXPECT_EQ(Writes(*pSim), 0u);
    EXPECT_EQ(pSim->Registers(), before);
}

// Exit status of diff as checked here: 0 when both sides are equal, 1 when they differ, 2 when a
// file cannot be read.
TEST(CtlDiff, BackupAgainstLiveNamesTheChangedField)
{
    CTempDir dir;
    auto pSim = StartSim("ROOM-A");
    ASSERT_EQ(Ctl({"--host", HostOf(*pSim), "-q", "export", dir / "a.env"}).nStatus, 0);
    EXPECT_EQ(Ctl({"--host", HostOf(*pSim), "-q", "diff", dir / "a.env", "live"}).nStatus, 0);

    ASSERT_EQ(Ctl({"--host", HostOf(*pSim), "-q", "set", "hdmi.mode3.out2.source=hdmi_in4"})
                  .nStatus,
              0);
    const stRUN run = Ctl({"--host", HostOf(*pSim), "-q", "diff", dir / "a.env", "live"});
    EXPECT_EQ(run.nStatus, 1);
    // One line means that the set changed nothing else and that a named field is not reported a
    // second time as a register range.
    ASSERT_EQ(std::count(run.strOut.begin(), run.strOut.end(), '\n'), 1) << run.strOut;
    EXPECT_EQ(run.strOut.find("hdmi.mode3.out2.source: "), 0u) << run.strOut;
    EXPECT_TRUE(run.strOut.ends_with(" -> hdmi_in4\n")) << run.strOut;
    EXPECT_EQ(run.strErr, "");

    // Bits no field names are reported as register ranges.
    const int nUnnamed = UnnamedRegister();
    // When the catalogue names every register there is nothing to test here, and the rest is left
    // out without a failure.
    if (nUnnamed < 0)
        return;
    ASSERT_EQ(pSim->DumpState(dir / "b.env"), 1);
    auto v = pSim->ReadRegisters(nUnnamed, 1);
    // Flipping a bit changes the register whatever it held. Writing a fixed value could match the
    // old one and leave the two dumps equal.
    v[0] ^= 0x10;
    pSim->WriteRegisters(nUnnamed, v);
    ASSERT_EQ(pSim->DumpState(dir / "c.env"), 1);
    const stRUN bytes = Ctl({"diff", dir / "b.env", dir / "c.env"});
    EXPECT_EQ(bytes.nStatus, 1);
    char sz[64];
    // The address is padded to four hex digits, so register 0x0100 gives "0x0100: registers
    // outside named fields differ".
    std::snprintf(sz, sizeof(sz), "0x%.4X: registers outside named fields differ\n", nUnnamed);
    EXPECT_EQ(bytes.strOut, sz);
    EXPECT_EQ(Ctl({"diff", dir / "c.env", dir / "missing.env"}).nStatus, 2);
}

// Runs the same assignments on an exported file, imports it, and expects the simulator's own dump
// to equal the edited file byte for byte. An edit must therefore keep the exact layout an export
// has, not just the values.
TEST(CtlNamed, FileEditImportsToTheSameDump)
{
    CTempDir dir;
    auto pSim = StartSim("ROOM-A");
    ASSERT_EQ(Ctl({"--host", HostOf(*pSim), "-q", "export", dir / "a.env"}).nStatus, 0);
    const std::string strBefore = ReadText(dir / "a.env");

    std::vector<std::string> vArgs = {"--file", dir / "a.env", "-q", "set"};
    const std::vector<std::string> vSet = Assignments();
    vArgs.insert(vArgs.end(), vSet.begin(), vSet.end());
    const stRUN run = Ctl(vArgs);
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    const std::string strAfter = ReadText(dir / "a.env");
    // Same header, only the changed records differ; a bad value leaves the file alone.
    EXPECT_EQ(strAfter.substr(0, strAfter.find('\n')), strBefore.substr(0, strBefore.find('\n')));
    // Guards the comparisons that follow: an edit that did nothing would also keep the header and
    // import without error.
    EXPECT_NE(strAfter, strBefore);
    EXPECT_EQ(Ctl({"--file", dir / "a.env", "set", "startup.amp_delay=99"}).nStatus, 1);
    EXPECT_EQ(ReadText(dir / "a.env"), strAfter);
    // With --file, "live" stands for that file instead of a controller, so the file is compared
    // with itself and no host is needed.
    const stRUN diff = Ctl({"diff", dir / "a.env", "live", "--file", dir / "a.env"});
    EXPECT_EQ(diff.nStatus, 0) << diff.strOut;

    // Until here the controller still has its first state, because the edits touched only the
    // file. The import is what brings the new values over.
    ASSERT_EQ(Ctl({"--host", HostOf(*pSim), "-q", "import", dir / "a.env"}).nStatus, 0);
    ASSERT_EQ(pSim->DumpState(dir / "dump.env"), 1);
    EXPECT_EQ(ReadText(dir / "dump.env"), strAfter);
}

// The file holds the panel password: an edit keeps its mode, and a link stays a link to the
// file it names.
TEST(CtlNamed, FileEditKeepsModeAndLink)
{
    CTempDir dir;
    ASSERT_EQ(ConfigFile::WriteFile(dir / "room.cfg", stKORDEXIDENT{}, stKORDEXCONFIG{}), 1);
    ASSERT_EQ(::chmod((dir / "room.cfg").c_str(), 0600), 0);
    // The link target is relative and is resolved from the link's own folder, not from the working
    // directory.
    fs::create_symlink("room.cfg", dir / "current.cfg");
    const stRUN run = Ctl({"--file", dir / "current.cfg", "-q", "set", "startup.amp_delay=9"});
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    // A new file put in place under the given name would turn the link into a plain file and leave
    // room.cfg with the old value. The read through room.cfg below shows that the edit reached the
    // target.
    EXPECT_TRUE(fs::is_symlink(dir / "current.cfg"));
    EXPECT_EQ(fs::status(dir / "room.cfg").permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(Ctl({"--file", dir / "room.cfg", "get", "startup.amp_delay"}).strOut,
              "startup.amp_delay = 9 s\n");
    // Nothing but the file and its link: no temporary file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / ""), fs::directory_iterator()), 2);
}

TEST(CtlNamed, NamesAndSelection)
{
    const stRUN all = Ctl({"names"});
    ASSERT_EQ(all.nStatus, 0);
    // One line for each field and no heading, so the line count is the catalogue's size.
    EXPECT_EQ(static_cast<size_t>(std::count(all.strOut.begin(), all.strOut.end(), '\n')),
              FieldCatalog::All().size());
    const stRUN one = Ctl({"names", "startup.pad_beep"});
    EXPECT_EQ(one.strOut.find("startup.pad_beep"), 0u);
    EXPECT_NE(one.strOut.find("0x0001 bit 0"), std::string::npos);
    EXPECT_NE(one.strOut.find("muted|beep"), std::string::npos);
    const stRUN bad = Ctl({"names", "nothing.*"});
    EXPECT_EQ(bad.nStatus, 1);
    EXPECT_NE(bad.strErr.find("no field is named nothing.*"), std::string::npos);

    // Two patterns over the same fields give each once, in catalogue order.
    std::vector<const stFIELD*> vFields;
    std::string strError;
    // The first pattern lies inside the second and must add nothing. The beep field is asked for
    // last but comes first, as it stands earlier in the catalogue. The seven are that field and
    // six under hdmi.mode1.
    ASSERT_TRUE(CtlNamed::Select({"hdmi.mode1.speaker", "hdmi.mode1", "startup.pad_beep"},
                                 &vFields, &strError));
    // A fatal check, because the lines below index the vector.
    ASSERT_EQ(vFields.size(), 7u);
    EXPECT_EQ(vFields[0]->strName, "startup.pad_beep");
    EXPECT_EQ(vFields[1]->strName, "hdmi.mode1.out1.source");
}

// Values with a step, decimals and a sign, on fields made for the test: what set takes and
// get prints.
TEST(CtlNamed, ScaledAndSignedValues)
{
    stFIELD tenths;
    tenths.strName = "t.gain";
    tenths.wAddress = 0x0100;
    tenths.byBits = 8;
    // Raw -80 to 10 with step 5 and one decimal shows -40.0 to 5.0 dB. Raw -79 gives -395, printed
    // as -39.5.
    tenths.Signed().Range(-80, 10).Scale(5, 1, "dB"); // raw * 0.5 dB
    stFIELD tens;
    tens.strName = "t.timer";
    tens.wAddress = 0x0101;
    tens.Range(0, 25).Scale(10, 0, "s"); // raw * 10 s
    // The refused values lie past a limit or between two steps: -40.5 would need raw -81, 5.5 raw
    // 11 and 0.25 raw 0.5. For the timer, 15 falls between raw 1 and 2, 260 would need raw 26, and
    // "s" has no number at all.
    const struct
    {
        const stFIELD* pField;
        const char* pszIn;
        const char* pszShown; // nullptr: refused
    } aCases[] = {
        {&tenths, "-40", "-40.0 dB"},  {&tenths, "-39.5dB", "-39.5 dB"}, {&tenths, "5 dB", "5.0 dB"},
        {&tenths, "-40.5", nullptr},   {&tenths, "5.5", nullptr},        {&tenths, "0.25", nullptr},
        {&tens, "250 s", "250 s"},     {&tens, "0", "0 s"},              {&tens, "15", nullptr},
        {&tens, "260", nullptr},       {&tens, "s", nullptr},
    };
    for (const auto& c : aCases)
    {
        // A fresh record for each case, so a value left by the case before cannot make this one
        // pass.
        auto pConfig = std::make_unique<stKORDEXCONFIG>();
        std::string strError;
        const auto bytes = CtlNamed::ParseText(*pConfig, *c.pField, c.pszIn, &strError);
        if (c.pszShown == nullptr)
        {
            EXPECT_FALSE(bytes) << c.pszIn;
            continue;
        }
        ASSERT_TRUE(bytes) << c.pszIn << ": " << strError;
        // Parsing only yields the field's bytes. They have to be stored in the record before
        // ValueText can print them.
        FieldCatalog::StoreBytes(*pConfig, *c.pField, *bytes);
        EXPECT_EQ(CtlNamed::ValueText(*pConfig, *c.pField), c.pszShown) << c.pszIn;
    }
}

TEST(CtlNamed, ArgumentsAreChecked)
{
    // Errors in the arguments end with 2, unlike bad values and failed runs, which end with 1. The
    // test creates neither a.env nor the list x, so these complaints must come before a file is
    // needed.
    const struct
    {
        std::vector<std::string> vArgs;
        const char* pszReason;
    } aCases[] = {
        {{"get", "startup.pad_beep"}, "--host or --serial, or --file"},
        {{"--file", "a.env", "--host", "127.0.0.1:1", "get", "x"}, "one of --host, --serial"},
        {{"--file", "a.env", "info"}, "--file belongs to get, set and diff"},
        {{"diff", "a.env", "live"}, "--host or --serial, or --file"},
        {{"names", "a", "b"}, "usage: kordexctl names"},
        {{"fleet", "--list", "x", "explode"}, "unknown fleet action explode"},
        {{"fleet", "--list", "x", "restore"}, "usage"},
        {{"fleet", "--list", "x", "info", "extra"}, "usage"},
        {{"--tries", "0", "info", "--host", "127.0.0.1:1"}, "whole number"},
        {{"--network", "fleet", "--list", "x", "info"}, "--network belongs to"},
        // Refused before any link opens: nothing is sent anywhere.
        {{"--host", "10.0.0", "info"}, "--host: the address 10.0.0 is incomplete"},
        {{"--host", "10.0.0:5000", "info"}, "the address 10.0.0:5000 is incomplete"},
        {{"--host", "127.0.0.1:0", "info"}, "port 0 in 127.0.0.1:0 is no controller's port"},
        {{"--host", "127.0.0.1:", "info"}, "the port in 127.0.0.1: is not a number"},
        {{"--host", "10.0.0.256", "info"}, "is not four decimal parts 0-255"},
        {{"--host", ":5000", "info"}, "names no host"},
    };
    for (const auto& c : aCases)
    {
        const stRUN run = Ctl(c.vArgs);
        EXPECT_EQ(run.nStatus, 2) << c.pszReason;
        EXPECT_NE(run.strErr.find(c.pszReason), std::string::npos) << run.strErr;
    }
}

// Lost and repeated datagrams: the connect exchange is tried again instead of ending the run.
TEST(CtlConnect, ExportsSurviveLossAndDuplication)
{
    CTempDir dir;
    stSIMFAULTS faults;
    // Each direction loses about 2 datagrams in 100 and repeats about 5 in 100.
    faults.fRxLoss = faults.fTxLoss = 0.02;
    faults.fRxDup = faults.fTxDup = 0.05;
    constexpr int s_nSims = 8, s_nEach = 5;
    std::vector<std::unique_ptr<CKordexSim>> vSims;
    // Seeds 1000 to 1007 give each simulator its own series of faults, so the eight do not all
    // lose the same datagrams.
    for (int i = 0; i < s_nSims; ++i)
        vSims.push_back(StartSim("ROOM-" + std::to_string(i), faults, 1000 + i));
    // Sized before the threads start and never resized. Each thread writes only its own element,
    // so no lock is needed, and the main thread reads them after the joins.
    std::vector<std::string> vFailures(s_nSims);
    std::vector<std::thread> vThreads;
    for (int i = 0; i < s_nSims; ++i)
        vThreads.emplace_back(
            [&, i]
            {
                for (int n = 0; n < s_nEach; ++n)
                {
                    // Both numbers are in the name, so no two exports write to the same file.
                    const std::string strFile =
                        dir / ("e" + std::to_string(i) + "-" + std::to_string(n) + ".env");
                    const stRUN run = Ctl({"--host", HostOf(*vSims[i]), "-q", "export", strFile});
                    if (run.nStatus != 0)
                        vFailures[i] += run.strErr;
                }
            });
    for (std::thread& th : vThreads)
        th.join();
    for (int i = 0; i < s_nSims; ++i)
        EXPECT_EQ(vFailures[i], "") << "simulator " << i;
    // Shows that the faults did occur: without a lost datagram the test would pass and prove
    // nothing about trying again.
    uint64_t nLost = 0;
    for (const auto& pSim : vSims)
        nLost += pSim->Stats().nRxLost + pSim->Stats().nTxLost;
    EXPECT_GT(nLost, 0u);
}

// Nothing answers at this port, so the run has to give up after its two tries and name the address
// it tried.
TEST(CtlConnect, UnreachableAfterItsTries)
{
    const std::string strHost = "127.0.0.1:" + std::to_string(TestPorts::SilentUdpPort());
    const stRUN run = Ctl({"--host", strHost, "-q", "--tries", "2", "info"});
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.strErr.find("controller not found at " + strHost), std::string::npos)
        << run.strErr;
}

// Ten running simulators and one silent address share a list file, so every fleet run has eleven
// units of which one must fail. That is why the runs in these tests end with 1 even when
// everything else went well. The tests reach the units through Fleet and compare the results with
// the simulators' own state.
class CtlFleetOps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::ostringstream list;
        list << "Building,Room,Address\r\n";
        for (int i = 0; i < 10; ++i)
        {
            // The division puts rooms 100 to 104 in Hall 0 and 105 to 109 in Hall 1. The
            // simulator's index plus 100 is its room, which ExpectReport relies on.
            m_vSims.push_back(StartSim("ROOM-" + std::to_string(i)));
            list << "Hall " << i / 5 << "," << 100 + i << "," << HostOf(*m_vSims.back())
                 << "\r\n";
        }
        // The silent unit comes last, so it has index 10 in the JSON report. Its room has a slash,
        // which cannot stand in a file name: the backup for it is called Annex_9_9.env.
        list << "Annex,9/9,127.0.0.1:" << TestPorts::SilentUdpPort() << "\r\n";
        // The temporary stream is closed at the end of this statement, so the list is complete on
        // disk before a run reads it.
        std::ofstream(m_dir / "list.csv") << list.str();
    }

    // A single try keeps the wait for the silent unit short, and four jobs make the units overlap.
    stRUN Fleet(std::vector<std::string> vAction)
    {
        std::vector<std::string> vArgs = {"fleet", "--list", m_dir / "list.csv", "--jobs", "4",
                                          "--tries", "1"};
        vArgs.insert(vArgs.end(), vAction.begin(), vAction.end());
        return Ctl(vArgs);
    }

    // Each of the ten has a report line with its result, the unreachable unit its reason, and
    // the run ends with 1.
    void ExpectReport(const stRUN& run, const std::string& strAction, const std::string& strOk)
    {
        EXPECT_EQ(run.nStatus, 1);
        EXPECT_NE(run.strOut.find("fleet " + strAction + ": 10 ok, 1 failed"), std::string::npos)
            << run.strOut;
        EXPECT_NE(run.strOut.find("[Annex::9/9] 127.0.0.1:"), std::string::npos) << run.strOut;
        EXPECT_NE(run.strOut.find("failed: controller not found"), std::string::npos)
            << run.strOut;
        // The lines are searched for by content and not by position, so the order of the report is
        // left open.
        for (int i = 0; i < 10; ++i)
            EXPECT_NE(run.strOut.find("[Hall " + std::to_string(i / 5) +
                                      "::" + std::to_string(100 + i) + "] " +
                                      HostOf(*m_vSims[i]) + ": " + strOk),
                      std::string::npos)
                << run.strOut;
        EXPECT_NE(run.strErr.find("1 of 11 controllers failed"), std::string::npos) << run.strErr;
    }

    CTempDir m_dir;
    std::vector<std::unique_ptr<CKordexSim>> m_vSims;
};

TEST_F(CtlFleetOps, BackupThenRestore)
{
    // The result is 1 because of the silent unit. The ten backups are checked through the restore.
    ASSERT_EQ(Fleet({"backup", m_dir / "out"}).nStatus, 1);
    // The unreachable unit has a backup too; it fails on connecting.
    fs::copy_file(m_dir / "out/Hall 0_100.env", m_dir / "out/Annex_9_9.env");
    std::vector<std::string> vDumps;
    for (auto& pSim : m_vSims)
    {
        // The dump is taken before the registers are changed, so it holds the state the backup was
        // made from.
        EXPECT_EQ(pSim->DumpState(m_dir / "d.env"), 1);
        vDumps.push_back(ReadText(m_dir / "d.env"));
        // Moves every controller away from its backup. Without this a restore that wrote nothing
        // would pass.
        pSim->WriteRegisters(0x0400, {2, 2, 2, 2, 2});
    }
    const stRUN run = Fleet({"restore", m_dir / "out"});
    ExpectReport(run, "restore", "ok, restored from ");
    for (size_t i = 0; i < m_vSims.size(); ++i)
    {
        EXPECT_EQ(m_vSims[i]->DumpState(m_dir / "d.env"), 1);
        // Compares whole dumps, so a restore that left a changed register or disturbed another one
        // fails.
        EXPECT_EQ(ReadText(m_dir / "d.env"), vDumps[i]) << i;
    }
}

// The order matters: the check for zero writes must run before the first good set, as the counts
// are never reset.
TEST_F(CtlFleetOps, InfoSetAndFirmware)
{
    const stRUN info = Fleet({"info"});
    EXPECT_EQ(info.nStatus, 1);
    EXPECT_EQ(info.strOut.find("PLACE"), 0u) << info.strOut;
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(info.strOut.find(HostOf(*m_vSims[i]) + "  ROOM-" + std::to_string(i)),
                  std::string::npos)
            << info.strOut;
    EXPECT_NE(info.strOut.find("no: controller not found"), std::string::npos) << info.strOut;
    EXPECT_NE(info.strOut.find("fleet info: 10 ok, 1 failed"), std::string::npos);

    // A bad value stops the run before any controller is touched.
    const stRUN bad = Fleet({"set", "startup.pad_beep=loud"});
    EXPECT_EQ(bad.nStatus, 1);
    EXPECT_NE(bad.strErr.find("no controller was changed"), std::string::npos);
    for (const auto& pSim : m_vSims)
        EXPECT_EQ(Writes(*pSim), 0u);

    // Two assignments give the "2 fields" in each unit's result. One is a list field and one a
    // number, read back below as a value name and as a raw number.
    ExpectReport(Fleet({"set", "startup.pad_beep=muted", "motor2.up.time=120"}), "set",
                 "ok, 2 fields set and verified");
    CTempDir dir;
    for (const auto& pSim : m_vSims)
    {
        const auto pConfig = DumpConfig(*pSim, dir);
        EXPECT_EQ(FieldCatalog::FormatValue(*pConfig, *FieldCatalog::Find("startup.pad_beep")),
                  "muted");
        EXPECT_EQ(FieldCatalog::Load(*pConfig, *FieldCatalog::Find("motor2.up.time")), 120);
    }

    // Set before the firmware run so that its data goes under the test's own folder. The last
    // argument replaces a value the environment may already have.
    setenv("ORVENT_DATA_DIR", (m_dir / "data").c_str(), 1);
    // The image is 8192 bytes of a repeatable pattern, so the comparison at the end covers its
    // whole content and length.
    const auto vImage = PatternBytes(8 * 1024, 7);
    // The version is part of the entry's name, and the report has to give the same 2.6.0.1.
    ASSERT_TRUE(WriteTestZip(m_dir / "fw.zip", {{"ORVENT.KORDEX_v2.6.0.1.bin", vImage}}));
    ExpectReport(Fleet({"firmware", m_dir / "fw.zip"}), "firmware", "ok, firmware 2.6.0.1");
    for (const auto& pSim : m_vSims)
        EXPECT_EQ(pSim->FirmwareImage(), vImage);
}

#ifdef KORDEX_TEST_JSON
// Units keep the order of the list, so index 3 is ROOM-3 and index 10 the silent unit. The report
// still has an entry for a unit that did not answer.
TEST_F(CtlFleetOps, JsonReports)
{
    const QJsonObject info = Json(Fleet({"--json", "info"}).strOut).object();
    const QJsonArray units = info["units"].toArray();
    ASSERT_EQ(units.size(), 11);
    EXPECT_EQ(units[3].toObject()["name"].toString(), "ROOM-3");
    EXPECT_TRUE(units[3].toObject()["reachable"].toBool());
    EXPECT_FALSE(units[10].toObject()["reachable"].toBool());
    EXPECT_EQ(units[10].toObject()["room"].toString(), "9/9");
    EXPECT_EQ(info["failed"].toInt(), 1);

    const QJsonObject backup = Json(Fleet({"--json", "backup", m_dir / "out"}).strOut).object();
    EXPECT_EQ(backup["not_found"].toInt(), 1);

    const std::string strHost = HostOf(*m_vSims[0]);
    const QJsonObject one = Json(Ctl({"--host", strHost, "-q", "--json", "info"}).strOut).object();
    EXPECT_EQ(one["name"].toString(), "ROOM-0");
    // The group name alone selects the fields under it. A list field comes as its value name and a
    // number field as a JSON number, without its unit.
    const QJsonObject get =
        Json(Ctl({"--host", strHost, "-q", "--json", "get", "startup"}).strOut).object();
    EXPECT_EQ(get["startup.pad_beep"].toString(), "beep");
    EXPECT_TRUE(get["startup.amp_delay"].isDouble());

    const QJsonArray names = Json(Ctl({"names", "--json"}).strOut).array();
    ASSERT_EQ(size_t(names.size()), FieldCatalog::All().size());
    for (const QJsonValue& value : names)
    {
        const QJsonObject o = value.toObject();
        const stFIELD* pField = FieldCatalog::Find(o["name"].toString().toStdString());
        // A fatal check, because the pointer is used right after it.
        ASSERT_NE(pField, nullptr);
        EXPECT_EQ(o["address"].toInt(), pField->wAddress);
        if (pField->eKind == EFieldKind::Number)
        {
            // The maximum is raw limit times step, with the decimal places not applied: raw 10
            // with step 5 gives 50. The product is made in 64 bits so that it cannot overflow.
            EXPECT_EQ(o["max"].toInteger(), int64_t(pField->nMax) * pField->nStep);
        }
        else if (pField->eKind == EFieldKind::List)
        {
            EXPECT_EQ(size_t(o["values"].toArray().size()), pField->values.size());
        }
    }

    ASSERT_EQ(Ctl({"--host", strHost, "-q", "export", m_dir / "a.env"}).nStatus, 0);
    // Only the exported copy is edited and the controller keeps its value, so exactly one field
    // differs.
    ASSERT_EQ(Ctl({"--file", m_dir / "a.env", "-q", "set", "startup.amp_delay=9"}).nStatus, 0);
    const QJsonObject diff =
        Json(Ctl({"--host", strHost, "-q", "--json", "diff", "live", m_dir / "a.env"}).strOut)
            .object();
    EXPECT_FALSE(diff["equal"].toBool());
    ASSERT_EQ(diff["fields"].toArray().size(), 1);
    // "b" is the second side of the diff, here the edited file, hence the 9.
    EXPECT_EQ(diff["fields"].toArray()[0].toObject()["b"].toInt(), 9);
}
#endif
