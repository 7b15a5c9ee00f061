#include "utility/pages/PageBinder.h"

#include <algorithm>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTimer>

#include "protocol/FieldWritePlan.h"
#include "protocol/KordexFunc.h"
#include "utility/pages/BindKinds.h"

// --- bindings ---

stBIND& stBIND::Timer(uint32_t dwReplyTimeoutMs)
{
    // Timer(), Group() and Never() all set eWrite, so the last one called decides. Timer() also
    // replaces the timeout, so a different one has to be set after it.
    eWrite = EWrite::Timer;
    dwTimeoutMs = dwReplyTimeoutMs;
    return *this;
}
stBIND& stBIND::Group(int nApplyId)
{
    eWrite = EWrite::Group;
    nGroup = nApplyId;
    return *this;
}
stBIND& stBIND::Never()
{
    eWrite = EWrite::Never;
    return *this;
}
stBIND& stBIND::Timeout(uint32_t dwReplyTimeoutMs)
{
    dwTimeoutMs = dwReplyTimeoutMs;
    return *this;
}
stBIND& stBIND::Typed()
{
    bTyped = true;
    return *this;
}
stBIND& stBIND::KeepNul()
{
    bKeepNul = true;
    return *this;
}
stBIND& stBIND::Range(int32_t nLow, int32_t nHigh)
{
    nMin = nLow;
    nMax = nHigh;
    return *this;
}
stBIND& stBIND::Codes(std::vector<int32_t> vCodeList)
{
    vCodes = std::move(vCodeList);
    return *this;
}
stBIND& stBIND::Extra(std::vector<stEXTRA> vBytes)
{
    vExtra = std::move(vBytes);
    return *this;
}
stBIND& stBIND::Span(std::string strPattern)
{
    strSpan = std::move(strPattern);
    return *this;
}
stBIND& stBIND::Command(std::function<int(CKordexFunc&, int32_t)> fn)
{
    // For a kind that takes commands, WriteBinding() calls this function with the shown value
    // instead of storing a field, and returns its result.
    fnCommand = std::move(fn);
    return *this;
}

stBIND& stBIND::Live(std::function<std::optional<int32_t>(const CKordexFunc&)> fn)
{
    fnLive = std::move(fn);
    return *this;
}
stBIND& stBIND::Through(int nWriterId)
{
    // A change of this control then writes the bindings of nWriterId, and its own write mode is
    // not consulted.
    nThrough = nWriterId;
    return *this;
}

stBIND& stBIND::Address(RefusedText::EAddress eRule)
{
    eAddress = eRule;
    return *this;
}

stBIND& stBIND::ShowOnly()
{
    bShowOnly = true;
    return *this;
}

stBIND& stBIND::InUseWhen(int nAutoCheckId,
                          std::function<std::optional<std::vector<uint8_t>>(const CKordexFunc&)> fn)
{
    // FillFollowing() uses this id to find the bindings to refill after a click on the automatic
    // choice or on another control of the same field.
    nAutoId = nAutoCheckId;
    fnInUse = std::move(fn);
    return *this;
}

namespace
{
stBIND Make(EBind eKind, int nId, std::string strField)
{
    stBIND bind;
    bind.eKind = eKind;
    bind.nId = nId;
    bind.strField = std::move(strField);
    return bind;
}
} // namespace

