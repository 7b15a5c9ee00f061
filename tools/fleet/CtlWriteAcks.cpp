#include "tools/fleet/CtlWriteAcks.h"

#include "protocol/CommandTable.h"
#include "tools/fleet/CtlConnection.h"

bool CCtlWriteAcks::Take(int nMsg)
{
    if (nMsg == KMSG_WRITE && m_nAcks < m_nWrites)
        ++m_nAcks;
    return IsDone();
}

bool CCtlWriteAcks::Catch(const CCtlConnection& conn)
{
    for (; m_nSeen < conn.RxCount(); ++m_nSeen)
        Take(conn.Rx(m_nSeen).nMsg);
    return IsDone();
}
