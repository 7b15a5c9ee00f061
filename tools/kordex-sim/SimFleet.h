#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/kordex-sim/KordexSim.h"
#include "tools/kordex-sim/SimLinks.h"

// Many stand-in controllers in one process, for fleet work at the size of a school district:
// unit n (1..N) has its own device model, name, place, room and UDP port, and all of them are
// served by one pool of two threads.
struct stSIMFLEETOPTIONS
{
    int nUnits = 1;
    std::string strHost = "127.0.0.1";
    int nBasePort = 0; // unit n listens on base + n - 1; 0: each takes a free port
    // Patterns: {n} is the unit's number, {p} its place's number (units per place fill one
    // place after the other); {n:04} pads with zeros to four digits.
    std::string strName = "KDX-{n:04}";
    std::string strPlace = "Building {p:02}";
    std::string strRoom = "Room {n:04}";
    int nPerPlace = 10;
    stSIMOPTIONS stUnit; // what every unit shares; the name comes from the pattern
};

struct stSIMFLEETUNIT
{
    std::string strName;
    std::string strPlace;
    std::string strRoom;
    int nPort = -1;
};

class CSimFleet
{
public:
    CSimFleet() = default;
    ~CSimFleet();
    CSimFleet(const CSimFleet&) = delete;
    CSimFleet& operator=(const CSimFleet&) = delete;

    // Creates and starts every unit; false with a reason (a bad pattern, a port in use), with
    // nothing left running.
    bool Start(const stSIMFLEETOPTIONS& options, std::string* pError);
    // Stops serving; the units keep their state (for the dumps at the end).
    void Stop();

    size_t Size() const { return m_vUnits.size(); }
    CKordexSim& Unit(size_t i) { return *m_vUnits[i]; }
    const stSIMFLEETUNIT& Info(size_t i) const { return m_vInfo[i]; }
    // The controller list of the fleet: the header line, then "place,room,host:port" a unit.
    std::string ListText() const;
    // Writes each unit's configuration file into strDir as NAME.env; the count written.
    size_t DumpAll(const std::string& strDir) const;

private:
    void Abandon(); // a start that failed: nothing stays

    std::string m_strHost;
    CSimUdpPool m_pool;
    std::vector<std::unique_ptr<CKordexSim>> m_vUnits;
    std::vector<stSIMFLEETUNIT> m_vInfo;
};

namespace SimFleet
{
// Expands a pattern for unit n in place p; false with a reason for an unknown or unclosed
// placeholder.
bool Expand(const std::string& strPattern, int n, int p, std::string* pOut, std::string* pError);
} // namespace SimFleet
