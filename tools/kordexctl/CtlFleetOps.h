#pragma once

#include <string>
#include <vector>

#include "tools/kordexctl/CtlConnection.h"

// The fleet's actions besides the backup: restore, info, set and firmware on every controller
// of a list file, nJobs at a time, each reported with its result or the reason it failed.
namespace CtlFleetOps
{
// vAction: the action word and its own words ("restore DIR", "info", "set A=1 B=2",
// "firmware PACKAGE.zip"). Returns the exit status: 0 when every unit succeeded.
int Run(const stCTLCONTEXT& ctx, const std::string& strList, int nJobs,
        const std::vector<std::string>& vAction, bool bNetwork, std::string* pError);
} // namespace CtlFleetOps
