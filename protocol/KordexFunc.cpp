/*
 * Serves as the gateway to the record of whichever link is active: each call picks the link anew,
 * takes that link's record lock, and reads or changes the configuration there. Storing and sending
 * are separate steps, so a stored value reaches the controller only through one of the write
 * calls. Those take their bytes from the record, so the store has to come first. With no link
 * attached, the calls return null, false, zero or an empty optional. The clock is kept apart from
 * the record, under a mutex of its own.
 */
#include "protocol/KordexFunc.h"

#include <mutex>

#include "protocol/FieldWritePlan.h"

IKordexLink* CKordexFunc::ActiveLink() const
{
    // The pointer is loaded once and that same copy is tested and returned, so a detach on another
    // thread cannot turn a passed test into a null result.
    if (IKordexLink* pComm = m_pComm.load())
        return pComm;
    return m_pSock.load();
}

uint8_t* CKordexFunc::MakeFrame(uint8_t* pFrame, int nLength) const
{
    uint8_t byAddress = 0;
    if (IKordexLink* pLink = ActiveLink())
    {
        // Only the address byte is copied under the lock; the frame itself is completed after the
        // release. Without a link the address stays 0, which selects the default.
        std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
        byAddress = pLink->Info().stIdent.byAddress;
    }
    return KordexFrame::MakeFrame(pFrame, nLength, byAddress);
}

stKORDEXCLOCK CKordexFunc::GetClock() const
{
    // The whole structure is copied under the mutex, so a reader cannot get the date of one report
    // with the time of another.
    std::lock_guard<std::mutex> lock(m_mtxClock);
    return m_clock;
}

void CKordexFunc::StoreClock(const stKORDEXCLOCK& clock)
{
    std::lock_guard<std::mutex> lock(m_mtxClock);
    m_clock = clock;
}

// ---------------------------------------------------------------- record accessors

stKORDEXIDENT* CKordexFunc::GetIdentity() const
{
    // No lock is taken here. The result points into the link's own record, so the caller holds
    // LockInfo for as long as it uses the pointer.
    IKordexLink* pLink = ActiveLink();
    return pLink == nullptr ? nullptr : &pLink->Info().stIdent;
}

stKORDEXCONFIG* CKordexFunc::GetConfig() const
{
    IKordexLink* pLink = ActiveLink();
    return pLink == nullptr ? nullptr : &pLink->Info().stConfig;
}

std::unique_lock<std::recursive_mutex> CKordexFunc::LockInfo() const
{
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return {};
    // The mutex is recursive, so a thread that already holds this lock can still call the field
    // accessors below, which take it again.
    return std::unique_lock<std::recursive_mutex>(pLink->InfoLock());
}

bool CKordexFunc::IsReady() const
{
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
    return pLink->Info().stIdent.byAddress != 0;
}

