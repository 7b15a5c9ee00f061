/*
 * Steps a configuration import through writing, a delay, the apply command and reading back,
 * without sending anything itself. Begin works out the writes; the caller then asks Next for each
 * action and reports back through OnAnswer, OnDelayOver and OnLinkEnd. The file's record is the
 * reference throughout: writes take their bytes from it and the read-back is compared with it.
 * Next hands out each write and the apply command once, so the caller must carry out every action
 * it gets.
 */
#include "protocol/ImportRun.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "protocol/CommandTable.h"

CImportRun::eFile CImportRun::Check(int nReadResult, const ConfigFile::stCONFIGPARSE& parse)
{
    switch (nReadResult)
    {
    case ConfigFile::CF_OK:
        // Writing the unchanged record back would look like a successful import.
        return parse.nStored == 0 ? eFile::NoRecord : eFile::Usable;
    case ConfigFile::CF_WRONG_CONTROLLER:
        return eFile::WrongController;
    case ConfigFile::CF_NOT_CONFIG:
        return eFile::NotConfig;
    default:
        return eFile::Unreadable;
    }
}

void CImportRun::Begin(const stKORDEXCONFIG& file, const stKORDEXCONFIG& held,
                       const ConfigFile::stCONFIGPARSE& parse, bool bNetwork)
{
    m_file = file;
    m_parse = parse;
    // The network block takes part only if the file holds it and the caller asked for it; the same
    // flag later limits the read-back and the comparison.
    m_bNetwork = parse.bNetwork && bNetwork;
    // Only what differs from the controller is written: a second run after a failed one
    // writes what is still missing.
    m_vWrites = ConfigImport::Writes(file, held, m_bNetwork);
    m_nWritesSent = 0;
    m_acks = CWriteAcks(m_vWrites.size());
    m_eLostAt = eStep::Idle;
    m_bApplySent = false;
    if (m_vWrites.empty())
        StartReading();
    else
        m_eStep = eStep::Writing;
}

void CImportRun::Store(stKORDEXCONFIG& record) const
{
    // A network block that is not written stays as the controller holds it.
    const auto itNetwork =
        std::find_if(std::begin(g_aRegBlocks), std::end(g_aRegBlocks),
                     [](const stREGBLOCK& block) { return block.wAddress == g_wNetworkBlock; });
    std::vector<uint8_t> vNetwork;
    if (!m_bNetwork && itNetwork != std::end(g_aRegBlocks))
    {
        const uint8_t* p = RegisterPtr(&record, itNetwork->wAddress);
        vNetwork.assign(p, p + itNetwork->wCount);
    }
    // The network bytes have to be saved before this call and put back after it, because it can
    // replace them with the file's.
    ConfigImport::StoreBlocks(record, m_file);
    if (!vNetwork.empty())
        std::memcpy(RegisterPtr(&record, itNetwork->wAddress), vNetwork.data(), vNetwork.size());
}

void CImportRun::StartReading()
{
    // The file is the first read of every block: a read equal to it confirms the block.
    m_readBack.Begin(m_file, CConfirmRead::ConfigRanges(m_bNetwork));
    // With nothing to read the run is over at once.
    m_eStep = m_readBack.IsDone() ? eStep::Done : eStep::Reading;
}

CImportRun::stACTION CImportRun::Next()
{
    stACTION action;
    switch (Step())
    {
    case eStep::Writing:
        // Once all writes are out, calls return a default action until the answers move the step
        // on.
        if (m_nWritesSent < m_vWrites.size())
        {
            action.eKind = eAction::Write;
            action.write = m_vWrites[m_nWritesSent++];
            action.vBytes = ConfigImport::WriteBytes(m_file, action.write);
        }
        break;
    case eStep::Delaying:
        action.eKind = eAction::Delay;
        action.dwDelayMs = ConfigFile::s_dwApplyDelayMs;
        break;
    case eStep::Applying:
        if (!m_bApplySent)
        {
            m_bApplySent = true;
            action.eKind = eAction::Apply;
        }
        break;
    case eStep::Reading:
    {
        // One read a call, in the confirmation's order.
        const std::vector<CConfirmRead::stRANGE> vReads = m_readBack.TakeReads();
        // The confirmation may ask for several reads at once; those not handed out now wait in the
        // queue for later calls.
        m_qReads.insert(m_qReads.end(), vReads.begin(), vReads.end());
        if (!m_qReads.empty())
        {
            action.eKind = eAction::Read;
            action.range = m_qReads.front();
            m_qReads.pop_front();
        }
        break;
    }
    case eStep::Done:
        action.eKind = eAction::Finished;
        break;
    case eStep::Idle:
        break;
    }
    return action;
}

