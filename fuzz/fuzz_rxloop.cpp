// Feeds arbitrary byte streams, in arbitrary pieces, through the receive loop and the answer
// dispatcher of the protocol object, mixed with timeouts and read-all steps as the program
// would call them. Checks that the loop only ever stops on an incomplete frame and that the
// read-all state stays inside its table.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "common/SafeBuffer.h"
#include "protocol/KordexFrame.h"
#include "protocol/KordexFunc.h"
#include "tests/protocol/FakeLink.h"

namespace
{
// Message numbers whose timeouts follow different rules, and a few ordinary ones.
constexpr int s_anTimeoutMsgs[] = {KMSG_SYSTEM,  KMSG_IDENTITY, KMSG_READ,      KMSG_WRITE,
                                   KMSG_FW_DATA, KMSG_CONNECT,  KMSG_HDMI_ROUTE};

// Answers the read posts as the main window does.
class CStepNotify : public IKordexNotify
{
public:
    explicit CStepNotify(CKordexFunc& func) : m_func(func) {}
    void OnRxData(int nMsg, int32_t nResult) override
    {
        if (nMsg == KMSG_READ)
            m_func.ReadAllStep(nResult, false);
    }
    void OnRxTimeout(int) override {}

private:
    CKordexFunc& m_func;
};

void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzedDataProvider input(pData, nSize);
    // The queues keep their 8 MiB storage from one input to the next: allocating it afresh
    // for every input would cost more than parsing the input.
    static CKordexFunc s_func;
    static CStepNotify s_notify(s_func);
    static CSafeBuffer s_rx;
    CKordexFunc& func = s_func;
    CSafeBuffer& rx = s_rx;
    CFakeLink link;
    rx.Clear();
    func.PortData().Clear();
    func.AttachNetwork(&link);
    func.SetNotify(&s_notify);

    while (input.remaining_bytes() > 0)
    {
        const uint8_t byOp = input.ConsumeIntegral<uint8_t>();
        if (byOp < 224)
        {
            const size_t nChunk = input.ConsumeIntegralInRange<size_t>(1, 96);
            const std::vector<uint8_t> vBytes = input.ConsumeBytes<uint8_t>(nChunk);
            rx.Append(vBytes.data(), vBytes.size());
            func.RxLoop(link, rx);
            // The loop stops only when the head is the start of a frame still incomplete.
            auto lock = rx.Lock();
            if (rx.Size() != 0)
                Check(KordexFrame::CheckFrame(rx.Head(), rx.Size()) == 0);
        }
        else if (byOp < 240)
        {
            func.OnRxTimeout(s_anTimeoutMsgs[byOp % std::size(s_anTimeoutMsgs)]);
        }
        else if (byOp < 248)
        {
            func.ReadAllStep(-1, (byOp & 1) != 0);
        }
        else
        {
            link.m_info.stIdent.byAddress = 0;
        }
        const stKORDEXIDENT& ident = link.m_info.stIdent;
        Check(ident.nReadIndex >= 0 && ident.nReadIndex < g_nReadAllEntries);
        Check(ident.bReadDone == 0 || ident.bReadDone == 1);
        // Reads are repeated up to their own limit, other commands up to three times.
        Check(link.m_nRetry >= 0 &&
              link.m_nRetry < std::max(CKordexFunc::s_nReadAttempts, func.AttemptLimit()));
        link.TakeSent();
    }
    func.AttachNetwork(nullptr);
    return 0;
}