int CKordexFunc::StoreRegisters(int nCount, uint32_t dwAddress, const uint8_t* pData)
{
    IKordexLink* pLink = ActiveLink();
    if (pLink == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(pLink->InfoLock());
    // The leading :: is needed: without it the name would find this member instead of the free
    // function.
    return ::StoreRegisters(&pLink->Info().stConfig, nCount, dwAddress, pData);
}

int CKordexFunc::WriteRange(uint32_t dwAddress, int nCount, uint32_t dwTimeoutMs)
{
    // Besides an empty write, this keeps the address of the last register below from wrapping to
    // one before the first.
    if (nCount <= 0)
        return 0;
    std::vector<uint8_t> vData;
    {
        auto lock = LockInfo();
        const stKORDEXCONFIG* pConfig = GetConfig();
        if (pConfig == nullptr)
            return 0;
        // The whole range must lie in one block or area of the record.
        const uint8_t* pFirst = RegisterPtr(pConfig, dwAddress);
        const uint8_t* pLast = RegisterPtr(pConfig, dwAddress + uint32_t(nCount) - 1);
        // Both ends can be valid and still lie in different blocks, so their distance is compared
        // too: 4 registers must have their ends exactly 3 bytes apart.
        if (pFirst == nullptr || pLast == nullptr || pLast - pFirst != nCount - 1)
            return 0;
        // The bytes are copied and the lock is released at the end of this scope, so later changes
        // to the record do not alter the frame being built.
        vData.assign(pFirst, pLast + 1);
    }
    return WriteBlock(dwAddress, vData.data(), nCount, dwTimeoutMs);
}

std::optional<int32_t> CKordexFunc::ReadField(const stFIELD& field) const
{
    auto lock = LockInfo();
    const stKORDEXCONFIG* pConfig = GetConfig();
    // A field that belongs to no block gives an empty optional here rather than a number that
    // could be taken for its value.
    if (pConfig == nullptr || FieldCatalog::BlockOf(field) == nullptr)
        return std::nullopt;
    return FieldCatalog::Load(*pConfig, field);
}

bool CKordexFunc::StoreField(const stFIELD& field, int32_t nValue)
{
    auto lock = LockInfo();
    stKORDEXCONFIG* pConfig = GetConfig();
    return pConfig != nullptr && FieldCatalog::Store(*pConfig, field, nValue);
}

std::optional<std::vector<uint8_t>> CKordexFunc::ReadFieldBytes(const stFIELD& field) const
{
    auto lock = LockInfo();
    const stKORDEXCONFIG* pConfig = GetConfig();
    if (pConfig == nullptr)
        return std::nullopt;
    return FieldCatalog::LoadBytes(*pConfig, field);
}

bool CKordexFunc::StoreFieldBytes(const stFIELD& field, std::span<const uint8_t> bytes)
{
    auto lock = LockInfo();
    stKORDEXCONFIG* pConfig = GetConfig();
    return pConfig != nullptr && FieldCatalog::StoreBytes(*pConfig, field, bytes);
}

std::optional<std::string> CKordexFunc::FormatField(const stFIELD& field) const
{
    auto lock = LockInfo();
    const stKORDEXCONFIG* pConfig = GetConfig();
    if (pConfig == nullptr)
        return std::nullopt;
    return FieldCatalog::FormatValue(*pConfig, field);
}

std::optional<std::vector<uint8_t>>
CKordexFunc::ParseField(const stFIELD& field, std::string_view strText, std::string& strError) const
{
    auto lock = LockInfo();
    const stKORDEXCONFIG* pConfig = GetConfig();
    // Without a record strError is left untouched, so an empty result does not always come with a
    // message.
    if (pConfig == nullptr)
        return std::nullopt;
    return FieldCatalog::ParseValue(*pConfig, field, strText, strError);
}

std::optional<std::vector<uint8_t>> CKordexFunc::ReadSpan(const FieldCatalog::stSPAN& span) const
{
    auto lock = LockInfo();
    const stKORDEXCONFIG* pConfig = GetConfig();
    return pConfig != nullptr ? FieldCatalog::LoadSpan(*pConfig, span) : std::nullopt;
}

bool CKordexFunc::StoreSpan(const FieldCatalog::stSPAN& span, std::span<const uint8_t> bytes)
{
    auto lock = LockInfo();
    stKORDEXCONFIG* pConfig = GetConfig();
    return pConfig != nullptr && FieldCatalog::StoreSpan(*pConfig, span, bytes);
}

int CKordexFunc::WriteSpan(const FieldCatalog::stSPAN& span, uint32_t dwTimeoutMs)
{
    if (span.wCount == 0)
        return 0;
    // This goes through WriteRange, not WriteOwned: every bit of the range is sent as the record
    // holds it, with no fresh read first.
    return WriteRange(span.wAddress, span.wCount, dwTimeoutMs);
}

int CKordexFunc::WriteField(const stFIELD& field, int32_t nValue, uint32_t dwTimeoutMs)
{
    // A refused store sends nothing. An accepted one stays in the record even if the write below
    // then returns 0.
    if (!StoreField(field, nValue))
        return 0;
    const stFIELD* apField[] = {&field};
    return WriteFields(apField, dwTimeoutMs);
}

int CKordexFunc::WriteFields(std::span<const stFIELD* const> fields, uint32_t dwTimeoutMs)
{
    // One frame from the first field's register to the last one's, gaps included.
    const auto vWrites = FieldWritePlan::PlanFields(fields, {.bAcrossGaps = true});
    // Only the first planned write is sent, so fields that the plan put into another write would
    // not go out.
    return vWrites.empty() ? 0 : WriteOwned(vWrites[0].dwAddress, vWrites[0].vOwned, dwTimeoutMs);
}
