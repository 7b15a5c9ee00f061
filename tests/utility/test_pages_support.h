#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include <QApplication>

#include "protocol/KordexFrame.h"
#include "protocol/KordexFunc.h"
#include "protocol/KordexLink.h"
#include "utility/base/AccessibleCombo.h"

// One QApplication for the whole test binary (offscreen platform, set by the test runner).
inline QApplication& TestApp()
{
    // A binary that also holds tests of the whole utility may have made it already.
    if (auto* pApp = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *pApp;
    static int s_nArgc = 1;
    static char s_szName[] = "kordex-tests";
    static char* s_apszArgv[] = {s_szName, nullptr};
    static QApplication* s_pApp = new QApplication(s_nArgc, s_apszArgv);
    // Lists tell assistive tools their names (installed as the utility does at start).
    static const bool s_bCombo = (AccessibleCombo::Install(), true);
    Q_UNUSED(s_bCombo);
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

    // The controller behind the link: its registers are the record's as of the last call of
    // TakeControllerCopy (the fill of the page), unless a test changes them the way another
    // program would.
    void TakeControllerCopy() { m_controller = m_info.stConfig; }
    uint8_t& ControllerReg(uint32_t dwAddress) { return *RegisterPtr(&m_controller, dwAddress); }
    // Plays the controller for the frames sent so far, in order: writes change its registers,
    // reads are answered from them through the protocol object (a page's write of part of a
    // shared register reads it first, and its write follows the answer). The reads leave the
    // sent list; the frames that followed them stay. Returns the addresses read.
    std::vector<uint32_t> AnswerReads(CKordexFunc& func)
    {
        std::vector<uint32_t> vRead;
        for (size_t i = 0; i < m_vSent.size();)
        {
            const std::vector<uint8_t> vFrame = m_vSent[i].vFrame;
            const uint8_t byCommand = vFrame[2];
            const uint32_t dwAddress = vFrame[3] | vFrame[4] << 8 | vFrame[5] << 16 |
                                       uint32_t(vFrame[6]) << 24;
            const size_t nCount = vFrame.size() >= 11 ? size_t(vFrame[7] | vFrame[8] << 8) : 0;
            if (byCommand == 0x0B)
                for (size_t k = 0; k < nCount; ++k)
                    if (uint8_t* p = RegisterPtr(&m_controller, dwAddress + uint32_t(k)))
                        *p = vFrame[9 + k];
            if (byCommand != 0x0A)
            {
                ++i;
                continue;
            }
            m_vSent.erase(m_vSent.begin() + std::ptrdiff_t(i));
            vRead.push_back(dwAddress);
            std::vector<uint8_t> vPayload(vFrame.begin() + 3, vFrame.begin() + 9);
            for (size_t k = 0; k < nCount; ++k)
            {
                const uint8_t* p = RegisterPtr(&m_controller, dwAddress + uint32_t(k));
                vPayload.push_back(p != nullptr ? *p : 0);
            }
            const std::vector<uint8_t> vAnswer = KordexFrame::Build(0x8A, vPayload);
            func.RxD(*this, vAnswer.data(), vAnswer.size());
        }
        return vRead;
    }

    std::vector<stSENT> m_vSent;

private:
    stKORDEXINFO m_info;
    stKORDEXCONFIG m_controller{};
    std::recursive_mutex m_mtx;
};

// Register addresses a page read from the controller (CRecordingLink::AnswerReads).
using Reads = std::vector<uint32_t>;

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

// --- the shared page fixture ---
#include <memory>
#include <type_traits>

#include <QAbstractButton>
#include <QComboBox>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "protocol/KordexFunc.h"
#include "utility/base/LangText.h"

// A page of class TPage on a recording link whose record the test fills: Show() refreshes it
// (the way the form does once the configuration was read) and forgets what was sent, so each
// case starts from the record it set. Timers run through the page's seam (FireEditTimer).
// Pages with constructor arguments override MakePage.
template <class TPage> class CPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        LangText::SetLanguageFile({});
        m_link.SetReady(true);
        m_func.AttachNetwork(&m_link);
        m_pPage = MakePage(&m_func);
        m_pPage->Initialise();
        m_pPage->resize(1100, 700);
        m_pPage->show();
    }
    void TearDown() override
    {
        m_pPage.reset();
        m_func.AttachNetwork(nullptr);
    }
    virtual std::unique_ptr<TPage> MakePage(CKordexFunc* pFunc)
    {
        // A virtual member is compiled with the fixture, so pages that take more than the
        // protocol object must not be made here.
        if constexpr (std::is_constructible_v<TPage, CKordexFunc*>)
            return std::make_unique<TPage>(pFunc);
        else
            return nullptr;
    }

    void Show()
    {
        m_pPage->Refresh();
        m_link.m_vSent.clear();
        m_link.TakeControllerCopy();
    }
    // The controller answers the reads sent so far (see CRecordingLink::AnswerReads).
    std::vector<uint32_t> AnswerReads() { return m_link.AnswerReads(m_func); }
    template <typename T = QWidget> T* Get(int nId) const
    {
        return m_pPage->template findChild<T*>(QString::number(nId));
    }
    // A click the way the user makes it (buttons, radios, check boxes).
    void Click(int nId)
    {
        auto* pButton = Get<QAbstractButton>(nId);
        ASSERT_NE(pButton, nullptr) << nId;
        pButton->click();
    }
    // Chooses the list entry whose item data is nCode, as a user's choice.
    void ChooseCode(int nId, int nCode)
    {
        auto* pList = Get<QComboBox>(nId);
        ASSERT_NE(pList, nullptr) << nId;
        const int nIndex = pList->findData(nCode);
        ASSERT_GE(nIndex, 0) << "code " << nCode;
        pList->setCurrentIndex(nIndex);
        emit pList->activated(nIndex);
    }
    void ChooseIndex(int nId, int nIndex)
    {
        auto* pList = Get<QComboBox>(nId);
        ASSERT_NE(pList, nullptr) << nId;
        pList->setCurrentIndex(nIndex);
        emit pList->activated(nIndex);
    }
    // Frames sent since the last Show (or TakeSent), in order; the list is emptied.
    std::vector<std::vector<uint8_t>> TakeSent()
    {
        std::vector<std::vector<uint8_t>> vFrames;
        for (const CRecordingLink::stSENT& sent : m_link.m_vSent)
            vFrames.push_back(sent.vFrame);
        m_link.m_vSent.clear();
        return vFrames;
    }

    CKordexFunc m_func;
    CRecordingLink m_link;
    std::unique_ptr<TPage> m_pPage; // made once the application exists
};
