/*
 * Answers model, firmware and audio level questions from the stored record, without sending a
 * request. The methods that read the record hold its lock while they use the pointers into it, and
 * a missing identity or configuration gives -1 or 0.
 */
#include "protocol/KordexFunc.h"

#include <cctype>

#include "common/DebugTrace.h"
#include "protocol/LiveStatus.h"

// Questions about the connected controller answered from the record.

int CKordexFunc::GetBoardType() const
{
    auto lock = LockInfo();
    const stKORDEXIDENT* pIdent = GetIdentity();
    if (pIdent == nullptr)
        return -1;
    static const char s_szModel0[] = "TQ.220";
    char szName[21] = {};
    bool bMatch = true;
    for (int i = 0; i < 20; ++i)
    {
        const char16_t ch = pIdent->stHdmiInfo.szModelName[i];
        szName[i] = static_cast<char>(ch < 0x80 ? ch : '?');
        if (ch == 0)
            break;
    }
    // Seven steps compare the six characters and the terminator, ignoring ASCII case: "tq.220"
    // matches, "TQ.2201" does not.
    for (int i = 0; i < 7; ++i)
    {
        const char16_t ch = pIdent->stHdmiInfo.szModelName[i];
        const char16_t chLower = (ch >= u'A' && ch <= u'Z') ? ch + 32 : ch;
        const char chModel =
            static_cast<char>(std::tolower(static_cast<unsigned char>(s_szModel0[i])));
        if (chLower != static_cast<char16_t>(chModel))
        {
            bMatch = false;
            break;
        }
    }
    if (bMatch)
        return 0;
    DebugTrace(true, "g_pKORDEXINFO->stHdmiInfo.szModelName = %s(%d)\n", szName, 0);
    return -1;
}

bool CKordexFunc::IsBoardType0() const
{
    const int nType = IsReady() ? GetBoardType() : -1;
    DebugTrace(true, "GetBoardType() == %d\n", nType);
    return nType == 0;
}

int CKordexFunc::CompareFirmware1901() const
{
    auto lock = LockInfo();
    const stKORDEXIDENT* pIdent = GetIdentity();
    if (pIdent == nullptr)
        return -1;
    const uint32_t dwVersion = FwVersionValue(*pIdent);
    if (dwVersion < 0x01090001)
        return -1;
    return dwVersion == 0x01090001 ? 0 : 1;
}

uint8_t CKordexFunc::GetAudioLevel(int nChannel) const
{
    auto lock = LockInfo();
    const stKORDEXCONFIG* pConfig = GetConfig();
    if (pConfig == nullptr || nChannel < 0 || nChannel > 7)
        return 0;
    const LiveStatus::stSTATE state = LiveStatus::Decode(*pConfig);
    // Channel 0 stands for the current source. SourceChannel counts from 0 and channels from 1, so
    // source 2 becomes channel 3 and reads abyLevels[2].
    if (nChannel == 0)
    {
        const int nSource = LiveStatus::SourceChannel(state);
        if (nSource < 0)
            return 0;
        nChannel = nSource + 1;
    }
    return state.abyLevels[size_t(nChannel - 1)];
}
