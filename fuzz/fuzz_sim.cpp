// Feeds arbitrary byte streams, in arbitrary pieces, to the stand-in controller as its links
// do: frames are cut out (agent frames included, stale partial frames given up at random) and
// each is answered by the controller model. Checks that every answer passes the utility's own
// frame check with the length it declares, and that a stream never stalls on a complete frame.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "protocol/KordexDevice.h"
#include "protocol/KordexFrame.h"
#include "tools/kordex-sim/SimFactory.h"
#include "tools/kordex-sim/SimFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static CKordexDevice s_device(stDEVFACTORY{SimFactory::Registers(), SimFactory::Status()});
    FuzzedDataProvider provider(pData, nSize);
    std::vector<uint8_t> vStream;
    while (provider.remaining_bytes() > 0)
    {
        const size_t nPiece = provider.ConsumeIntegralInRange<size_t>(1, 300);
        const bool bStale = provider.ConsumeBool();
        const std::vector<uint8_t> vPiece = provider.ConsumeBytes<uint8_t>(nPiece);
        vStream.insert(vStream.end(), vPiece.begin(), vPiece.end());
        const size_t nUsed = SimFrame::Cut(
            vStream.data(), vStream.size(), true, bStale,
            [](bool bAgent, const uint8_t* pFrame, size_t nLength)
            {
                const auto vAnswers = bAgent ? s_device.HandleAgent(pFrame, nLength)
                                             : s_device.Handle(pFrame, nLength);
                for (const auto& vAnswer : vAnswers)
                {
                    if (bAgent)
                    {
                        if (vAnswer.size() < 4 || vAnswer.front() != 0xFC || vAnswer.back() != 0xFD)
                            std::abort();
                        continue;
                    }
                    if (KordexFrame::CheckFrame(vAnswer.data(), vAnswer.size()) !=
                        static_cast<int>(vAnswer.size()))
                        std::abort();
                }
            });
        if (nUsed > vStream.size())
            std::abort();
        vStream.erase(vStream.begin(), vStream.begin() + static_cast<ptrdiff_t>(nUsed));
        // What is left is a frame still waiting for bytes, never a complete one.
        if (!vStream.empty() &&
            SimFrame::Scan(vStream.data(), vStream.size(), true).nKind != SimFrame::SCAN_MORE)
            std::abort();
    }
    return 0;
}
