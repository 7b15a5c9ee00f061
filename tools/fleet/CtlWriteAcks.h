#pragma once

#include <cstddef>

#include "protocol/WriteAcks.h"

class CCtlConnection;

// The write answers to a batch of queued writes among a connection's answers (CWriteAcks: the
// count never passes the batch).
class CCtlWriteAcks
{
public:
    // nFirstRx: the connection's answer count before the batch was queued.
    CCtlWriteAcks(size_t nFirstRx, size_t nWrites) : m_nSeen(nFirstRx), m_acks(nWrites) {}

    // Takes one answer (its message number); true once every write is answered.
    bool Take(int nMsg) { return m_acks.Take(nMsg); }
    // Takes the connection's answers since the last call; true once every write is answered.
    bool Catch(const CCtlConnection& conn);

    size_t Count() const { return m_acks.Count(); }
    size_t Writes() const { return m_acks.Writes(); }
    bool IsDone() const { return m_acks.IsDone(); }

private:
    size_t m_nSeen;
    CWriteAcks m_acks;
};