stBIND Radio(int nId, std::string strField, int32_t nValue)
{
    stBIND bind = Make(EBind::Radio, nId, std::move(strField));
    bind.nValue = nValue;
    return bind;
}
std::vector<stBIND> Radios(std::initializer_list<int> ids, const std::string& strField)
{
    std::vector<stBIND> vBinds;
    int32_t nValue = 0;
    for (int nId : ids)
        vBinds.push_back(Radio(nId, strField, nValue++));
    return vBinds;
}
stBIND Check(int nId, std::string strField, int32_t nOnValue)
{
    stBIND bind = Make(EBind::Check, nId, std::move(strField));
    bind.nValue = nOnValue;
    return bind;
}
stBIND List(int nId, std::string strField)
{
    return Make(EBind::List, nId, std::move(strField));
}
stBIND Spin(int nEditId, int nSpinId, std::string strField)
{
    stBIND bind = Make(EBind::Spin, nEditId, std::move(strField));
    bind.nId2 = nSpinId;
    return bind;
}
stBIND RealSpin(int nEditId, int nSpinId, std::string strField)
{
    stBIND bind = Make(EBind::RealSpin, nEditId, std::move(strField));
    bind.nId2 = nSpinId;
    return bind;
}
stBIND Slider(int nId, std::string strField)
{
    return Make(EBind::Slider, nId, std::move(strField));
}
stBIND Text(int nId, std::string strField)
{
    return Make(EBind::Text, nId, std::move(strField)).Timer();
}
stBIND Ip(int nId, std::string strField)
{
    return Make(EBind::Ip, nId, std::move(strField))
        .Timer()
        .Address(RefusedText::EAddress::Optional);
}
stBIND Hex(int nId, std::string strField)
{
    return Make(EBind::Hex, nId, std::move(strField)).Timer();
}
stBIND Digits(int nId, std::string strField)
{
    return Make(EBind::Digits, nId, std::move(strField));
}
stBIND TimeOfDay(int nId, std::string strHourField, std::string strMinuteField)
{
    stBIND bind = Make(EBind::Time, nId, std::move(strHourField));
    bind.strField2 = std::move(strMinuteField);
    return bind;
}

stBIND CommandButton(int nId, int32_t nValue)
{
    stBIND bind = Make(EBind::Command, nId, {});
    bind.nValue = nValue;
    return bind;
}

stBIND CmdText(int nId, std::string strField, stCMDTEXT codec)
{
    stBIND bind = Make(EBind::CmdText, nId, std::move(strField));
    // Bindings are copied into the binder's list; the shared pointer lets the copies use one
    // constant codec.
    bind.pCmdText = std::make_shared<const stCMDTEXT>(std::move(codec));
    return bind;
}

stRULE EnableWhen(std::string strField, std::function<bool(int32_t)> fnCondition,
                  std::vector<int> vIds)
{
    return {false, std::move(vIds),
            [strField = std::move(strField), fnCondition = std::move(fnCondition)](
                const CPageBinder& binder)
            {
                const std::optional<int32_t> nValue = binder.Read(strField);
                // An unknown field or a missing controller gives no value, which counts as false
                // and disables the controls.
                return nValue.has_value() && fnCondition(*nValue);
            }};
}

stRULE EnableWhenChecked(int nCheckId, std::vector<int> vIds)
{
    return {false, std::move(vIds),
            [nCheckId](const CPageBinder& binder)
            {
                // The control is looked up at each run, so the rule may be made before the check
                // box is registered. An id that is missing or is not a button counts as unchecked.
                const auto* pCheck = qobject_cast<const QAbstractButton*>(binder.Control(nCheckId));
                return pCheck != nullptr && pCheck->isChecked();
            }};
}

stRULE EnableUnlessChecked(int nCheckId, std::vector<int> vIds)
{
    stRULE rule = EnableWhenChecked(nCheckId, std::move(vIds));
    // Negating the finished condition also turns its missing case round: without the check box
    // these controls are enabled.
    rule.fnWhen = [fnChecked = std::move(rule.fnWhen)](const CPageBinder& binder)
    { return !fnChecked(binder); };
    return rule;
}

stRULE ShowWhen(std::function<bool(const CKordexFunc&)> fnCondition, std::vector<int> vIds)
{
    return {true, std::move(vIds),
            [fnCondition = std::move(fnCondition)](const CPageBinder& binder)
            { return binder.Func() != nullptr && fnCondition(*binder.Func()); }};
}

// --- the binder ---

// The rows are resolved for the row they were resolved at; names without "{row}" never again.
struct CPageBinder::stSLOT
{
    int nRow = 0; // 0: not resolved yet
    bool bPerRow = false;
    const stFIELD* pField = nullptr;
    const stFIELD* pField2 = nullptr;
    std::vector<const stFIELD*> vExtras;
    FieldCatalog::stSPAN span;
};

CPageBinder::CPageBinder(CKordexFunc* pFunc, QWidget* pHost)
    : QObject(pHost), m_pFunc(pFunc), m_pHost(pHost)
{
}

// Defaulted here, where stSLOT is complete, since destroying the vector of slots needs the full
// type.
CPageBinder::~CPageBinder() = default;

void CPageBinder::RegisterControl(int nId, QWidget* pWidget)
{
    pWidget->setObjectName(QString::number(nId));
    // Registering an id again replaces the earlier widget in the lookup.
    m_mapControls.insert(nId, pWidget);
}

