#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include <QApplication>

#include "protocol/KordexFrame.h"
#include "protocol/KordexLink.h"

// One QApplication for the whole test binary (offscreen platform, set by the test runner).
inline QApplication& TestApp()
{
    static int s_nArgc = 1;
    static char s_szName[] = "kordex-tests";
    static char* s_apszArgv[] = {s_szName, nullptr};
    static QApplication* s_pApp = new QApplication(s_nArgc, s_apszArgv);
    return *s_pApp;
}

// A link that records every frame the protocol object hands it and holds a record that the
// test fills; "ready" once its address byte is set.
class CRecordingLink : public IKordexLink
{
public:
    struct stSENT
    {
        int nMsg;
        std::vector<uint8_t> vFrame;
        uint32_t dwTimeoutMs;
    };

    CRecordingLink() { std::memset(&m_info, 0, sizeof m_info); }

    int TxD(int nMsg, int nLength, const uint8_t* pFrame, uint32_t dwTimeoutMs) override
    {
        m_vSent.push_back({nMsg, std::vector<uint8_t>(pFrame, pFrame + nLength), dwTimeoutMs});
        return 1;
    }
    stKORDEXINFO& Info() override { return m_info; }
    std::recursive_mutex& InfoLock() override { return m_mtx; }
    void MatchAnswer(int) override {}
    int RetryCount() override { return 0; }
    void SetTimeoutResult(int, bool) override {}

    void SetReady(bool bReady)
    {
        m_info.stIdent.byAddress = bReady ? KordexFrame::s_byAddress : 0;
        m_info.stIdent.bReadDone = bReady ? 1 : 0;
    }
    uint8_t& Reg(uint32_t dwAddress) { return *RegisterPtr(&m_info.stConfig, dwAddress); }

    std::vector<stSENT> m_vSent;

private:
    stKORDEXINFO m_info;
    std::recursive_mutex m_mtx;
};

// The register-write frame the controller must receive for nCount bytes at an address.
inline std::vector<uint8_t> WriteFrame(uint32_t dwAddress, const std::vector<uint8_t>& vData)
{
    const size_t nCount = vData.size();
    std::vector<uint8_t> vPayload;
    vPayload.reserve(6 + nCount);
    for (int nShift = 0; nShift < 32; nShift += 8)
        vPayload.push_back(static_cast<uint8_t>(dwAddress >> nShift));
    vPayload.push_back(static_cast<uint8_t>(nCount));
    vPayload.push_back(static_cast<uint8_t>(nCount >> 8));
    for (uint8_t byData : vData)
        vPayload.push_back(byData);
    return KordexFrame::Build(0x0B, vPayload);
}
