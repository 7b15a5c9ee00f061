#include "link/FrameSender.h"

CFrameSender::CFrameSender(size_t nPrefix, stHooks hooks)
    : m_nPrefix(nPrefix), m_hooks(std::move(hooks))
{
}
CFrameSender::~CFrameSender() = default;
int CFrameSender::Start()
{
    return 0;
}
void CFrameSender::Stop() {}
bool CFrameSender::IsStarted() const
{
    return false;
}
void CFrameSender::Activate() {}
void CFrameSender::Deactivate() {}
bool CFrameSender::IsActive() const
{
    return false;
}
uint64_t CFrameSender::Queue(int, const uint8_t*, int, uint32_t, const uint8_t*)
{
    return 0;
}
bool CFrameSender::WaitWritten(uint64_t, std::chrono::milliseconds)
{
    return false;
}
size_t CFrameSender::QueuedEntries() const
{
    return 0;
}
void CFrameSender::NoteWrite() {}
void CFrameSender::SetIdleLimit(uint32_t) {}
uint32_t CFrameSender::IdleLimit() const
{
    return 0;
}
void CFrameSender::MatchAnswer(int) {}
int CFrameSender::RetryCount() const
{
    return 0;
}
void CFrameSender::SetTimeoutResult(int, bool) {}
int CFrameSender::PendingMsg() const
{
    return 0;
}
bool CFrameSender::IsAnswered() const
{
    return false;
}
bool CFrameSender::IsWorkerThread() const
{
    return false;
}
bool CFrameSender::PeekEntry(const uint8_t*, size_t, size_t, stEntry&, size_t*)
{
    return false;
}