void CPageBinder::AddRule(stRULE rule)
{
    m_vRules.push_back(std::move(rule));
}

void CPageBinder::Bind(const stBIND& bind, QWidget* pWidget)
{
    m_vBinds.push_back(bind);
    // Each binding has its slot at the same index, which SlotOf() relies on, so both lists have to
    // grow together.
    m_vSlots.emplace_back();
    const stBIND& bound = m_vBinds.back();
    stSLOT scratch;
    // The callback captures the id and not the binding, because a later Bind() may move the list's
    // elements in memory.
    BindKind(bound.eKind).Attach(*this, Bound(bound, SlotOf(bound, scratch)), pWidget,
                                 [this, nId = bound.nId] { OnUserChange(nId); });
}

bool CPageBinder::IsConnected() const
{
    return m_pFunc != nullptr && m_pFunc->IsReady();
}

std::string CPageBinder::Resolved(const std::string& strName) const
{
    static const std::string s_strRow = "{row}";
    const size_t nAt = strName.find(s_strRow);
    if (nAt == std::string::npos)
        return strName;
    std::string strResolved = strName;
    // Only the first "{row}" is replaced: with m_nRow at 3, "Out{row}.Mode" becomes "Out3.Mode".
    strResolved.replace(nAt, s_strRow.size(), std::to_string(m_nRow));
    return strResolved;
}

const stFIELD* CPageBinder::Field(const std::string& strName) const
{
    return FieldCatalog::Find(Resolved(strName));
}

FieldCatalog::stSPAN CPageBinder::SpanOf(const std::string& strPattern) const
{
    return FieldCatalog::SpanOf(Resolved(strPattern));
}

std::optional<int32_t> CPageBinder::Read(const std::string& strField) const
{
    const stFIELD* pField = Field(strField);
    if (pField == nullptr || m_pFunc == nullptr)
        return std::nullopt;
    return m_pFunc->ReadField(*pField);
}

// Returns the looked-up fields of a binding, from the cache if it still holds. The caller's
// scratch slot serves bindings that are not elements of m_vBinds, so it has to live as long as the
// returned reference is used.
const CPageBinder::stSLOT& CPageBinder::SlotOf(const stBIND& bind, stSLOT& scratch) const
{
    // Membership is decided by address, not by content: a copy of a listed binding lies outside
    // the array and gets the scratch slot.
    const bool bOwn = !m_vBinds.empty() && &bind >= m_vBinds.data() &&
                      &bind < m_vBinds.data() + m_vBinds.size();
    stSLOT& slot = bOwn ? m_vSlots[size_t(&bind - m_vBinds.data())] : scratch;
    // A slot without "{row}" stays good for any row, while a per-row slot resolved for row 2 is
    // looked up again once m_nRow is 3. A slot resolved at row 0 counts as unresolved.
    if (slot.nRow != 0 && (!slot.bPerRow || slot.nRow == m_nRow))
        return slot;
    static const std::string s_strRow = "{row}";
    const auto perRow = [](const std::string& strName)
    { return strName.find(s_strRow) != std::string::npos; };
    slot.bPerRow = perRow(bind.strField) || perRow(bind.strField2) ||
                   std::any_of(bind.vExtra.begin(), bind.vExtra.end(),
                               [&](const stEXTRA& extra) { return perRow(extra.strField); });
    slot.nRow = m_nRow;
    slot.pField = Field(bind.strField);
    slot.pField2 = bind.strField2.empty() ? nullptr : Field(bind.strField2);
    slot.vExtras.clear();
    // Unknown names are kept as nullptr, so vExtras stays in step with bind.vExtra by index.
    for (const stEXTRA& extra : bind.vExtra)
        slot.vExtras.push_back(Field(extra.strField));
    slot.bPerRow = slot.bPerRow || perRow(bind.strSpan);
    slot.span = bind.strSpan.empty() ? FieldCatalog::stSPAN{} : SpanOf(bind.strSpan);
    return slot;
}

stBOUND CPageBinder::Bound(const stBIND& bind, const stSLOT& slot) const
{
    return {bind, m_pFunc, slot.pField, slot.pField2, slot.vExtras, slot.span, this};
}

const stBIND* CPageBinder::BindingOf(int nId) const
{
    // With several bindings on one id this finds the first added; BindsOf() gives them all.
    for (const stBIND& bind : m_vBinds)
        if (bind.nId == nId)
            return &bind;
    return nullptr;
}

