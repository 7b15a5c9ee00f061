/*
 * Stands in front of the device model and disturbs firmware transfers in a repeatable way. Serve
 * passes other requests straight to the device, while firmware blocks and finish commands first
 * meet the settings and the remaining counts, both guarded by m_mtx. Set loads the settings and
 * refills those counts, which Serve then uses up. ParseFirmwareFaults only edits a settings
 * structure, so its result has no effect until it is given to Set.
 */
#include "tools/kordex-sim/SimFwFaults.h"

#include <cstdlib>

#include "protocol/CommandTable.h"
#include "protocol/KordexFrame.h"

namespace
{
// The top byte is widened to unsigned before its shift, because 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

// A block answer naming the offset wanted next.
std::vector<uint8_t> BlockAnswer(uint32_t dwNext, uint16_t wLength)
{
    return KordexFrame::BuildAnswer(
        KMSG_FW_DATA, {static_cast<uint8_t>(dwNext), static_cast<uint8_t>(dwNext >> 8),
                       static_cast<uint8_t>(dwNext >> 16), static_cast<uint8_t>(dwNext >> 24),
                       static_cast<uint8_t>(wLength), static_cast<uint8_t>(wLength >> 8)});
}
} // namespace

void CSimFwFaults::Set(const stSIMFWFAULTS& stFaults)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_stFaults = stFaults;
    // A negative offset leaves its count at zero, so Serve needs no separate test for a repeat
    // that is switched off.
    m_nRepeatLeft = stFaults.nRepeatAt >= 0 ? stFaults.nRepeat : 0;
    m_bOddLeft = stFaults.nOddAt >= 0;
    m_nDropLeft = stFaults.nDropAt >= 0 ? stFaults.nDrop : 0;
}

stSIMFWFAULTS CSimFwFaults::Get() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_stFaults;
}

// The order of the faults matters: a refusal keeps the block from the device, an odd offset alters
// the answer of a block the device has handled, and a drop comes last and can swallow either. The
// lock is held across device.Handle, so the counts stay in step with the device; Handle must not
// call back into this object, as the mutex is not recursive.
std::vector<std::vector<uint8_t>> CSimFwFaults::Serve(CKordexDevice& device, const uint8_t* pFrame,
                                                      size_t nLength, stDEVEVENT* pEvent)
{
    const int nMsg = nLength > 2 ? CommandTable::MessageOfRequest(pFrame[2]) : -1;
    const bool bFirmware = nMsg == KMSG_FW_DATA || nMsg == KMSG_FW_END;
    // Only whole valid requests meet the faults, as only they reach the model.
    if (!bFirmware || KordexFrame::CheckRequest(pFrame, nLength) != static_cast<int>(nLength))
        return device.Handle(pFrame, nLength, pEvent);
    std::lock_guard<std::mutex> lock(m_mtx);
    if (nMsg == KMSG_FW_END)
    {
        // The finish never reaches the device here, so the device accepts no image and pEvent
        // stays as the caller passed it.
        if (m_stFaults.byFinishStatus != 0)
            return {KordexFrame::BuildAnswer(KMSG_FW_END, {m_stFaults.byFinishStatus})};
        return device.Handle(pFrame, nLength, pEvent);
    }
    const uint32_t dwOffset = Le32(pFrame + 3);
    const uint16_t wLength = static_cast<uint16_t>(pFrame[7] | pFrame[8] << 8);
    std::vector<std::vector<uint8_t>> vAnswers;
    // With repeat=1024:2 the block at 1024 is refused twice and its third sending goes to the
    // device.
    if (m_nRepeatLeft > 0 && m_stFaults.nRepeatAt == int64_t(dwOffset))
    {
        // Refused: not taken, its own offset (the one still wanted) is asked for again.
        --m_nRepeatLeft;
        vAnswers.push_back(BlockAnswer(static_cast<uint32_t>(device.FirmwareReceived()), wLength));
    }
    else
    {
        vAnswers = device.Handle(pFrame, nLength, pEvent);
        // Without an answer to replace, the fault stays armed for the next block at this offset.
        // Only the reply changes; what the device has received stays as Handle left it.
        if (m_bOddLeft && m_stFaults.nOddAt == int64_t(dwOffset) && !vAnswers.empty())
        {
            m_bOddLeft = false;
            vAnswers[0] = BlockAnswer(m_stFaults.dwOddOffset, wLength);
        }
    }
    // Counts answers, not distinct blocks: with drop=2048:3 the next three at offset 2048 or above
    // vanish, resends included. A refused block whose answer is dropped uses up both counts.
    if (m_nDropLeft > 0 && m_stFaults.nDropAt >= 0 && int64_t(dwOffset) >= m_stFaults.nDropAt)
    {
        --m_nDropLeft;
        return {};
    }
    return vAnswers;
}

