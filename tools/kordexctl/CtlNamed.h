#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "protocol/KordexInfo.h"
#include "protocol/catalog/FieldCatalog.h"
#include "tools/fleet/CtlConnection.h"

// Settings by their catalogue names: names, get and set on a controller or a configuration
// file, and the pieces that diff and the fleet share.
namespace CtlNamed
{
// One checked assignment: the field and the bytes its place holds afterwards.
struct stCHANGE
{
    const stFIELD* pField = nullptr;
    std::vector<uint8_t> vBytes;
};

// A configuration file in memory: its header line (kept as it was) and its record.
struct stCONFIGFILE
{
    std::string strHeader;
    std::unique_ptr<stKORDEXCONFIG> pConfig = std::make_unique<stKORDEXCONFIG>();
};
bool LoadFile(const std::string& strPath, stCONFIGFILE* pFile, std::string* pError);
// Rewrites the file in one piece with the same header line.
bool SaveFile(const std::string& strPath, const stCONFIGFILE& file, std::string* pError);

// The fields that names and patterns select, in catalogue order without repeats; a pattern
// that selects nothing is an error.
bool Select(const std::vector<std::string>& vPatterns, std::vector<const stFIELD*>* pvFields,
            std::string* pError);
// Checks "name=value" assignments one after the other against config, storing each into it
// (two fields of one byte compose). False with a one-line reason at the first bad one; config
// may then hold the earlier ones, so callers pass a copy.
bool Check(const std::vector<std::string>& vAssignments, stKORDEXCONFIG& config,
           std::vector<stCHANGE>* pvChanges, std::string* pError);
// A value for one field as set takes it: ParseValue, with a number's unit allowed after it.
std::optional<std::vector<uint8_t>> ParseText(const stKORDEXCONFIG& config, const stFIELD& field,
                                              std::string_view strValue, std::string* pError);
// A field's value as get prints it: FormatValue, with the unit after numbers.
std::string ValueText(const stKORDEXCONFIG& config, const stFIELD& field);
// The value as a JSON value: numbers as numbers, the rest as strings.
std::string ValueJson(const stKORDEXCONFIG& config, const stFIELD& field);

// What one assignment of set does: the field's value before and after, and whether it differs.
struct stSETITEM
{
    const stFIELD* pField = nullptr;
    std::string strOld;
    std::string strNew;
    bool bChanged = false;
};
// One item per field assigned (the last assignment of a field counts), in the order given, and
// the changes that alter the configuration (those to write).
std::vector<stSETITEM> Compare(const stKORDEXCONFIG& before, const stKORDEXCONFIG& after,
                               const std::vector<stCHANGE>& vChanges,
                               std::vector<stCHANGE>* pvToWrite);
// set's report: "name: old -> new" per changed field (text), or one JSON object with every
// item, "changed" and "check".
void PrintSet(const stCTLCONTEXT& ctx, const std::string& strWhere,
              const std::vector<stSETITEM>& vItems, bool bCheck);

// Writes checked changes over an open connection, waits for every acknowledgement, reads the
// written registers back and compares them. 0 on success.
int WriteLive(CCtlConnection& conn, const std::vector<stCHANGE>& vChanges,
              const stCTLCONTEXT& ctx, std::string* pError);

// The configuration of "live" (the controller of ctx, or the file of --file) or of a file.
bool LoadSource(const stCTLCONTEXT& ctx, const std::string& strWhich, stKORDEXCONFIG* pConfig,
                std::string* pError);

int Names(const stCTLCONTEXT& ctx, const std::vector<std::string>& vArgs, std::string* pError);
int Get(const stCTLCONTEXT& ctx, const std::vector<std::string>& vArgs, std::string* pError);
// set: with bCheck, reads and reports what would change and writes nothing.
int Set(const stCTLCONTEXT& ctx, const std::vector<std::string>& vArgs, bool bCheck,
        std::string* pError);
} // namespace CtlNamed