std::vector<size_t> CPageBinder::BindsOf(int nId) const
{
    std::vector<size_t> vIndices;
    for (size_t i = 0; i < m_vBinds.size(); ++i)
        if (m_vBinds[i].nId == nId)
            vIndices.push_back(i);
    return vIndices;
}

// --- filling ---

CPageBinder::CFilling::CFilling(CPageBinder& binder) : m_binder(binder)
{
    // Fills may nest, so they are counted. A page that holds a CFilling around Fill() takes the
    // count 1, 2, 1, 0, and the loaded flag is set only when it is back at 0.
    ++m_binder.m_nFilling;
}

CPageBinder::CFilling::~CFilling()
{
    if (--m_binder.m_nFilling == 0)
        m_binder.m_bLoaded = true;
}

void CPageBinder::Fill()
{
    // An edit still waiting for its timer is written first, so a fill never drops it.
    FlushEditTimers();
    CFilling filling(*this);
    const bool bConnected = IsConnected();
    for (size_t i = 0; i < m_vBinds.size(); ++i)
        FillOne(i, bConnected);
    if (bConnected)
        RunRules();
}

void CPageBinder::FillOne(size_t nIndex, bool bConnected)
{
    const stBIND& bind = m_vBinds[nIndex];
    const CBindKind& kind = BindKind(bind.eKind);
    // A binding may name two ids, as a spin does, and the kind says which one carries the value.
    // If that control was not registered, the binding is skipped.
    if (QWidget* pWidget = Control(kind.ValueId(bind)))
    {
        stSLOT scratch;
        kind.Fill(Bound(bind, SlotOf(bind, scratch)), pWidget, bConnected);
    }
}

void CPageBinder::RunRules()
{
    for (const stRULE& rule : m_vRules)
    {
        // The condition is tested once per rule, after the earlier rules have acted. If two rules
        // enable the same control, the later result stands; visibility and enabling are set
        // independently.
        const bool bOn = rule.fnWhen(*this);
        for (int nId : rule.vIds)
            if (QWidget* pWidget = Control(nId))
            {
                if (rule.bVisibility)
                    pWidget->setVisible(bOn);
                else
                    pWidget->setEnabled(bOn);
            }
    }
}

// Refills the bindings that depend on an automatic choice after nId was clicked. A binding depends
// on nId if its nAutoId is that id, or if the two controls are bound to the same field.
void CPageBinder::FillFollowing(int nId)
{
    const std::vector<size_t> vChoices = BindsOf(nId);
    auto follows = [&](const stBIND& bind)
    {
        if (bind.nAutoId == 0)
            return false;
        if (bind.nAutoId == nId)
            return true;
        // Needed for radio buttons: with 10 and 11 on one field and nAutoId 10, a click on 11
        // switches 10 off without clicking it, and the dependent value still has to be refilled.
        for (size_t nAuto : BindsOf(bind.nAutoId))
            for (size_t nChoice : vChoices)
                if (m_vBinds[nAuto].strField == m_vBinds[nChoice].strField)
                    return true;
        return false;
    };
    CFilling filling(*this);
    const bool bConnected = IsConnected();
    for (size_t i = 0; i < m_vBinds.size(); ++i)
        if (follows(m_vBinds[i]))
            FillOne(i, bConnected);
}

// Reads what the control shows now, which may differ from the record while an edit waits for its
// timer or its Apply.
std::optional<int32_t> CPageBinder::ShownValue(const stBIND& bind) const
{
    const CBindKind& kind = BindKind(bind.eKind);
    const QWidget* pWidget = Control(kind.ValueId(bind));
    if (pWidget == nullptr)
        return std::nullopt;
    stSLOT scratch;
    return kind.Shown(Bound(bind, SlotOf(bind, scratch)), pWidget);
}

// --- writes ---

