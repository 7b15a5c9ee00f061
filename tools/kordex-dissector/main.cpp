// Writes the Wireshark dissector: the Lua template with the command table, the system codes,
// the field catalogue and the live status bits put in where it says @TABLES@. Run by the
// build, so the dissector always names what the programs name.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/FrameNames.h"
#include "protocol/KordexInfo.h"
#include "protocol/StatusTable.h"
#include "protocol/catalog/FieldCatalog.h"

namespace
{
// Makes a Lua string literal: quotes and backslashes get a backslash in front, and control
// characters become decimal escapes.
std::string Quote(const std::string& str)
{
    std::string strOut = "\"";
    for (char c : str)
    {
        if (c == '"' || c == '\\')
            strOut += '\\';
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // escaped as control characters; as it is, UTF-8 text passes unchanged.
        if (static_cast<unsigned char>(c) < 0x20)
        {
            char sz[8];
            // Lua reads up to three decimal digits after the backslash, so the zeros are needed: a
            // newline followed by "5" becomes \0105, while \105 would be read as the letter i.
            std::snprintf(sz, sizeof(sz), "\\%03d", static_cast<unsigned char>(c));
            strOut += sz;
            continue;
        }
        strOut += c;
    }
    return strOut + "\"";
}

// Goes through the command list once per protocol, so each gets a Lua table of its own, keyed by
// command code. The int casts make the codes come out as numbers, where a byte type would be
// written as a character.
void Commands(std::ostream& out)
{
    for (auto eProto : {FrameNames::EProto::Controller, FrameNames::EProto::Agent})
    {
        out << (eProto == FrameNames::EProto::Controller ? "COMMANDS" : "AGENT") << " = {\n";
        for (const FrameNames::stCOMMAND& command : FrameNames::All())
            if (command.eProto == eProto)
                out << "    [" << int(command.byCode) << "] = {" << Quote(command.pszName) << ", "
                    << command.wLength << ", " << int(command.byCountAt) << "},\n";
        out << "}\n";
    }
    out << "SYSTEM = {\n";
    for (const FrameNames::stSYSCODE& code : FrameNames::SystemCodes())
        out << "    [" << int(code.byCode) << "] = " << Quote(code.pszName) << ",\n";
    out << "}\n";
}

// Writes the fields straight to out while their value lists collect in a second stream, which
// follows as VALUES. A field refers to its list by number.
void Fields(std::ostream& out)
{
    std::vector<const stFIELD*> vFields;
    for (const stFIELD& field : FieldCatalog::All())
        vFields.push_back(&field);
    // The stable sort keeps fields at the same address in catalogue order, so the output does not
    // change from run to run.
    std::stable_sort(vFields.begin(), vFields.end(),
                     [](const stFIELD* a, const stFIELD* b) { return a->wAddress < b->wAddress; });
    // Keyed by the address of a list's first value, so fields that share one list also share one
    // entry in VALUES.
    std::map<const stFIELDVALUE*, int> mapValues;
    std::ostringstream values;
    values << "VALUES = {\n";
    out << "FIELDS = {\n";
    for (const stFIELD* pField : vFields)
    {
        // 0 stands for a field without a value list, since the numbering starts at 1 as Lua's
        // does.
        int nValues = 0;
        if (!pField->values.empty())
        {
            auto it = mapValues.find(pField->values.data());
            if (it == mapValues.end())
            {
                // The size is read before the entry goes in: the first list gets 0 + 1 = 1, the
                // second 2, matching their positions in VALUES.
                it = mapValues.emplace(pField->values.data(), int(mapValues.size()) + 1).first;
                values << "    {";
                for (const stFIELDVALUE& value : pField->values)
                    values << "[" << value.nCode << "] = " << Quote(value.pszName) << ", ";
                values << "},\n";
            }
            nValues = it->second;
        }
        // The entries have no keys, so whatever reads FIELDS depends on this order. A null unit is
        // written as an empty string, because a std::string must not be built from a null pointer.
        out << "    {" << pField->wAddress << ", " << pField->wBytes << ", "
            << Quote(pField->strName) << ", \"" << FieldCatalog::KindName(pField->eKind) << "\", "
            << int(pField->byShift) << ", " << int(pField->byBits) << ", "
            << (pField->bSigned ? "true" : "false") << ", " << pField->nStep << ", "
            << int(pField->byDecimals) << ", " << Quote(pField->pszUnit ? pField->pszUnit : "")
            << ", " << nValues << "},\n";
    }
    out << "}\n" << values.str() << "}\n";
}

// The status bits from the status table: each bit of a field as {byte, bit}, and for fields of
// several bits {byte, bit, the bit's value}.
std::string Bits(StatusTable::EStatus eId, bool bValues)
{
    const StatusTable::stSTATUSFIELD& field = StatusTable::Field(eId);
    std::string str;
    for (int b = 0; b < field.byBits; ++b)
    {
        str += "{" + std::to_string(field.byByte) + ", " + std::to_string(field.byShift + b);
        // The value counts within the field, not within the byte. A two-bit field in byte 3 at
        // shift 4 gives {3, 4, 1}, {3, 5, 2}, and Lua accepts the trailing comma.
        if (bValues)
            str += ", " + std::to_string(1 << b);
        str += "}, ";
    }
    return str;
}

// Mode is the one field written with bit values, so that its number can be put together from its
// bits; the others give just the places of their bits.
void Status(std::ostream& out)
{
    using StatusTable::EStatus;
    out << "STATUS = {\n    on = {" << Bits(EStatus::Power, false) << "},\n    preset2 = {"
        << Bits(EStatus::Preset2, false) << "},\n    mode = {" << Bits(EStatus::Mode, true)
        << "},\n    projectors = {{" << Bits(EStatus::Proj1Power, false) << "}, {"
        << Bits(EStatus::Proj2Power, false) << "}},\n}\n";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: kordex-dissector-gen TEMPLATE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    std::string strLua = text.str();
    const std::string strMark = "@TABLES@";
    const size_t nAt = strLua.find(strMark);
    // A template that cannot be read and one without the mark end in the same message. The output
    // file is not opened until later, so an existing one stays as it was.
    if (!in || nAt == std::string::npos)
    {
        std::fprintf(stderr, "kordex-dissector-gen: %s has no %s\n", argv[1], strMark.c_str());
        return 1;
    }
    std::ostringstream tables;
    tables << "-- Generated tables.\n";
    Commands(tables);
    Fields(tables);
    Status(tables);
    // Just the first mark is replaced; a second one would stay in the output as text.
    strLua.replace(nAt, strMark.size(), tables.str());
    std::ofstream outFile(argv[2], std::ios::binary | std::ios::trunc);
    outFile << strLua;
    // Closing flushes the buffered text, so a write that fails at the very end still shows in the
    // check below.
    outFile.close();
    if (!outFile)
    {
        std::fprintf(stderr, "kordex-dissector-gen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
