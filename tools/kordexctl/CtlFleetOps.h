#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tools/fleet/CtlConnection.h"

// The fleet's actions besides the backup: restore, info, set and firmware on every controller
// of a list file, nJobs at a time, each reported with its result or the reason it failed.
namespace CtlFleetOps
{
// A staged firmware rollout: the first nFirst units, then batches of nBatch units or of
// nBatchPercent of the list (nFirst again when neither is given); no batch starts after one in
// which a unit failed. nFirst 0: every unit in one go.
struct stSTAGES
{
    int nFirst = 0;
    int nBatch = 0;
    int nBatchPercent = 0;
    bool bIfDifferent = false; // skip units that run the package's version
};
// The batches as index ranges [begin, end) of a list of nUnits.
std::vector<std::pair<size_t, size_t>> Stages(size_t nUnits, const stSTAGES& stages);

// vAction: the action word and its own words ("restore DIR", "info", "set A=1 B=2",
// "firmware PACKAGE.zip"). Returns the exit status: 0 when every unit succeeded.
int Run(const stCTLCONTEXT& ctx, const std::string& strList, int nJobs,
        const std::vector<std::string>& vAction, bool bNetwork, const stSTAGES& stages,
        std::string* pError);
} // namespace CtlFleetOps