namespace
{
// The bits a binding's write changes over the registers it covers: its fields' and companions'
// bits, every byte of its span. The protocol object reads the rest of shared bytes from the
// controller first.
std::vector<uint8_t> OwnedBitsOf(const stBOUND& b, const FieldCatalog::stSPAN& span)
{
    // One mask byte per register byte, starting at span.wAddress; a bit left at 0 is not claimed
    // by this binding.
    std::vector<uint8_t> vOwned(span.wCount, 0);
    for (const stFIELD* pField : {b.pField, b.pField2})
        if (pField != nullptr)
            FieldCatalog::AddBits(*pField, span.wAddress, vOwned);
    for (const stFIELD* pExtra : b.vExtras)
        if (pExtra != nullptr)
            FieldCatalog::AddBits(*pExtra, span.wAddress, vOwned);
    for (uint32_t i = 0; i < b.span.wCount; ++i)
        if (b.span.wAddress + i >= span.wAddress && b.span.wAddress + i - span.wAddress < span.wCount)
            vOwned[b.span.wAddress + i - span.wAddress] = 0xFF;
    return vOwned;
}
} // namespace

bool CPageBinder::Covers(uint32_t dwAddress, int nCount) const
{
    auto overlaps = [&](const std::string& strName)
    {
        const stFIELD* pField = strName.empty() ? nullptr : Field(strName);
        // Both ranges exclude their end, so touching is no overlap: a field at 10 with 2 bytes
        // does not meet a range that starts at 12.
        return pField != nullptr && pField->wAddress < dwAddress + uint32_t(nCount) &&
               dwAddress < uint32_t(pField->wAddress) + pField->wBytes;
    };
    for (const stBIND& bind : m_vBinds)
    {
        if (overlaps(bind.strField) || overlaps(bind.strField2))
            return true;
        for (const stEXTRA& extra : bind.vExtra)
            if (overlaps(extra.strField))
                return true;
    }
    return false;
}

// Stores the control's value and queues its registers, or runs the binding's command. It returns 0
// if nothing was sent: no connection, no control or field, no shown value for the command, or a
// value the kind did not store.
int CPageBinder::WriteBinding(const stBIND& bind)
{
    if (m_pFunc == nullptr || !IsConnected())
        return 0;
    const CBindKind& kind = BindKind(bind.eKind);
    stSLOT scratch;
    const stBOUND b = Bound(bind, SlotOf(bind, scratch));
    QWidget* pWidget = Control(kind.ValueId(bind));
    if (bind.fnCommand && kind.TakesCommand())
    {
        const std::optional<int32_t> nValue =
            pWidget != nullptr ? kind.Shown(b, pWidget) : std::nullopt;
        return nValue ? bind.fnCommand(*m_pFunc, *nValue) : 0;
    }
    // Storing has to come before WriteOwned(), which is given only an address, a mask and a
    // timeout and so has to find the new value in the record.
    if (pWidget == nullptr || b.pField == nullptr || !kind.Store(b, pWidget))
        return 0;
    const FieldCatalog::stSPAN span = kind.Covers(b);
    // A kind that owns its span claims every bit; for the others the mask names only the binding's
    // own bits, so that neighbours sharing a byte are kept.
    return m_pFunc->WriteOwned(span.wAddress,
                               kind.OwnsSpan() ? std::vector<uint8_t>(span.wCount, 0xFF)
                                               : OwnedBitsOf(b, span),
                               bind.dwTimeoutMs);
}

bool CPageBinder::RefusesGroup(int nGroup)
{
    // From the last box to the first, so that the status line ends with the first refusal.
    QWidget* pFirst = nullptr;
    for (auto it = m_vBinds.rbegin(); it != m_vBinds.rend(); ++it)
    {
        const stBIND& bind = *it;
        if (bind.eWrite != EWrite::Group || bind.nGroup != nGroup)
            continue;
        const CBindKind& kind = BindKind(bind.eKind);
        stSLOT scratch;
        QWidget* pWidget = Control(kind.ValueId(bind));
        if (pWidget != nullptr && kind.Refuses(Bound(bind, SlotOf(bind, scratch)), pWidget))
            pFirst = pWidget;
    }
    if (pFirst != nullptr)
        pFirst->setFocus();
    return pFirst != nullptr;
}

