#pragma once

#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

// Fault settings: fractions (0..1) of frames or datagrams that are lost, duplicated or
// corrupted on the way in and on the way out, of answers split into fragments, and a delay
// added to every answer.
struct stSIMFAULTS
{
    double fRxLoss = 0;
    double fRxDup = 0;
    double fRxCorrupt = 0;
    double fTxLoss = 0;
    double fTxDup = 0;
    double fTxCorrupt = 0;
    double fSplit = 0;
    uint32_t dwDelayMs = 0;
};

// Applies a "key=value" list (loss, dup, corrupt for both directions; rx-loss, rx-dup,
// rx-corrupt, tx-loss, tx-dup, tx-corrupt, split, delay in ms) to a copy of the settings.
// Returns false with a message, leaving stFaults unchanged, on any malformed item.
bool ParseFaults(const std::vector<std::string>& vItems, stSIMFAULTS& stFaults,
                 std::string& strError);

// Seeded fault decisions. The same seed and the same sequence of frames give the same faults.
class CSimFaults
{
public:
    explicit CSimFaults(uint64_t nSeed = 1) : m_rng(nSeed) {}

    void Set(const stSIMFAULTS& stFaults);
    stSIMFAULTS Get() const;
    void Reseed(uint64_t nSeed);

    // What happens to one received frame.
    struct stRXFATE
    {
        bool bLost = false;
        int nCopies = 1;
        bool bCorrupt = false;
    };
    stRXFATE OnReceive();

    // What happens to one frame on the way out: lost, or sent nCopies times, each possibly
    // with one flipped bit and cut into fragments (sizes of the pieces, in order).
    struct stTXFATE
    {
        bool bLost = false;
        int nCopies = 1;
        bool bCorrupt = false;
        std::vector<size_t> vPieces;
        uint32_t dwDelayMs = 0;
    };
    stTXFATE OnSend(size_t nLength);

    // Flips one bit of one byte, both chosen by the generator.
    void Corrupt(std::vector<uint8_t>& vFrame);

private:
    bool Draw(double fFraction);
    uint64_t Below(uint64_t nLimit);

    mutable std::mutex m_mtx;
    stSIMFAULTS m_stFaults;
    std::mt19937_64 m_rng;
};
