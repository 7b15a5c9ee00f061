#pragma once

#include <cstddef>

class CCtlConnection;

// Counts the controller's write answers to a batch of queued writes. The count never passes the
// number of writes: a write that was tried again can be answered twice, and a count past the
// batch would say writes were confirmed that never went out.
class CCtlWriteAcks
{
public:
    // nFirstRx: the connection's answer count before the batch was queued.
    CCtlWriteAcks(size_t nFirstRx, size_t nWrites) : m_nSeen(nFirstRx), m_nWrites(nWrites) {}

    // Takes one answer (its message number); true once every write is answered.
    bool Take(int nMsg);
    // Takes the connection's answers since the last call; true once every write is answered.
    bool Catch(const CCtlConnection& conn);

    size_t Count() const { return m_nAcks; }
    size_t Writes() const { return m_nWrites; }
    bool IsDone() const { return m_nAcks >= m_nWrites; }

private:
    size_t m_nSeen;
    size_t m_nWrites;
    size_t m_nAcks = 0;
};