int CPageBinder::ApplyGroup(int nGroup)
{
    if (!IsConnected() || RefusesGroup(nGroup))
        return 0;
    // Store every member first; a list with no selection keeps what the record holds, so a
    // code the page does not know survives the Apply.
    std::vector<FieldWritePlan::stPART> vParts;
    uint32_t dwTimeoutMs = 1000;
    for (const stBIND& bind : m_vBinds)
    {
        if (bind.eWrite != EWrite::Group || bind.nGroup != nGroup)
            continue;
        const CBindKind& kind = BindKind(bind.eKind);
        stSLOT scratch;
        const stBOUND b = Bound(bind, SlotOf(bind, scratch));
        if (b.pField == nullptr)
            continue;
        dwTimeoutMs = bind.dwTimeoutMs;
        if (QWidget* pWidget = Control(kind.ValueId(bind)))
            kind.Store(b, pWidget);
        const FieldCatalog::stSPAN span = kind.Covers(b);
        vParts.push_back({span.wAddress, OwnedBitsOf(b, span)});
    }
    // One write per contiguous run of registers; a run that leaves bits of its bytes to fields
    // outside the group is merged with the controller's bytes.
    int nWrites = 0;
    for (const FieldWritePlan::stWRITE& write : FieldWritePlan::Plan(std::move(vParts), {}))
        nWrites += m_pFunc->WriteOwned(write.dwAddress, write.vOwned, dwTimeoutMs);
    return nWrites;
}

int CPageBinder::StoreGroup(int nGroup)
{
    if (!IsConnected())
        return 0;
    if (RefusesGroup(nGroup))
        return -1;
    int nStored = 0;
    for (const stBIND& bind : m_vBinds)
    {
        if (bind.eWrite != EWrite::Group || bind.nGroup != nGroup)
            continue;
        const CBindKind& kind = BindKind(bind.eKind);
        stSLOT scratch;
        if (QWidget* pWidget = Control(kind.ValueId(bind)))
            nStored += kind.Store(Bound(bind, SlotOf(bind, scratch)), pWidget) ? 1 : 0;
    }
    return nStored;
}

void CPageBinder::RevertGroup(int nGroup)
{
    // Held while the controls are set back, so that their change signals are not handled as new
    // edits.
    CFilling filling(*this);
    const bool bConnected = IsConnected();
    for (size_t i = 0; i < m_vBinds.size(); ++i)
        if (m_vBinds[i].eWrite == EWrite::Group && m_vBinds[i].nGroup == nGroup)
            FillOne(i, bConnected);
}

// Writes a "now" binding unless the kind refuses the shown value. Kinds that write changes only
// also skip a value equal to the record; the others write it again.
int CPageBinder::WriteChanged(const stBIND& bind)
{
    const CBindKind& kind = BindKind(bind.eKind);
    QWidget* pWidget = Control(kind.ValueId(bind));
    stSLOT scratch;
    const stBOUND b = Bound(bind, SlotOf(bind, scratch));
    if (pWidget == nullptr || kind.Refuses(b, pWidget) ||
        (kind.WritesChangesOnly() && !kind.Differs(b, pWidget)))
        return 0;
    return WriteBinding(bind);
}

void CPageBinder::OnUserChange(int nId)
{
    const std::vector<size_t> vIndices = BindsOf(nId);
    const bool bActive = IsConnected() && IsLoaded();
    bool bClicked = false;
    for (size_t i : vIndices)
    {
        const stBIND& bind = m_vBinds[i];
        bClicked = bClicked || BindKind(bind.eKind).IsClick();
        if (!bActive)
            continue;
        if (bind.nThrough != 0)
        {
            for (size_t j : BindsOf(bind.nThrough))
                WriteBinding(m_vBinds[j]);
            continue;
        }
        switch (bind.eWrite)
        {
        case EWrite::Now:
            WriteChanged(bind);
            break;
        case EWrite::Timer:
            RestartEditTimer(nId);
            break;
        case EWrite::Group:
        {
            // A refused box says so until its text reads (or the record fills it again).
            const CBindKind& kind = BindKind(bind.eKind);
            QWidget* pWidget = Control(kind.ValueId(bind));
            if (RefusedText::IsMarked(qobject_cast<QLineEdit*>(pWidget)))
            {
                stSLOT scratch;
                kind.Refuses(Bound(bind, SlotOf(bind, scratch)), pWidget);
            }
            break;
        }
        case EWrite::Never:
            break;
        }
    }
    if (bClicked && IsConnected())
        FillFollowing(nId);
    if (bActive)
    {
        // Other controls of the same field (a slider and its spin) follow at once.
        CFilling filling(*this);
        for (size_t i : vIndices)
            for (size_t j = 0; j < m_vBinds.size(); ++j)
            {
                const stBIND& other = m_vBinds[j];
                if (other.nId != nId && other.strField == m_vBinds[i].strField &&
                    BindKind(other.eKind).Follows() && other.eWrite != EWrite::Group &&
                    m_vBinds[i].eWrite == EWrite::Now)
                    FillOne(j, true);
            }
        RunRules();
    }
    emit ControlEvent(nId, int(bClicked ? EControlEvent::Clicked : EControlEvent::Changed));
}

