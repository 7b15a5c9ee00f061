/*
 * Looks up the agent's texts by number in one of two languages. SetEnglish sets a flag shared by
 * the whole program, and Load reads it at each call, so a change affects later lookups but not
 * strings already handed out. Load tries the English table first when the flag is set and falls
 * back to the Korean one. FormatSeconds builds on Load, while PowerOffState carries its own
 * sentences and reads the flag itself.
 */
#include "agent/LumorTexts.h"

#include <atomic>

namespace LumorTexts
{
namespace
{
// Atomic, so the language may be set in one thread while another looks up a text. Korean until
// SetEnglish(true) is called.
std::atomic<bool> s_bEnglish{false};

// The complete table and the last resort of Load: a number without a case here has no text at all.
// The literals are UTF-8, which Load relies on when it converts them.
const char* Korean(int nId)
{
    switch (nId)
    {
    case s_nTitle:
        return "LUMOR";
    case s_nAutostartError:
        return "전원제어 프로그램이 시작프로그램에 등록되어 있지 않습니다.\n\nWOL 기능으로 컴퓨터 "
               "전원제어를 하려면 전원제어 프로그램이 윈도우 시작프로그램에 "
               "등록되어있어야 합니다.\n\n이 문제를 해결하려면 환경설정 프로그램을 다시 설치해 "
               "주십시오.\nLUMOR";
    case s_nCountdownHead:
        return "전원제어용 컨트롤러에서 컴퓨터를 종료를 요청했습니다.";
    case s_nCountdownSeconds:
        // FormatSeconds searches for this exact "%d", so a new wording has to keep it, in the
        // English table too.
        return "%d초 후 컴퓨터를 종료합니다.";
    case s_nCountdownHint:
        return "컴퓨터를 종료하지 않으려면 여기를 눌러 주십시오.";
    case s_nNotConfigured:
        return "PC 제어기가 설정되지 않았습니다.  PC 제어기를 설정해 주십시오.";
    case s_nConnected:
        return "전원제어용 컨트롤러와 정상적으로 연결되었습니다.";
    case s_nShutdownRequested:
        return "전원제어용 컨트롤러에서 컴퓨터를 종료를 요청했습니다.  잠시후, 컴퓨터를 "
               "종료합니다.";
    case s_nSearching:
        return "전원제어용 컨트롤러를 검색하는 중...";
    case s_nNotFound:
        return "전원제어용 컨트롤러를 찾을 수 없습니다.  전원제어용 컨트롤러를 설정해 주십시오.";
    case s_nLost:
        return "전원제어용 컨트롤러와 연결이 해제 되었습니다.  전원제어용 컨트롤러를 확인해 "
               "주십시오.";
    case s_nAdapterMissing:
        return "전원제어용 컨트롤러에 설정된 네트워크 어댑터를 찾을 수 없습니다.  "
               "전원제어용 컨트롤러를 다시 설정해 주십시오.";
    case s_nCancelled:
        return "사용자에의해 컴퓨터 종료가 취소되었습니다.";
    default:
        return nullptr;
    }
}

// Has no case for s_nTitle: the null result makes Load take the title from the Korean table, where
// it is "LUMOR" anyway. A text added only there shows up in Korean on an English system.
const char* English(int nId)
{
    switch (nId)
    {
    case s_nCountdownHead:
        return "The controller has requested to shut down the computer.";
    case s_nCountdownSeconds:
        return "It is shuting down in %d second(s).";
    case s_nCountdownHint:
        return "If you do not want to shut down your computer, click here.";
    case s_nAutostartError:
        return "The power agent is not registered to start with the desktop session.\n\nTo "
               "let the controller switch this computer on and off, the agent must start with "
               "every session.\n\nInstall the configuration program again to mend this.\nLUMOR";
    case s_nNotConfigured:
        return "The PC controller is not set up. Please set up the PC controller.";
    case s_nConnected:
        return "Linked to the power controller.";
    case s_nShutdownRequested:
        return "The power controller asked to shut down this computer. It will shut down "
               "shortly.";
    case s_nSearching:
        return "Searching for the power controller...";
    case s_nNotFound:
        return "The power controller cannot be found. Please check its settings.";
    case s_nLost:
        return "The link to the power controller was lost. Please check the controller.";
    case s_nAdapterMissing:
        return "The network adapter set in the power controller is not in this computer. "
               "Please set up the power controller again.";
    case s_nCancelled:
        return "The shutdown was cancelled by the user.";
    default:
        return nullptr;
    }
}
} // namespace

void SetEnglish(bool bEnglish)
{
    s_bEnglish.store(bEnglish);
}

QString Load(int nId)
{
    // Null means "not found in English" as well as "English is off"; both lead to the Korean
    // table.
    const char* psz = s_bEnglish.load() ? English(nId) : nullptr;
    if (psz == nullptr)
        psz = Korean(nId);
    return psz != nullptr ? QString::fromUtf8(psz) : QString();
}

QString PowerOffState(int nResult, int nTries, bool bDryRun)
{
    const bool bEnglish = s_bEnglish.load();
    // Tested before nResult, since a dry run reports its requests as accepted and would otherwise
    // announce a real shutdown.
    if (bDryRun)
        return bEnglish ? QStringLiteral("Dry run: power-off asked %1 time(s); the PC stays on.")
                              .arg(nTries)
                        : QStringLiteral("시험 실행: 종료를 %1번 요청했습니다. PC는 켜져 있습니다.")
                              .arg(nTries);
    // Any result other than 1 counts as refused and falls through to the last text, which shows
    // the tries so far: nResult 0 with nTries 3 ends in "(3)".
    if (nResult == 1)
        return bEnglish ? QStringLiteral("Shutting down...")
                        : QStringLiteral("컴퓨터를 종료하는 중...");
    return bEnglish ? QStringLiteral("The system refused to shut down; asking again (%1).")
                          .arg(nTries)
                    : QStringLiteral("시스템이 종료를 거부했습니다. 다시 요청합니다 (%1).")
                          .arg(nTries);
}

// With 10 the Korean text starts with "10초 후".
QString FormatSeconds(int nSeconds)
{
    // Only the one "%d" of text 311 is replaced; the text is ours, never outside input.
    return Load(s_nCountdownSeconds).replace(QStringLiteral("%d"), QString::number(nSeconds));
}
} // namespace LumorTexts
