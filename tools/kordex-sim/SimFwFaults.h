#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/KordexDevice.h"

// Firmware faults the stand-in repeats the same way every time they are set: a block refused
// a number of times, one request for an odd offset, block answers that never leave, a finish
// that fails. Offsets are those of the blocks the client sends; -1 switches a fault off.
struct stSIMFWFAULTS
{
    int64_t nRepeatAt = -1; // the block at this offset is refused nRepeat times (its own
    int nRepeat = 0;        // offset is asked for again) before it is taken
    int64_t nOddAt = -1;         // once the block at this offset is taken, the answer asks
    uint32_t dwOddOffset = 0;    // once for this offset (backward or not on a block boundary)
    int64_t nDropAt = -1; // from the block at this offset on, the next nDrop block answers
    int nDrop = 0;        // are not sent (the blocks are taken)
    uint8_t byFinishStatus = 0; // not 0: every finish fails with this status
};

// Applies a "key=value" list (repeat=OFFSET:N, odd=OFFSET:REQUESTED, drop=OFFSET:N, finish=STATUS,
// "off" clears all) to a copy of the settings; false with a message on a malformed item.
bool ParseFirmwareFaults(const std::vector<std::string>& vItems, stSIMFWFAULTS& stFaults,
                         std::string& strError);

// The firmware faults between a client and the controller model: a refused block and a failing
// finish are answered here without the model, an odd offset replaces the model's block answer,
// a dropped answer leaves nothing (the block is taken). Thread-safe.
class CSimFwFaults
{
public:
    // Sets the faults and starts their counts afresh.
    void Set(const stSIMFWFAULTS& stFaults);
    stSIMFWFAULTS Get() const;

    // One controller request served by the model through the faults; requests other than the
    // firmware block (0x0E) and finish (0x0F) go straight to the model.
    std::vector<std::vector<uint8_t>> Serve(CKordexDevice& device, const uint8_t* pFrame,
                                            size_t nLength, stDEVEVENT* pEvent = nullptr);

private:
    mutable std::mutex m_mtx;
    stSIMFWFAULTS m_stFaults;
    int m_nRepeatLeft = 0;
    bool m_bOddLeft = false;
    int m_nDropLeft = 0;
};