// --- edit timers ---

void CPageBinder::RestartEditTimer(int nId, int nDelayMs)
{
    // Text set during a fill also changes the control; returning here keeps it from starting a
    // timer and being written back.
    if (!IsConnected() || !IsLoaded())
        return;
    // A reference to the map entry: the first use of an id inserts nullptr, and the timer made
    // below is stored through it and used again later.
    QTimer*& pTimer = m_mapTimers[nId];
    if (pTimer == nullptr)
    {
        pTimer = new QTimer(this);
        pTimer->setSingleShot(true);
        pTimer->setObjectName(QString::number(nId));
        connect(pTimer, &QTimer::timeout, this, [this, nId] { OnTimerDue(nId); });
    }
    pTimer->setInterval(nDelayMs);
    // Starting a running timer begins its delay anew, so the value comes due only once the user
    // has paused for nDelayMs.
    pTimer->start();
}

void CPageBinder::OnTimerDue(int nId, bool bFinal)
{
    if (!IsConnected() || !IsLoaded())
        return;
    // What was typed becomes the value first; a binding that writes at once writes it then.
    for (size_t i : BindsOf(nId))
    {
        const stBIND& bind = m_vBinds[i];
        const CBindKind& kind = BindKind(bind.eKind);
        stSLOT scratch;
        QWidget* pWidget = Control(kind.ValueId(bind));
        if (pWidget == nullptr || kind.Commit(Bound(bind, SlotOf(bind, scratch)), pWidget, bFinal))
            m_setUntaken.remove(nId);
        else
            m_setUntaken.insert(nId);
    }
    // The value's own change restarted the timer; it is due now.
    if (QTimer* pTimer = m_mapTimers.value(nId, nullptr))
        pTimer->stop();
    for (size_t i : BindsOf(nId))
    {
        const stBIND& bind = m_vBinds[i];
        if (bind.eWrite != EWrite::Timer)
            continue;
        const CBindKind& kind = BindKind(bind.eKind);
        stSLOT scratch;
        const stBOUND b = Bound(bind, SlotOf(bind, scratch));
        QWidget* pWidget = Control(kind.ValueId(bind));
        // Only a value that differs from the record is written, and never a refused text.
        if (b.pField != nullptr && pWidget != nullptr && !kind.Refuses(b, pWidget) &&
            kind.Differs(b, pWidget))
            WriteBinding(bind);
    }
    emit ControlEvent(nId, int(EControlEvent::TimerDue));
}

bool CPageBinder::IsEditTimerActive(int nId) const
{
    const QTimer* pTimer = m_mapTimers.value(nId, nullptr);
    return pTimer != nullptr && pTimer->isActive();
}

int CPageBinder::EditTimerInterval(int nId) const
{
    const QTimer* pTimer = m_mapTimers.value(nId, nullptr);
    // -1 means that no timer was ever made for this id; a stopped timer still reports its last
    // interval.
    return pTimer != nullptr ? pTimer->interval() : -1;
}

bool CPageBinder::FireEditTimer(int nId)
{
    QTimer* pTimer = m_mapTimers.value(nId, nullptr);
    if (pTimer == nullptr || !pTimer->isActive())
        return false;
    // Stopped before the edit is handled, so that it does not come due again on its own.
    pTimer->stop();
    OnTimerDue(nId);
    return true;
}

void CPageBinder::FlushEditTimers()
{
    // The timers still running, and the edits whose text a timer could not take yet.
    QSet<int> setDue = m_setUntaken;
    for (auto it = m_mapTimers.cbegin(); it != m_mapTimers.cend(); ++it)
        if (it.value()->isActive())
            setDue.insert(it.key());
    for (int nId : setDue)
    {
        if (QTimer* pTimer = m_mapTimers.value(nId, nullptr))
            pTimer->stop();
        OnTimerDue(nId, true);
    }
    m_setUntaken.clear();
}

void CPageBinder::StopTimers()
{
    // Pending edits are dropped here without being written, unlike in Fill(). The timers stay in
    // the map for the next edit.
    for (QTimer* pTimer : std::as_const(m_mapTimers))
        pTimer->stop();
}
