/*
 * Shows the reply of one serial port and tracks the wait for it. Wait starts a one-shot timer, and
 * then either Take shows a record or FireTimeout changes the note. The note is placeholder text,
 * visible only while the box is empty.
 */
#include "utility/pages/PortReplyBox.h"

#include "protocol/CommandText.h"
#include "protocol/PortDataQueue.h"
#include "utility/base/LangText.h"

namespace
{
constexpr const char* s_pszWaiting = "IDS_PRS_REPLY_WAIT";
constexpr const char* s_pszNone = "IDS_PRS_REPLY_NONE";
} // namespace

CPortReplyBox::CPortReplyBox(uint8_t byPort, std::function<bool()> fnCharShown, QWidget* pParent)
    : QLineEdit(pParent), m_byPort(byPort), m_fnCharShown(std::move(fnCharShown))
{
    setReadOnly(true);
    m_timer.setSingleShot(true);
    m_timer.setInterval(s_nWaitMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { FireTimeout(); });
}

bool CPortReplyBox::Take(CSafeBuffer& queue)
{
    const auto record = PortDataQueue::TakeFor(queue, m_byPort);
    if (!record)
        return false;
    // Stopped so that a timeout cannot follow the answer; a record arriving after the timeout is
    // still shown.
    m_timer.stop();
    SetNote(nullptr);
    setText(QString::fromStdString(
        CommandText::Format(record->vData, m_fnCharShown && m_fnCharShown())));
    return true;
}

void CPortReplyBox::Wait()
{
    clear();
    SetNote(s_pszWaiting);
    m_timer.start();
}

bool CPortReplyBox::FireTimeout()
{
    // Compares addresses, not text, so the waiting note must be set from this same constant.
    if (m_pszNote != s_pszWaiting)
        return false;
    m_timer.stop();
    SetNote(s_pszNone);
    return true;
}

void CPortReplyBox::Reset()
{
    m_timer.stop();
    SetNote(nullptr);
    clear();
}

void CPortReplyBox::ApplyTexts()
{
    // The key is kept rather than the text, so it can be looked up again.
    SetNote(m_pszNote);
}

void CPortReplyBox::SetNote(const char* pszKey)
{
    m_pszNote = pszKey;
    setPlaceholderText(pszKey != nullptr ? LangText::Text(pszKey) : QString());
}
