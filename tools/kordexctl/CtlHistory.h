#pragma once

#include <string>

#include "protocol/KordexInfo.h"
#include "tools/fleet/CtlConnection.h"

// Reading the backup history: a unit's commits with their changed settings, and the sides of
// diff that are not a controller or a file: a unit at a revision and the factory defaults.
namespace CtlHistory
{
// history UNIT: the commits that changed the unit's backup, newest first, each with the
// settings it changed (all of them). UNIT is taken as CtlUnitMatch::Find takes it (the unit's
// name, PLACE/ROOM, or the room alone when it is unique). 0, or 1 with a reason (which names
// near units when none matched); 2 for a name that could reach outside the repository.
int History(const stCTLCONTEXT& ctx, const std::string& strUnit, std::string* pError);

// The unit's configuration at a revision (the unit matched among that revision's units) (anything
// git names a commit by: an id or its beginning, HEAD~2, a branch) in the repository of ctx (see
// CtlGit::ResolveRepo).
bool LoadRevision(const stCTLCONTEXT& ctx, const std::string& strUnit, const std::string& strRev,
                  stKORDEXCONFIG* pConfig, std::string* pError);

// One side of diff: "defaults" (the factory table), "live", a file that exists, else UNIT@REV.
bool LoadSide(const stCTLCONTEXT& ctx, const std::string& strWhich, stKORDEXCONFIG* pConfig,
              std::string* pError);
} // namespace CtlHistory