namespace
{
// "A:B" with two unsigned numbers (decimal, or hexadecimal after 0x).
bool ParsePair(const std::string& strValue, uint64_t& nFirst, uint64_t& nSecond)
{
    const size_t nColon = strValue.find(':');
    if (nColon == std::string::npos)
        return false;
    auto number = [](const std::string& str, uint64_t& n)
    {
        // The sign is refused by hand because strtoull would accept -1 and wrap it to a huge
        // value.
        if (str.empty() || str[0] == '-' || str[0] == '+')
            return false;
        char* pEnd = nullptr;
        n = std::strtoull(str.c_str(), &pEnd, 0);
        // The end check rejects trailing text, so 1:2:3 fails on its second part; the limit keeps
        // the numbers within 32 bits and also catches overflow, which strtoull reports as its
        // largest value.
        return pEnd == str.c_str() + str.size() && n <= 0xFFFFFFFFull;
    };
    return number(strValue.substr(0, nColon), nFirst) &&
           number(strValue.substr(nColon + 1), nSecond);
}
} // namespace

bool ParseFirmwareFaults(const std::vector<std::string>& vItems, stSIMFWFAULTS& stFaults,
                         std::string& strError)
{
    // Items work on a copy in the order given, so one bad item discards the whole list, and "off"
    // clears the existing settings along with the items before it but not those after it.
    stSIMFWFAULTS st = stFaults;
    for (const std::string& strItem : vItems)
    {
        if (strItem == "off")
        {
            st = stSIMFWFAULTS();
            continue;
        }
        const size_t nEq = strItem.find('=');
        const std::string strKey = strItem.substr(0, nEq);
        const std::string strValue = nEq == std::string::npos ? "" : strItem.substr(nEq + 1);
        uint64_t nFirst = 0;
        uint64_t nSecond = 0;
        // Handled before the pair parsing because it takes a single number; finish=0 switches this
        // fault off.
        if (strKey == "finish")
        {
            char* pEnd = nullptr;
            const unsigned long n = std::strtoul(strValue.c_str(), &pEnd, 0);
            // An empty value needs its own test, as strtoul would return 0 with the end pointer
            // where a full parse leaves it.
            if (strValue.empty() || pEnd != strValue.c_str() + strValue.size() || n > 0xFF)
            {
                strError = "bad finish status (0..255): " + strValue;
                return false;
            }
            st.byFinishStatus = static_cast<uint8_t>(n);
            continue;
        }
        if (!ParsePair(strValue, nFirst, nSecond))
        {
            strError = "bad firmware fault (repeat=OFFSET:N odd=OFFSET:REQUESTED drop=OFFSET:N "
                       "finish=STATUS off): " +
                       strItem;
            return false;
        }
        // A count above 1000 fails this condition and falls through to the last branch, which is
        // why that message names both causes.
        if (strKey == "repeat" && nSecond <= 1000)
        {
            st.nRepeatAt = int64_t(nFirst);
            st.nRepeat = int(nSecond);
        }
        else if (strKey == "odd")
        {
            st.nOddAt = int64_t(nFirst);
            st.dwOddOffset = uint32_t(nSecond);
        }
        else if (strKey == "drop" && nSecond <= 1000)
        {
            st.nDropAt = int64_t(nFirst);
            st.nDrop = int(nSecond);
        }
        else
        {
            strError = "unknown firmware fault or count above 1000: " + strItem;
            return false;
        }
    }
    stFaults = st;
    return true;
}
