// The controller list file of the fleet commands and the backup file names it gives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/kordexctl/CtlFleet.h"

namespace
{
std::string Repeat(const std::string& str, int nTimes)
{
    std::string strOut;
    for (int i = 0; i < nTimes; ++i)
        strOut += str;
    return strOut;
}
} // namespace

// A place longer than a file system takes gave a name it refused, so that unit's backup failed.
TEST(CtlFleet, LongPlacesGiveNamesAFileSystemTakes)
{
    const struct
    {
        std::string strPlace1, strPlace2, strName;
    } aCases[] = {
        {Repeat("A", 300), "", Repeat("A", 240) + ".env"},
        {Repeat("A", 200), Repeat("B", 100), Repeat("A", 200) + "_" + Repeat("B", 39) + ".env"},
        // Cut on a character boundary: "x" and 79 three-byte characters are 238 bytes.
        {"x" + Repeat("\xEA\xB0\x95", 100), "", "x" + Repeat("\xEA\xB0\x95", 79) + ".env"},
        // A cut that ends in a dot does not leave one before ".env".
        {Repeat("A", 239) + "." + Repeat("B", 10), "", Repeat("A", 239) + ".env"},
        {"Hall 1", "101", "Hall 1_101.env"},
    };
    for (const auto& c : aCases)
    {
        const std::string strName = CtlFleet::BackupName({c.strPlace1, c.strPlace2, "127.0.0.1"});
        EXPECT_EQ(strName, c.strName);
        EXPECT_LE(strName.size(), 255u);
    }
}

TEST(CtlFleet, RepeatedLongPlacesGetTheirOwnFiles)
{
    const auto vUnits = CtlFleet::ParseList("place,room,host\r\n" + Repeat("A", 300) +
                                            ",,127.0.0.1\r\n" + Repeat("A", 300) + ",,127.0.0.2\n");
    ASSERT_EQ(vUnits.size(), 2u);
    const auto vFiles = CtlFleet::BackupFiles(vUnits, "/backups");
    ASSERT_EQ(vFiles.size(), 2u);
    EXPECT_EQ(vFiles[0], "/backups/" + Repeat("A", 240) + ".env");
    EXPECT_EQ(vFiles[1], "/backups/" + Repeat("A", 240) + "-2.env");
}