void CImportRun::OnDelayOver()
{
    // A delay that ends after the link was lost finds another step here and changes nothing.
    if (m_eStep == eStep::Delaying)
        m_eStep = eStep::Applying;
}

void CImportRun::OnAnswer(int nMsg, int32_t nResult, const stKORDEXCONFIG& record)
{
    switch (Step())
    {
    case eStep::Writing:
        // Sending must be complete as well: with three writes, an answer taken after the second
        // leaves the step at Writing.
        if (m_acks.Take(nMsg) && m_nWritesSent == m_vWrites.size())
            m_eStep = eStep::Delaying;
        break;
    case eStep::Applying:
        // Any system answer once "apply" went out: one frame is in flight at a time, so the
        // reads queued after it are answered after it.
        if (m_bApplySent && nMsg == KMSG_SYSTEM)
            StartReading();
        break;
    case eStep::Reading:
        if (nMsg == KMSG_READ)
            m_readBack.OnAnswer(static_cast<uint32_t>(nResult), record);
        break;
    default:
        break;
    }
}

void CImportRun::OnLinkEnd()
{
    // A run that has finished keeps its result when the link closes later. Otherwise the step is
    // remembered, which makes Result report the loss although the run then counts as done.
    const eStep eAt = Step();
    if (eAt == eStep::Idle || eAt == eStep::Done)
        return;
    m_eLostAt = eAt;
    if (eAt == eStep::Reading)
        m_readBack.Abandon();
    m_qReads.clear();
    m_eStep = eStep::Done;
}

CImportRun::eStep CImportRun::Step() const
{
    // The end of reading is derived here and not stored in m_eStep, so code that needs to know
    // whether the run is over must ask Step().
    return m_eStep == eStep::Reading && m_readBack.IsDone() ? eStep::Done : m_eStep;
}

CImportRun::eResult CImportRun::Result() const
{
    // The order matters: a lost run also stands at Done, and blocks that failed to confirm must be
    // ruled out before the comparison can mean anything.
    if (m_eLostAt != eStep::Idle)
        return eResult::Lost;
    if (Step() != eStep::Done)
        return eResult::Running;
    if (!m_readBack.Failed().empty())
        return eResult::Unconfirmed;
    return Differences().empty() ? eResult::Verified : eResult::Differs;
}

std::vector<ConfigFile::stCONFIGWRITE> CImportRun::Unacknowledged() const
{
    // Answers are counted in sending order: with five writes and three acknowledged, the last two
    // are returned. The minimum keeps the start inside the list.
    return {m_vWrites.begin() +
                static_cast<std::ptrdiff_t>(std::min(m_acks.Count(), m_vWrites.size())),
            m_vWrites.end()};
}

std::vector<ConfigImport::stDIFF> CImportRun::Differences() const
{
    return ConfigImport::Differences(m_file, m_readBack.Result(), m_bNetwork);
}

std::vector<CConfirmRead::stRANGE> CImportRun::DifferingBlocks() const
{
    const std::vector<ConfigImport::stDIFF> vDiffs = Differences();
    std::vector<CConfirmRead::stRANGE> vBlocks;
    for (const CConfirmRead::stRANGE& range : CConfirmRead::ConfigRanges(m_bNetwork))
        if (std::any_of(vDiffs.begin(), vDiffs.end(),
                        [&range](const ConfigImport::stDIFF& diff) {
                            // The end is exclusive: a block at 0x100 with 0x20 registers takes
                            // differences from 0x100 to 0x11F.
                            return diff.wAddress >= range.wAddress &&
                                   diff.wAddress < range.wAddress + range.wCount;
                        }))
            vBlocks.push_back(range);
    return vBlocks;
}

void CImportRun::StoreReadBack(stKORDEXCONFIG& record) const
{
    // Only confirmed ranges are copied; the rest of the record keeps what it held.
    for (const CConfirmRead::stRANGE& range : m_readBack.Confirmed())
        std::memcpy(RegisterPtr(&record, range.wAddress),
                    RegisterPtr(&m_readBack.Result(), range.wAddress), range.wCount);
}
