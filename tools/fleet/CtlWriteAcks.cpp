/*
 * Passes a connection's unseen answers to the write count, continuing where the last call stopped.
 */
#include "tools/fleet/CtlWriteAcks.h"

#include "tools/fleet/CtlConnection.h"

bool CCtlWriteAcks::Catch(const CCtlConnection& conn)
{
    for (; m_nSeen < conn.RxCount(); ++m_nSeen)
        Take(conn.Rx(m_nSeen).nMsg);
    return IsDone();
}
