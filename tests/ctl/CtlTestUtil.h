#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/kordexctl/CtlMain.h"

// What the kordexctl tests share: a scratch folder, a file's text and a run of the program's
// main in-process with its two outputs.
namespace CtlTest
{
class CTempDir
{
public:
    // pszTemplate: "/tmp/NAME-XXXXXX".
    explicit CTempDir(const char* pszTemplate)
    {
        std::string str = pszTemplate;
        m_path = ::mkdtemp(str.data());
    }
    ~CTempDir() { std::filesystem::remove_all(m_path); }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    std::string operator/(const std::string& str) const { return (m_path / str).string(); }

private:
    std::filesystem::path m_path;
};

inline std::string ReadText(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct stRUN
{
    int nStatus;
    std::string strOut;
    std::string strErr;
};

inline stRUN RunCtl(const std::vector<std::string>& vArgs, const stLinkTiming& timing = {})
{
    std::ostringstream out, err;
    const int nStatus = KordexCtlMain(vArgs, out, err, false, timing);
    return {nStatus, out.str(), err.str()};
}
} // namespace CtlTest
