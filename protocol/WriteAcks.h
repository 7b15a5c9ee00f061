#pragma once

#include <cstddef>

#include "protocol/CommandTable.h"

// Counts the controller's write answers to a batch of queued writes. The count never passes the
// number of writes: a write that was tried again can be answered twice, and a count past the
// batch would say writes were confirmed that never went out.
class CWriteAcks
{
public:
    explicit CWriteAcks(size_t nWrites = 0) : m_nWrites(nWrites) {}

    // Takes one answer (its message number); true once every write is answered.
    bool Take(int nMsg)
    {
        if (nMsg == KMSG_WRITE && m_nAcks < m_nWrites)
            ++m_nAcks;
        return IsDone();
    }

    size_t Count() const { return m_nAcks; }
    size_t Writes() const { return m_nWrites; }
    bool IsDone() const { return m_nAcks >= m_nWrites; }

private:
    size_t m_nWrites;
    size_t m_nAcks = 0;
};
