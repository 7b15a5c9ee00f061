/*
 * Reads, checks, shows and changes settings by their catalogue names, in a configuration file or
 * on a live controller. An assignment's text is parsed by Check and stored into a working record,
 * Compare reduces the list to what really differs, and SaveFile or WriteLive carries that out; Set
 * drives this path for both targets. Get and Names use Select to turn patterns into fields and
 * then just print. The record inside a connection is shared, so it is read and changed here under
 * LockInfo, and it can be used only after Open has succeeded on a controller that has a
 * configuration.
 */
#include "tools/kordexctl/CtlNamed.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "common/TextFormat.h"
#include "common/TextTrim.h"
#include "protocol/ConfigFile.h"
#include "protocol/FieldWritePlan.h"
#include "tools/fleet/CtlProgress.h"
#include "tools/fleet/CtlWriteAcks.h"
#include "tools/kordexctl/CtlJson.h"

using namespace std::chrono_literals;

namespace CtlNamed
{
namespace
{
using TextFormat::Hex4;

// min and max of a number in the unit of get and set times 10^decimals: raw * step.
int64_t Scaled(const stFIELD& field, int32_t nRaw)
{
    // Widened before the multiplication, so a large raw value does not overflow 32 bits. Raw 25
    // with step 5 gives 125, which one decimal shows as 12.5.
    return int64_t(nRaw) * field.nStep;
}

// Places the decimal point in the digits themselves, so no floating-point rounding can creep in.
// The sign is set aside first so that padding counts digits only: 5 with two decimals is padded to
// "005" and becomes "0.05", and -125 with one decimal becomes "-12.5".
std::string FixedText(int64_t nScaled, int nDecimals)
{
    std::string str = std::to_string(nScaled < 0 ? -nScaled : nScaled);
    if (nDecimals > 0)
    {
        if (str.size() <= size_t(nDecimals))
            str.insert(0, size_t(nDecimals) + 1 - str.size(), '0');
        str.insert(str.size() - size_t(nDecimals), 1, '.');
    }
    return nScaled < 0 ? "-" + str : str;
}

// Says where a field lives: the address, then a byte count for a field of several whole bytes, or
// the bits it takes. A shift of 4 with 3 bits reads "bits 4..6".
std::string PlaceText(const stFIELD& field)
{
    std::string str = Hex4(field.wAddress);
    if (!field.IsNumeric())
        return str + " (" + std::to_string(field.wBytes) + " bytes)";
    // A number that fills its bytes from bit 0 needs no bit range, and a single byte needs no
    // count either.
    if (field.byBits == 8 * field.wBytes && field.byShift == 0)
        return field.wBytes == 1 ? str : str + " (" + std::to_string(field.wBytes) + " bytes)";
    if (field.byBits == 1)
        return str + " bit " + std::to_string(field.byShift);
    return str + " bits " + std::to_string(field.byShift) + ".." +
           std::to_string(field.byShift + field.byBits - 1);
}

std::string RangeText(const stFIELD& field)
{
    switch (field.eKind)
    {
    case EFieldKind::List:
    {
        std::string str;
        for (const stFIELDVALUE& value : field.values)
            str += (str.empty() ? "" : "|") + std::string(value.pszName);
        return str;
    }
    case EFieldKind::Number:
    {
        // Limits are kept raw and scaled for display: 0 to 100 with step 5 and one decimal reads
        // "0.0..50.0".
        std::string str = FixedText(Scaled(field, field.nMin), field.byDecimals) + ".." +
                          FixedText(Scaled(field, field.nMax), field.byDecimals);
        if (*field.pszUnit != 0)
            str += std::string(" ") + field.pszUnit;
        return str;
    }
    case EFieldKind::Text:
        return "text";
    case EFieldKind::Bytes:
        return "hex bytes";
    case EFieldKind::Ip:
        return "IPv4 address";
    }
    return {};
}

// A number's text without the field's unit after it ("5 s", "5s", "50%").
std::string_view WithoutUnit(const stFIELD& field, std::string_view strValue)
{
    // The result is a view into the caller's text, which must outlive it.
    strValue = TrimText(strValue, " \t");
    const std::string_view strUnit = field.pszUnit;
    if (field.eKind != EFieldKind::Number || strUnit.empty() || !strValue.ends_with(strUnit))
        return strValue;
    // A unit with no number before it, such as "%" alone, is passed on as typed, so the parser
    // judges what the user wrote and not an empty string.
    const std::string_view strNumber =
        TrimText(strValue.substr(0, strValue.size() - strUnit.size()), " \t");
    return strNumber.empty() ? strValue : strNumber;
}

} // namespace

// Fills the record that pFile already owns, so pFile->pConfig must be allocated beforehand. The
// header line is kept apart because SaveFile puts it back.
bool LoadFile(const std::string& strPath, stCONFIGFILE* pFile, std::string* pError)
{
    // Binary mode hands over the line ends as they are stored, with no translation by the
    // platform.
    std::ifstream in(strPath, std::ios::binary);
    std::stringstream text;
    // Streaming an empty buffer sets the fail bit, so an empty file also ends here as one that
    // cannot be read.
    if (!in || !(text << in.rdbuf()))
    {
        *pError = "cannot read " + strPath;
        return false;
    }
    const std::string str = text.str();
    // Registers for which the file has no record read as zero instead of as leftovers in the
    // buffer.
    std::memset(pFile->pConfig.get(), 0, sizeof(stKORDEXCONFIG));
    ConfigFile::stCONFIGPARSE parse;
    // Text that parses but stores no record is refused as well; otherwise an unrelated file would
    // pass for a configuration of zeros.
    if (ConfigFile::ParseText(str, nullptr, pFile->pConfig.get(), &parse) != ConfigFile::CF_OK ||
        parse.nStored == 0)
    {
        *pError = strPath + " holds no configuration records";
        return false;
    }
    // The header is kept without its line end. In a file with no line break the whole text is
    // taken.
    pFile->strHeader = str.substr(0, str.find_first_of("\r\n"));
    return true;
}

bool SaveFile(const std::string& strPath, const stCONFIGFILE& file, std::string* pError)
{
    // The file keeps the header line it had (controller name and firmware); the records are
    // written in the export's order.
    std::string strText = ConfigFile::BuildText(stKORDEXIDENT{}, *file.pConfig);
    // The header built from the empty identity is swapped for the stored one, while its CRLF
    // stays. This depends on BuildText ending its first line with CRLF: with none found, the whole
    // text would be replaced.
    strText.replace(0, strText.find("\r\n"), file.strHeader);
    if (ConfigFile::WriteText(strPath, strText) != 1)
    {
        *pError = "cannot write " + strPath + " (left as it was)";
        return false;
    }
    return true;
}

// Expands patterns to catalogue fields, each once, however many patterns match it. One pattern
// without a match fails the whole selection and leaves *pvFields as it was.
bool Select(const std::vector<std::string>& vPatterns, std::vector<const stFIELD*>* pvFields,
            std::string* pError)
{
    std::set<const stFIELD*> setSeen;
    std::vector<const stFIELD*> vFields;
    for (const std::string& strPattern : vPatterns)
    {
        const auto vMatches = FieldCatalog::Match(strPattern);
        if (vMatches.empty())
        {
            *pError = "no field is named " + strPattern + " (see kordexctl names)";
            return false;
        }
        for (const stFIELD* pField : vMatches)
            if (setSeen.insert(pField).second)
                vFields.push_back(pField);
    }
    // Catalogue order: the fields' places in the one table.
    const stFIELD* pFirst = FieldCatalog::All().data();
    // Subtracting the pointers is valid only because the matches point into the one table that
    // All() returns.
    std::sort(vFields.begin(), vFields.end(),
              [pFirst](const stFIELD* a, const stFIELD* b) { return a - pFirst < b - pFirst; });
    *pvFields = std::move(vFields);
    return true;
}

// Applies the assignments to config in order, each stored before the next is parsed, so fields
// that share a byte build on one another. On failure config may already hold the earlier
// assignments, so callers pass a working copy they can drop; *pvChanges is replaced only on
// success.
bool Check(const std::vector<std::string>& vAssignments, stKORDEXCONFIG& config,
           std::vector<stCHANGE>* pvChanges, std::string* pError)
{
    std::vector<stCHANGE> vChanges;
    for (const std::string& strItem : vAssignments)
    {
        // The first '=' divides name and value, so "Name=a=b" sets "a=b". Only the name is trimmed
        // here, since blanks may belong to a text value.
        const size_t nEq = strItem.find('=');
        if (nEq == std::string::npos)
        {
            *pError = "not NAME=VALUE: " + strItem;
            return false;
        }
        const std::string strName(TrimText(std::string_view(strItem).substr(0, nEq), " \t"));
        const stFIELD* pField = FieldCatalog::Find(strName);
        if (pField == nullptr)
        {
            *pError = "unknown field " + strName + " (see kordexctl names)";
            return false;
        }
        const std::string_view strValue = std::string_view(strItem).substr(nEq + 1);
        std::string strReason;
        const auto bytes = ParseText(config, *pField, strValue, &strReason);
        if (!bytes)
        {
            *pError = strName + "=" + std::string(strValue) + ": " + strReason;
            return false;
        }
        FieldCatalog::StoreBytes(config, *pField, *bytes);
        vChanges.push_back({pField, *bytes});
    }
    *pvChanges = std::move(vChanges);
    return true;
}

std::optional<std::vector<uint8_t>> ParseText(const stKORDEXCONFIG& config, const stFIELD& field,
                                              std::string_view strValue, std::string* pError)
{
    // Text goes through untouched, because its blanks and last letters are content. Other kinds
    // lose their outer blanks, and numbers a trailing unit too.
    return FieldCatalog::ParseValue(
        config, field, field.eKind == EFieldKind::Text ? strValue : WithoutUnit(field, strValue),
        *pError);
}

// The unit added here is one that ParseText takes off again, so a number printed by get can be
// given back to set.
std::string ValueText(const stKORDEXCONFIG& config, const stFIELD& field)
{
    std::string str = FieldCatalog::FormatValue(config, field);
    if (field.eKind == EFieldKind::Number && *field.pszUnit != 0)
        str += std::string(" ") + field.pszUnit;
    return str;
}

std::string ValueJson(const stKORDEXCONFIG& config, const stFIELD& field)
{
    const std::string str = FieldCatalog::FormatValue(config, field);
    // A list value without a name for its code is written as a bare number, so a reader can tell
    // "name" from an unknown code. This needs FormatValue to print such a code as plain digits.
    const bool bNumber = field.eKind == EFieldKind::Number ||
                         (field.eKind == EFieldKind::List &&
                          field.ValueOf(FieldCatalog::Load(config, field)) == nullptr);
    return bNumber ? str : CtlJson::Quote(str);
}

// Works in three steps: the changes are stored and queued as block writes, the answers are
// awaited, and the blocks are read back and compared with what was wanted. It returns 0 only when
// every changed field reads back as written, otherwise 1 with a reason.
int WriteLive(CCtlConnection& conn, const std::vector<stCHANGE>& vChanges, const stCTLCONTEXT& ctx,
              std::string* pError)
{
    CKordexFunc& func = conn.Func();
    // The record takes the new bytes first: a write sends what the record holds.
    auto pWant = std::make_unique<stKORDEXCONFIG>();
    {
        // The lock covers just the store and the copy and is released before the waits below.
        auto lock = func.LockInfo();
        stKORDEXCONFIG* pConfig = func.GetConfig();
        if (pConfig == nullptr)
        {
            *pError = "no configuration was read from " + conn.Describe();
            return 1;
        }
        // The wanted state is copied off afterwards because the read-back refreshes this same
        // record; without the copy there would be nothing to compare against.
        for (const stCHANGE& change : vChanges)
            FieldCatalog::StoreBytes(*pConfig, *change.pField, change.vBytes);
        *pWant = *pConfig;
    }
    // Neighbouring changes inside one register block go in one frame; bits of their bytes that
    // belong to fields not being set are taken from the controller just before the write, not
    // from the record read on connecting.
    std::vector<const stFIELD*> vFields;
    for (const stCHANGE& change : vChanges)
        vFields.push_back(change.pField);
    const auto vWrites = FieldWritePlan::PlanFields(vFields, {.bInOneBlock = true});
    // Taken before the first write is queued, so an answer that comes in during queueing still
    // counts.
    const size_t nRxBefore = conn.RxCount();
    for (const FieldWritePlan::stWRITE& write : vWrites)
    {
        if (func.WriteOwned(write.dwAddress, write.vOwned) != 1)
        {
            *pError = "cannot queue the write of " + Hex4(write.dwAddress);
            return 1;
        }
    }
    {
        CCtlProgress progress(*ctx.pErr, ctx.bTerminal, ctx.bQuiet, "writing");
        CCtlWriteAcks acks(nRxBefore, vWrites.size());
        // Wait calls this as its condition; it takes in new answers and moves the progress display
        // along in the same step.
        auto countAcks = [&]
        {
            acks.Catch(conn);
            progress.Update(acks.Count(), vWrites.size());
            return acks.IsDone();
        };
        // The allowance grows with the work: 3 writes get 3 * 3200 + 2000 = 11600 ms.
        if (!conn.Wait(countAcks, std::chrono::milliseconds(vWrites.size() * 3200 + 2000), pError))
        {
            *pError = "writing: " + *pError + " after " + std::to_string(acks.Count()) + " of " +
                      std::to_string(vWrites.size()) + " writes";
            return 1;
        }
    }

    // Read back: a write answered with a damaged frame may still have changed something else.
    std::set<uint32_t> setPending;
    // Completion is tracked by address, so an address that occurs in several writes is read once.
    for (const FieldWritePlan::stWRITE& write : vWrites)
        if (setPending.insert(write.dwAddress).second)
            func.ReadBlock(write.dwAddress, int(write.vOwned.size()));
    size_t nSeen = conn.RxCount();
    auto allRead = [&]
    {
        // nSeen keeps its place between calls, so each received message is examined once. A read
        // answer carries its block's address in nResult, and an answer for another address removes
        // nothing.
        for (; nSeen < conn.RxCount(); ++nSeen)
            if (conn.Rx(nSeen).nMsg == KMSG_READ)
                setPending.erase(static_cast<uint32_t>(conn.Rx(nSeen).nResult));
        return setPending.empty();
    };
    if (!conn.Wait(allRead, std::chrono::milliseconds(vWrites.size() * 3200 + 2000), pError))
    {
        *pError = "reading back: " + *pError;
        return 1;
    }
    std::vector<std::string> vDiffs;
    {
        // Held while the refreshed record is compared and its values are turned into text; the
        // printing happens after it is released.
        auto lock = func.LockInfo();
        const stKORDEXCONFIG& have = *func.GetConfig();
        // A number is compared by its own bits: the others of its bytes may hold what another
        // program wrote meanwhile.
        auto differs = [&](const stFIELD& field)
        {
            return field.IsNumeric()
                       ? FieldCatalog::Load(have, field) != FieldCatalog::Load(*pWant, field)
                       : FieldCatalog::LoadBytes(have, field) !=
                             FieldCatalog::LoadBytes(*pWant, field);
        };
        for (const stCHANGE& change : vChanges)
            if (differs(*change.pField))
                vDiffs.push_back(change.pField->strName + ": written " +
                                 ValueText(*pWant, *change.pField) + ", controller holds " +
                                 ValueText(have, *change.pField));
    }
    // The differing fields go to the output one by one, while the error text gives only their
    // number.
    for (const std::string& str : vDiffs)
        *ctx.pOut << str << "\n";
    if (!vDiffs.empty())
    {
        *pError = std::to_string(vDiffs.size()) + " fields differ from what was written";
        return 1;
    }
    return 0;
}

bool LoadSource(const stCTLCONTEXT& ctx, const std::string& strWhich, stKORDEXCONFIG* pConfig,
                std::string* pError)
{
    // "live" means the controller unless a file was named in the context, which then stands in for
    // it. Any other word is a path, whether or not the context has a file.
    if (strWhich != "live" || !ctx.strFile.empty())
    {
        stCONFIGFILE file;
        if (!LoadFile(strWhich == "live" ? ctx.strFile : strWhich, &file, pError))
            return false;
        *pConfig = *file.pConfig;
        return true;
    }
    CCtlConnection conn(ctx);
    if (conn.Open(pError) < 0)
        return false;
    // Has to come before the record is dereferenced, since a controller with such firmware
    // supplies no configuration.
    if (conn.IsFirmwareOnly())
    {
        *pError = "the controller's firmware is older than 2.0.0.0 and has no configuration";
        return false;
    }
    // Declared after conn, so the lock is released before the connection goes away.
    auto lock = conn.Func().LockInfo();
    *pConfig = *conn.Func().GetConfig();
    return true;
}

int Names(const stCTLCONTEXT& ctx, const std::vector<std::string>& vArgs, std::string* pError)
{
    // Without arguments the whole catalogue is listed, in table order; patterns narrow it down
    // through Select.
    std::vector<const stFIELD*> vFields;
    if (vArgs.empty())
        for (const stFIELD& field : FieldCatalog::All())
            vFields.push_back(&field);
    else if (!Select(vArgs, &vFields, pError))
        return 1;
    std::ostream& out = *ctx.pOut;
    if (ctx.bJson)
    {
        out << "[";
        for (size_t i = 0; i < vFields.size(); ++i)
        {
            // In the JSON, min and max are whole numbers scaled by 10^decimals, which avoids
            // rounded fractions: 500 with decimals 1 stands for 50.0.
            const stFIELD& f = *vFields[i];
            out << (i == 0 ? "\n" : ",\n") << "  {\"name\": " << CtlJson::Quote(f.strName)
                << ", \"address\": " << f.wAddress << ", \"bytes\": " << f.wBytes;
            if (f.IsNumeric())
                out << ", \"shift\": " << int(f.byShift) << ", \"bits\": " << int(f.byBits);
            out << ", \"kind\": \"" << FieldCatalog::KindName(f.eKind) << "\"";
            if (f.eKind == EFieldKind::List)
            {
                // "values" and "codes" run in parallel: the nth name belongs to the nth code.
                out << ", \"values\": [";
                for (size_t n = 0; n < f.values.size(); ++n)
                    out << (n == 0 ? "" : ", ") << CtlJson::Quote(f.values[n].pszName);
                out << "], \"codes\": [";
                for (size_t n = 0; n < f.values.size(); ++n)
                    out << (n == 0 ? "" : ", ") << f.values[n].nCode;
                out << "]";
            }
            else if (f.eKind == EFieldKind::Number)
                out << ", \"min\": " << Scaled(f, f.nMin) << ", \"max\": " << Scaled(f, f.nMax)
                    << ", \"step\": " << f.nStep << ", \"decimals\": " << int(f.byDecimals)
                    << ", \"unit\": " << CtlJson::Quote(f.pszUnit)
                    << ", \"signed\": " << CtlJson::Bool(f.bSigned);
            out << ", \"description\": " << CtlJson::Quote(f.strDescription) << "}";
        }
        out << (vFields.empty() ? "]\n" : "\n]\n");
        return 0;
    }
    // Column widths come from a first pass over the fields. The range column is capped at 40 so
    // that one long list of values does not push every description far to the right.
    size_t nName = 0, nPlace = 0, nRange = 0;
    for (const stFIELD* pField : vFields)
    {
        nName = std::max(nName, pField->strName.size());
        nPlace = std::max(nPlace, PlaceText(*pField).size());
        nRange = std::max(nRange, std::min<size_t>(RangeText(*pField).size(), 40));
    }
    for (const stFIELD* pField : vFields)
    {
        std::string strLine = pField->strName;
        strLine.resize(nName + 2, ' ');
        strLine += PlaceText(*pField);
        strLine.resize(nName + nPlace + 4, ' ');
        const std::string strRange = RangeText(*pField);
        strLine += strRange;
        // A range longer than the cap keeps its full text and pushes only its own description; a
        // plain resize to the column would cut it off. With name width 10, place width 6 and range
        // width 40 the column starts at 62, but a range of 50 characters ends at 70 and its
        // description starts at 72.
        strLine.resize(std::max(strLine.size() + 2, nName + nPlace + nRange + 6), ' ');
        out << strLine << pField->strDescription << "\n";
    }
    return 0;
}

int Get(const stCTLCONTEXT& ctx, const std::vector<std::string>& vArgs, std::string* pError)
{
    std::vector<const stFIELD*> vFields;
    // Names are resolved before the source is loaded, so a mistyped one fails without contacting
    // the controller.
    if (!Select(vArgs, &vFields, pError))
        return 1;
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    if (!LoadSource(ctx, "live", pConfig.get(), pError))
        return 1;
    std::ostream& out = *ctx.pOut;
    if (ctx.bJson)
    {
        // The keys of this object are unique because Select drops repeated fields.
        out << "{";
        for (size_t i = 0; i < vFields.size(); ++i)
            out << (i == 0 ? "\n" : ",\n") << "  " << CtlJson::Quote(vFields[i]->strName) << ": "
                << ValueJson(*pConfig, *vFields[i]);
        out << "\n}\n";
        return 0;
    }
    for (const stFIELD* pField : vFields)
        out << pField->strName << " = " << ValueText(*pConfig, *pField) << "\n";
    return 0;
}

// Builds the report and the work list together: the result has one item per distinct field,
// changed or not, and *pvToWrite only those whose value differs. Set takes its "2 of 5 fields"
// from the two sizes.
std::vector<stSETITEM> Compare(const stKORDEXCONFIG& before, const stKORDEXCONFIG& after,
                               const std::vector<stCHANGE>& vChanges,
                               std::vector<stCHANGE>* pvToWrite)
{
    std::vector<stSETITEM> vItems;
    pvToWrite->clear();
    for (size_t i = 0; i < vChanges.size(); ++i)
    {
        const stFIELD& field = *vChanges[i].pField;
        // A field given twice counts once, with its last value.
        if (std::any_of(vChanges.begin() + static_cast<ptrdiff_t>(i) + 1, vChanges.end(),
                        [&](const stCHANGE& later) { return later.pField == &field; }))
            continue;
        stSETITEM item;
        item.pField = &field;
        // Both texts come from the complete records, so they show the state after all assignments
        // were applied.
        item.strOld = ValueText(before, field);
        item.strNew = ValueText(after, field);
        // A number is compared by its own bits; the other bits of its bytes are other fields.
        item.bChanged =
            field.IsNumeric()
                ? FieldCatalog::Load(before, field) != FieldCatalog::Load(after, field)
                : FieldCatalog::LoadBytes(before, field) != FieldCatalog::LoadBytes(after, field);
        if (item.bChanged)
            pvToWrite->push_back(vChanges[i]);
        vItems.push_back(std::move(item));
    }
    return vItems;
}

// JSON lists every item with its own "changed" flag, whereas plain text shows only the changed
// ones and prints nothing when all values already hold.
void PrintSet(const stCTLCONTEXT& ctx, const std::string& strWhere,
              const std::vector<stSETITEM>& vItems, bool bCheck)
{
    std::ostream& out = *ctx.pOut;
    const bool bChanged = std::any_of(vItems.begin(), vItems.end(),
                                      [](const stSETITEM& item) { return item.bChanged; });
    if (ctx.bJson)
    {
        // Old and new values are strings here even for numbers, since they include the unit.
        out << "{\"link\": " << CtlJson::Quote(strWhere) << ", \"check\": " << CtlJson::Bool(bCheck)
            << ", \"changed\": " << CtlJson::Bool(bChanged) << ", \"settings\": [";
        for (size_t i = 0; i < vItems.size(); ++i)
            out << (i == 0 ? "\n" : ",\n")
                << "  {\"name\": " << CtlJson::Quote(vItems[i].pField->strName)
                << ", \"old\": " << CtlJson::Quote(vItems[i].strOld)
                << ", \"new\": " << CtlJson::Quote(vItems[i].strNew)
                << ", \"changed\": " << CtlJson::Bool(vItems[i].bChanged) << "}";
        out << (vItems.empty() ? "]}\n" : "\n]}\n");
        return;
    }
    for (const stSETITEM& item : vItems)
        if (item.bChanged)
            out << item.pField->strName << ": " << item.strOld << " -> " << item.strNew << "\n";
}

int Set(const stCTLCONTEXT& ctx, const std::vector<std::string>& vArgs, bool bCheck,
        std::string* pError)
{
    std::vector<stCHANGE> vChanges;
    std::vector<stCHANGE> vToWrite;
    if (!ctx.strFile.empty())
    {
        stCONFIGFILE file;
        if (!LoadFile(ctx.strFile, &file, pError))
            return 1;
        // Check changes the loaded record in place, so the earlier state is copied first for
        // Compare.
        const auto pBefore = std::make_unique<stKORDEXCONFIG>(*file.pConfig);
        if (!Check(vArgs, *file.pConfig, &vChanges, pError))
            return 1;
        const auto vItems = Compare(*pBefore, *file.pConfig, vChanges, &vToWrite);
        // The file is rewritten only in a real run that changes something. Saving comes before
        // PrintSet, so a failed save reports no settings as changed.
        if (!bCheck && !vToWrite.empty() && !SaveFile(ctx.strFile, file, pError))
            return 1;
        PrintSet(ctx, ctx.strFile, vItems, bCheck);
        // The summary goes to the error stream, which keeps JSON on the output stream parseable.
        if (!ctx.bQuiet)
            *ctx.pErr << (bCheck ? "would set " : "set ") << vToWrite.size() << " of "
                      << vItems.size() << " fields in " << ctx.strFile
                      << (vToWrite.size() < vItems.size() ? " (the others hold their values)" : "")
                      << "\n";
        return 0;
    }
    // Every value is checked against a copy before the controller is touched; the record read
    // on connecting supplies the other bits of shared bytes.
    {
        // make_unique zeroes this record. It serves only to test names and values, and the changes
        // built on it are replaced by the second Check below.
        auto pCheck = std::make_unique<stKORDEXCONFIG>();
        if (!Check(vArgs, *pCheck, &vChanges, pError))
            return 1;
    }
    CCtlConnection conn(ctx);
    if (conn.Open(pError) < 0)
        return 1;
    if (conn.IsFirmwareOnly())
    {
        *pError = "the controller's firmware is older than 2.0.0.0 and has no configuration";
        return 1;
    }
    std::vector<stSETITEM> vItems;
    {
        auto pBefore = std::make_unique<stKORDEXCONFIG>();
        {
            auto lock = conn.Func().LockInfo();
            *pBefore = *conn.Func().GetConfig();
        }
        // The assignments are parsed again on a copy of the controller's own record, because a
        // field that shares a byte needs its neighbours' real bits, not the zeros of the first
        // pass. The shared record stays unchanged until WriteLive.
        auto pWork = std::make_unique<stKORDEXCONFIG>(*pBefore);
        if (!Check(vArgs, *pWork, &vChanges, pError))
            return 1;
        vItems = Compare(*pBefore, *pWork, vChanges, &vToWrite);
    }
    // Only what differs is written: a second run of the same settings writes nothing.
    if (!bCheck && !vToWrite.empty() && WriteLive(conn, vToWrite, ctx, pError) != 0)
        return 1;
    // Reached only when WriteLive returned 0 or had nothing to do, so the listed changes have been
    // read back from the controller, except in a check run.
    PrintSet(ctx, conn.Describe(), vItems, bCheck);
    // ", verified" appears only after a real write, as a check run or an empty work list reads
    // nothing back.
    if (!ctx.bQuiet)
        *ctx.pErr << (bCheck ? "would set " : "set ") << vToWrite.size() << " of " << vItems.size()
                  << " fields on " << conn.Describe()
                  << (bCheck || vToWrite.empty() ? "" : ", verified")
                  << (vToWrite.size() < vItems.size() ? " (the others hold their values)" : "")
                  << "\n";
    return 0;
}
} // namespace CtlNamed
