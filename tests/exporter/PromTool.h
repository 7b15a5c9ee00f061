#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

// Runs "promtool check metrics" on an exposition and returns its complaints other than the
// one the metric names ask for: kordex_projector_lamp_hours is in hours, the controller's unit,
// where the linter wants seconds. An empty list means the text is accepted.
inline std::vector<std::string> PromtoolComplaints(const std::string& strText,
                                                   const std::string& strTempFile)
{
    {
        std::ofstream file(strTempFile, std::ios::binary);
        file << strText;
    }
    const std::string strCommand = "promtool check metrics < '" + strTempFile + "' 2>&1";
    FILE* pPipe = ::popen(strCommand.c_str(), "r");
    if (pPipe == nullptr)
        return {"cannot run promtool"};
    std::string strOut;
    char sz[512];
    while (std::fgets(sz, sizeof(sz), pPipe) != nullptr)
        strOut += sz;
    const int nStatus = ::pclose(pPipe);
    std::vector<std::string> vComplaints;
    std::istringstream in(strOut);
    for (std::string strLine; std::getline(in, strLine);)
        if (!strLine.empty() &&
            strLine.find("kordex_projector_lamp_hours use base unit \"seconds\" instead of "
                         "\"hours\"") == std::string::npos)
            vComplaints.push_back(strLine);
    // Exit 1 is a parse error, 3 a lint finding; a finding other than the unit shows above.
    if (WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1 && vComplaints.empty())
        vComplaints.push_back("promtool failed without a message");
    return vComplaints;
}
