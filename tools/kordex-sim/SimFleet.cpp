/*
 * Builds a group of simulated controllers from one set of options and serves them together. Start
 * expands the name, place and room patterns for each unit, checks the results and opens one UDP
 * port per unit on the shared pool. Any failure on the way takes down what was already running.
 * m_vUnits and m_vInfo grow in step, so one index names the same unit in both, and ListText and
 * DumpAll rely on it after a successful Start.
 */
#include "tools/kordex-sim/SimFleet.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "protocol/ConfigFile.h"

namespace SimFleet
{
// Copies the pattern character by character and replaces each {...} by a number. A lone } is
// ordinary text. *pOut is assigned only on success, and pError must not be null because every
// failure writes to it.
bool Expand(const std::string& strPattern, int n, int p, std::string* pOut, std::string* pError)
{
    std::string strOut;
    for (size_t i = 0; i < strPattern.size(); ++i)
    {
        if (strPattern[i] != '{')
        {
            strOut += strPattern[i];
            continue;
        }
        const size_t nEnd = strPattern.find('}', i);
        if (nEnd == std::string::npos)
        {
            *pError = "unclosed { in " + strPattern;
            return false;
        }
        const std::string strKey = strPattern.substr(i + 1, nEnd - i - 1);
        const char cWhich = strKey.empty() ? 0 : strKey[0];
        size_t nWidth = 0;
        bool bOk =
            (cWhich == 'n' || cWhich == 'p') &&
            (strKey.size() == 1 || (strKey.size() == 4 && strKey[1] == ':' && strKey[2] == '0' &&
                                    std::isdigit(static_cast<unsigned char>(strKey[3]))));
        // The width is one digit and a minimum only: {n:04} turns 7 into 0007 but leaves 12345
        // whole.
        if (bOk && strKey.size() == 4)
            nWidth = size_t(strKey[3] - '0');
        if (!bOk)
        {
            *pError =
                "unknown placeholder {" + strKey + "} in " + strPattern + " (use {n}, {p}, {n:04})";
            return false;
        }
        std::string strNumber = std::to_string(cWhich == 'n' ? n : p);
        if (strNumber.size() < nWidth)
            strNumber.insert(0, nWidth - strNumber.size(), '0');
        strOut += strNumber;
        // Moves to the closing brace; the loop's own increment then steps past it.
        i = nEnd;
    }
    *pOut = std::move(strOut);
    return true;
}
} // namespace SimFleet

// Serving ends here, before the members are destroyed; the units then go before the pool, since
// m_pool is declared ahead of m_vUnits.
CSimFleet::~CSimFleet()
{
    Stop();
}

// A previous fleet is stopped and dropped before the options are even checked, so a refused Start
// leaves the object empty rather than with its old units.
bool CSimFleet::Start(const stSIMFLEETOPTIONS& options, std::string* pError)
{
    Stop();
    m_vUnits.clear();
    m_vInfo.clear();
    if (options.nUnits < 1 || options.nPerPlace < 1)
    {
        *pError = "a fleet needs at least one unit and one unit per place";
        return false;
    }
    // The last port is base + units - 1: base 65000 takes 536 units, up to 65535, and refuses 537.
    if (options.nBasePort != 0 && options.nBasePort + options.nUnits - 1 > 65535)
    {
        *pError = "the ports from " + std::to_string(options.nBasePort) + " do not fit " +
                  std::to_string(options.nUnits) + " units";
        return false;
    }
    // The pool has to be up before the loop, as each StartUdp below is handed it.
    if (!m_pool.Start())
    {
        *pError = "cannot set up the wait over the units' sockets";
        return false;
    }
    m_strHost = options.strHost;
    stSIMOPTIONS unitOptions = options.stUnit;
    // A frame log per unit for a thousand units: the latest frames are enough to look at.
    unitOptions.nLogLimit = std::min<size_t>(unitOptions.nLogLimit, 256);
    for (int n = 1; n <= options.nUnits; ++n)
    {
        // Integer division fills the places in turn: with 10 per place, units 1 to 10 get place 1
        // and unit 11 gets place 2.
        const int p = (n - 1) / options.nPerPlace + 1;
        stSIMFLEETUNIT info;
        if (!SimFleet::Expand(options.strName, n, p, &info.strName, pError) ||
            !SimFleet::Expand(options.strPlace, n, p, &info.strPlace, pError) ||
            !SimFleet::Expand(options.strRoom, n, p, &info.strRoom, pError))
        {
            Abandon();
            return false;
        }
        // The name is a file name of the dumps and a controller name of 20 bytes; place and
        // room are fields of the controller list, which has no quoting.
        if (info.strName.empty() || info.strName.size() > 20 ||
            info.strName.find_first_of("/\\") != std::string::npos || info.strName[0] == '.' ||
            (info.strPlace + info.strRoom).find_first_of(",\r\n") != std::string::npos)
        {
            *pError = "unit " + std::to_string(n) + ": the name \"" + info.strName +
                      "\" (1..20 bytes, no slash, no leading dot) or its place and room (no "
                      "comma) cannot be used";
            Abandon();
            return false;
        }
        unitOptions.stIdent.strName = info.strName;
        auto pUnit = std::make_unique<CKordexSim>(unitOptions);
        // The returned port is kept instead of the computed one, because with base 0 it is known
        // only after the call.
        info.nPort = pUnit->StartUdp(
            options.strHost, options.nBasePort == 0 ? 0 : options.nBasePort + n - 1, &m_pool);
        if (info.nPort < 0)
        {
            *pError = "unit " + std::to_string(n) + ": cannot listen on UDP " + options.strHost +
                      ":" + std::to_string(options.nBasePort == 0 ? 0 : options.nBasePort + n - 1);
            Abandon();
            return false;
        }
        m_vUnits.push_back(std::move(pUnit));
        m_vInfo.push_back(std::move(info));
    }
    return true;
}

void CSimFleet::Abandon()
{
    Stop();
    m_vUnits.clear();
    m_vInfo.clear();
}

// Stops the pool first, since it serves the units' sockets, then each unit. It also runs on a
// fleet that was never started, as Start calls it first.
void CSimFleet::Stop()
{
    m_pool.Stop();
    for (auto& pUnit : m_vUnits)
        pUnit->Stop();
}

std::string CSimFleet::ListText() const
{
    std::string strText = "place,room,host[:port]\n";
    for (const stSIMFLEETUNIT& info : m_vInfo)
        strText += info.strPlace + "," + info.strRoom + "," + m_strHost + ":" +
                   std::to_string(info.nPort) + "\n";
    return strText;
}

// A unit that fails to write does not end the loop, so a result below Size() means some files are
// missing.
size_t CSimFleet::DumpAll(const std::string& strDir) const
{
    size_t nWritten = 0;
    for (size_t i = 0; i < m_vUnits.size(); ++i)
        if (m_vUnits[i]->DumpState(
                (std::filesystem::path(strDir) / (m_vInfo[i].strName + ".env")).string()) ==
            ConfigFile::CF_OK)
            ++nWritten;
    return nWritten;
}
