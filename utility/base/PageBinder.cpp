/*
 * Ties a page's Qt widgets to catalogued fields of the controller's record and moves values both
 * ways. Builder functions describe bindings and rules; Bind wires a widget's signal to
 * OnUserChange, which writes at once, starts an edit timer, or leaves the value for ApplyGroup or
 * StoreGroup. Apart from custom commands, a write stores the shown value in the record first and
 * then sends the registers, since the write calls are given addresses or bit masks but no data.
 * Fill carries the record back to the widgets under a nesting counter, and the rules then enable
 * or show dependent controls.
 */
#include "utility/base/PageBinder.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>

#include "protocol/KordexFunc.h"

// --- bindings ---

stBIND& stBIND::Timer(uint32_t dwReplyTimeoutMs)
{
    // Each further change restarts the edit timer, so a burst of typing ends in one write.
    eWrite = EWrite::Timer;
    dwTimeoutMs = dwReplyTimeoutMs;
    return *this;
}
// OnUserChange writes nothing for a group member. ApplyGroup stores and sends it, StoreGroup only
// stores it and RevertGroup refills it, each selecting members by this number.
stBIND& stBIND::Group(int nApplyId)
{
    eWrite = EWrite::Group;
    nGroup = nApplyId;
    return *this;
}
// Changes still raise ControlEvent and Fill still shows the field; only the write on a user change
// is left out.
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
// Without this flag Bind makes the line edit of a Spin read-only; the other kinds do not look at
// it.
stBIND& stBIND::Typed()
{
    bTyped = true;
    return *this;
}
// These limits come before the field's own. INT32_MIN and INT32_MAX count as not set, so Range(0,
// INT32_MAX) fixes the low end at 0 and keeps the field's upper limit.
stBIND& stBIND::Range(int32_t nLow, int32_t nHigh)
{
    nMin = nLow;
    nMax = nHigh;
    return *this;
}
// Codes belong to a list's entries by position and replace the field's catalogued values; an empty
// vector falls back to those values.
stBIND& stBIND::Codes(std::vector<int32_t> vCodeList)
{
    vCodes = std::move(vCodeList);
    return *this;
}
// Companion fields: StoreBinding fills them along with the main field, and their bits join the
// same write.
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
// For the numeric kinds a command takes the place of the store and register write in WriteBinding:
// it gets the value from ShownValue, and its result is passed on. Text, Ip and Hex bindings return
// before it is looked at, and ApplyGroup and StoreGroup do not call it.
stBIND& stBIND::Command(std::function<int(CKordexFunc&, int32_t)> fn)
{
    fnCommand = std::move(fn);
    return *this;
}
// fnTo turns the shown number into the field's code and fnFrom does the reverse; Spin, RealSpin
// and Slider use them. The two must undo each other, or a fill after a write shows another number.
// A fill converts before it clamps, so the limits are in converted units.
stBIND& stBIND::Convert(std::function<int32_t(int32_t)> fnTo, std::function<int32_t(int32_t)> fnFrom)
{
    fnToField = std::move(fnTo);
    fnFromField = std::move(fnFrom);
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

double Pow10(int n)
{
    return std::pow(10.0, n);
}
} // namespace

stBIND Radio(int nId, std::string strField, int32_t nValue)
{
    stBIND bind = Make(EBind::Radio, nId, std::move(strField));
    bind.nValue = nValue;
    return bind;
}
// Values count up from 0 in the order of the ids: {10, 11, 12} stand for the field values 0, 1 and
// 2, so reordering the list changes what is written.
std::vector<stBIND> Radios(std::initializer_list<int> ids, const std::string& strField)
{
    std::vector<stBIND> vBinds;
    int32_t nValue = 0;
    for (int nId : ids)
        vBinds.push_back(Radio(nId, strField, nValue++));
    return vBinds;
}
// Unchecked is written as 0 whatever nOnValue is. A fill checks the box on an exact match alone:
// with nOnValue 1, a stored 2 shows unchecked.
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
// nEditId is the binding's id and goes to the line edit inside the spin box, while nSpinId is
// registered for the spin box itself. FillOne and ShownValue look up nSpinId when it is not 0.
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
// Typed edits start out in Timer mode, so a write follows a pause and not each key. A later
// Group() or Never() on the result overrides this.
stBIND Text(int nId, std::string strField)
{
    return Make(EBind::Text, nId, std::move(strField)).Timer();
}
stBIND Ip(int nId, std::string strField)
{
    return Make(EBind::Ip, nId, std::move(strField)).Timer();
}
stBIND Hex(int nId, std::string strField)
{
    return Make(EBind::Hex, nId, std::move(strField)).Timer();
}
stBIND TimeOfDay(int nId, std::string strHourField, std::string strMinuteField)
{
    stBIND bind = Make(EBind::Time, nId, std::move(strHourField));
    bind.strField2 = std::move(strMinuteField);
    return bind;
}

// A field that cannot be read counts as a false condition and disables the controls. The name is
// resolved again at each run, so one with "{row}" follows the binder's current row.
stRULE EnableWhen(std::string strField, std::function<bool(int32_t)> fnCondition,
                  std::vector<int> vIds)
{
    return {false, std::move(vIds),
            [strField = std::move(strField), fnCondition = std::move(fnCondition)](
                const CPageBinder& binder)
            {
                const std::optional<int32_t> nValue = binder.Read(strField);
                return nValue.has_value() && fnCondition(*nValue);
            }};
}

// Looks at the button on screen and not at the stored field, so it also follows a group member
// that has not been applied yet. An id without a button behind it disables the controls.
stRULE EnableWhenChecked(int nCheckId, std::vector<int> vIds)
{
    return {false, std::move(vIds),
            [nCheckId](const CPageBinder& binder)
            {
                const auto* pCheck = qobject_cast<const QAbstractButton*>(binder.Control(nCheckId));
                return pCheck != nullptr && pCheck->isChecked();
            }};
}

// The leading true makes this a visibility rule. The condition takes the protocol object by
// reference, so the null test has to come first; without an object the controls are hidden.
stRULE ShowWhen(std::function<bool(const CKordexFunc&)> fnCondition, std::vector<int> vIds)
{
    return {true, std::move(vIds),
            [fnCondition = std::move(fnCondition)](const CPageBinder& binder)
            { return binder.Func() != nullptr && fnCondition(*binder.Func()); }};
}

// --- the binder ---

CPageBinder::CPageBinder(CKordexFunc* pFunc, QWidget* pHost)
    : QObject(pHost), m_pFunc(pFunc), m_pHost(pHost)
{
}

// The object name is the id in decimal, so a widget with id 1042 can also be found by the name
// "1042". Registering an id again replaces the earlier widget.
void CPageBinder::RegisterControl(int nId, QWidget* pWidget)
{
    pWidget->setObjectName(QString::number(nId));
    m_mapControls.insert(nId, pWidget);
}

// Rules run in the order they were added, so when two of the same kind name one control, the later
// one decides.
void CPageBinder::AddRule(stRULE rule)
{
    m_vRules.push_back(std::move(rule));
}

// Keeps a copy of the binding, registers the widget and connects the signal that fits its kind.
// The lambdas capture just the id, and OnUserChange looks the bindings up again, so one added
// later under the same id takes part too.
void CPageBinder::Bind(const stBIND& bind, QWidget* pWidget)
{
    m_vBinds.push_back(bind);
    const int nId = bind.nId;
    switch (bind.eKind)
    {
    case EBind::Radio:
    case EBind::Check:
        RegisterControl(nId, pWidget);
        // clicked is not emitted by setChecked, so FillOne can set buttons without reaching
        // OnUserChange.
        if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
            connect(pButton, &QAbstractButton::clicked, this, [this, nId] { OnUserChange(nId); });
        if (bind.eKind == EBind::Radio)
        {
            // Radios of one field form one exclusive group.
            QButtonGroup* pGroup = nullptr;
            // The new binding is already in m_vBinds, hence the test for a different id. The first
            // radio of a field finds no group and creates one; later radios join it.
            for (const stBIND& other : m_vBinds)
                if (other.eKind == EBind::Radio && other.strField == bind.strField &&
                    other.nId != nId)
                    if (auto* pOther = qobject_cast<QAbstractButton*>(Control(other.nId)))
                        pGroup = pOther->group();
            if (pGroup == nullptr)
                pGroup = new QButtonGroup(this);
            pGroup->addButton(qobject_cast<QAbstractButton*>(pWidget));
        }
        break;
    case EBind::List:
        RegisterControl(nId, pWidget);
        if (auto* pList = qobject_cast<QComboBox*>(pWidget))
        {
            std::vector<int32_t> vCodes = bind.vCodes;
            // Without codes of its own the list takes the field's catalogued values in their
            // order, so the entries must be in that order too.
            if (vCodes.empty())
                if (const stFIELD* pField = Field(bind.strField))
                    for (const stFIELDVALUE& value : pField->values)
                        vCodes.push_back(value.nCode);
            // Stops at the shorter of the two lists: with four entries and three codes the fourth
            // gets no code here, and ShownValue gives nothing for an entry without one.
            for (int i = 0; i < pList->count() && i < int(vCodes.size()); ++i)
                pList->setItemData(i, vCodes[size_t(i)]);
            // Only the user's choices write: a fill that selects an entry sends nothing.
            connect(pList, &QComboBox::activated, this, [this, nId] { OnUserChange(nId); });
        }
        break;
    case EBind::Spin:
        if (auto* pSpin = qobject_cast<QSpinBox*>(pWidget))
        {
            if (bind.nId2 != 0)
                RegisterControl(bind.nId2, pSpin);
            if (auto* pEdit = pSpin->findChild<QLineEdit*>())
            {
                RegisterControl(nId, pEdit);
                pEdit->setReadOnly(!bind.bTyped);
            }
            // The range is set before the signal is connected, because a spin box moves its value
            // into a new range and emits valueChanged, which would otherwise reach OnUserChange
            // during setup.
            pSpin->setRange(LowOf(bind), HighOf(bind));
            connect(pSpin, &QSpinBox::valueChanged, this, [this, nId] { OnUserChange(nId); });
        }
        break;
    case EBind::RealSpin:
        // Any QAbstractSpinBox will do: changes are heard through the text of its line edit, and
        // the number travels through the property "value".
        if (auto* pSpin = qobject_cast<QAbstractSpinBox*>(pWidget))
        {
            if (bind.nId2 != 0)
                RegisterControl(bind.nId2, pSpin);
            if (auto* pEdit = pSpin->findChild<QLineEdit*>())
            {
                RegisterControl(nId, pEdit);
                // textChanged, unlike textEdited, also fires when the arrows step the number. It
                // fires when a fill sets the value as well, so OnUserChange depends on its
                // IsLoaded test here.
                connect(pEdit, &QLineEdit::textChanged, this, [this, nId] { OnUserChange(nId); });
            }
        }
        break;
    case EBind::Slider:
        RegisterControl(nId, pWidget);
        if (auto* pSlider = qobject_cast<QAbstractSlider*>(pWidget))
        {
            pSlider->setRange(LowOf(bind), HighOf(bind));
            connect(pSlider, &QAbstractSlider::valueChanged, this,
                    [this, nId] { OnUserChange(nId); });
        }
        break;
    case EBind::Text:
    case EBind::Ip:
    case EBind::Hex:
        RegisterControl(nId, pWidget);
        // textEdited fires for the user's typing but not for setText, so filling the edit starts
        // no timer.
        if (auto* pEdit = qobject_cast<QLineEdit*>(pWidget))
            connect(pEdit, &QLineEdit::textEdited, this, [this, nId] { OnUserChange(nId); });
        break;
    case EBind::Time:
        RegisterControl(nId, pWidget);
        if (auto* pTime = qobject_cast<QTimeEdit*>(pWidget))
            connect(pTime, &QTimeEdit::timeChanged, this, [this, nId] { OnUserChange(nId); });
        break;
    }
}

// A binder without a protocol object counts as disconnected, so code that has passed this test may
// use m_pFunc without a null check.
bool CPageBinder::IsConnected() const
{
    return m_pFunc != nullptr && m_pFunc->IsReady();
}

// Replaces the first "{row}" in the name with the current row: with m_nRow 3, "x{row}_hour" is
// looked up as "x3_hour". Bindings keep the pattern, so the same widgets serve another row once
// m_nRow changes and Fill runs. Callers test the result for null.
const stFIELD* CPageBinder::Field(const std::string& strName) const
{
    static const std::string s_strRow = "{row}";
    const size_t nAt = strName.find(s_strRow);
    if (nAt == std::string::npos)
        return FieldCatalog::Find(strName);
    std::string strResolved = strName;
    strResolved.replace(nAt, s_strRow.size(), std::to_string(m_nRow));
    return FieldCatalog::Find(strResolved);
}

// Gives nothing for an unknown name or without a protocol object. The connection is not tested
// here, so FillOne tests it before it reads the minute.
std::optional<int32_t> CPageBinder::Read(const std::string& strField) const
{
    const stFIELD* pField = Field(strField);
    if (pField == nullptr || m_pFunc == nullptr)
        return std::nullopt;
    return m_pFunc->ReadField(*pField);
}

// The binding's own limit comes before the field's. An unknown field gives 0 here and in HighOf,
// which leaves the range 0 to 0.
int32_t CPageBinder::LowOf(const stBIND& bind) const
{
    if (bind.nMin != INT32_MIN)
        return bind.nMin;
    const stFIELD* pField = Field(bind.strField);
    return pField != nullptr ? pField->nMin : 0;
}

int32_t CPageBinder::HighOf(const stBIND& bind) const
{
    if (bind.nMax != INT32_MAX)
        return bind.nMax;
    const stFIELD* pField = Field(bind.strField);
    return pField != nullptr ? pField->nMax : 0;
}

// std::clamp needs a low end that is not above the high end, so the high end is raised if
// necessary: limits 5 and 3 turn each value into 5.
int32_t CPageBinder::Clamp(const stBIND& bind, int32_t nValue) const
{
    return std::clamp(nValue, LowOf(bind), std::max(LowOf(bind), HighOf(bind)));
}

// One id may carry several bindings, each with its own field and write mode. The pointers refer
// into m_vBinds, so do not keep them across a Bind.
std::vector<const stBIND*> CPageBinder::BindsOf(int nId) const
{
    std::vector<const stBIND*> vBinds;
    for (const stBIND& bind : m_vBinds)
        if (bind.nId == nId)
            vBinds.push_back(&bind);
    return vBinds;
}

// --- filling ---

CPageBinder::CFilling::CFilling(CPageBinder& binder) : m_binder(binder)
{
    // A counter and not a flag, so that a fill nested in another one does not end the outer one
    // when it finishes.
    ++m_binder.m_nFilling;
}

CPageBinder::CFilling::~CFilling()
{
    // Any outermost guard sets this, those of RevertGroup and OnUserChange included, and it is set
    // without a connection too.
    if (--m_binder.m_nFilling == 0)
        m_binder.m_bLoaded = true;
}

// Writes waiting edits, shows each binding, then runs the rules. Without a connection the widgets
// get their neutral state and the rules are skipped, so enabling and visibility stay as they were.
void CPageBinder::Fill()
{
    // An edit still waiting for its timer is written first, so a fill never drops it.
    for (auto it = m_mapTimers.cbegin(); it != m_mapTimers.cend(); ++it)
        if (it.value()->isActive())
        {
            // Stopped before the direct call, so the timeout cannot handle the same edit a second
            // time.
            it.value()->stop();
            OnTimerDue(it.key());
        }
    // The guard starts after the waiting edits are written, since OnTimerDue returns early unless
    // IsLoaded holds.
    CFilling filling(*this);
    const bool bConnected = IsConnected();
    for (const stBIND& bind : m_vBinds)
        FillOne(bind, bConnected);
    if (bConnected)
        RunRules();
}

// Shows the record's value in one widget. Without a connection, or for an unknown or non-numeric
// field, nRaw stays empty and the numeric kinds show a neutral state such as unchecked or no
// selection. Callers hold a CFilling guard, because spins, sliders and time edits signal a change
// even when the program sets them.
void CPageBinder::FillOne(const stBIND& bind, bool bConnected)
{
    QWidget* pWidget = Control(bind.eKind == EBind::Spin || bind.eKind == EBind::RealSpin
                                   ? (bind.nId2 != 0 ? bind.nId2 : bind.nId)
                                   : bind.nId);
    if (pWidget == nullptr)
        return;
    const stFIELD* pField = Field(bind.strField);
    std::optional<int32_t> nRaw;
    if (bConnected && pField != nullptr && pField->IsNumeric())
        nRaw = m_pFunc->ReadField(*pField);
    const auto toShown = [&bind](int32_t nValue)
    { return bind.fnFromField ? bind.fnFromField(nValue) : nValue; };

    switch (bind.eKind)
    {
    case EBind::Radio:
    case EBind::Check:
        if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
        {
            // A value that no radio stands for leaves the whole group clear.
            QButtonGroup* pGroup = pButton->group();
            // An exclusive group does not let its checked button be unchecked, so exclusivity is
            // lifted while this one is set. The radios are filled one by one, and the one whose
            // nValue matches ends up checked.
            if (pGroup != nullptr)
                pGroup->setExclusive(false);
            pButton->setChecked(nRaw.has_value() && *nRaw == bind.nValue);
            if (pGroup != nullptr)
                pGroup->setExclusive(true);
        }
        break;
    case EBind::List:
        // findData gives -1 for a code that has no entry, the same index that means no selection.
        if (auto* pList = qobject_cast<QComboBox*>(pWidget))
            pList->setCurrentIndex(nRaw ? pList->findData(*nRaw) : -1);
        break;
    case EBind::Spin:
        // Without a value the spin shows 0, or its minimum if that is higher: a range of 5 to 60
        // shows 5, one of -10 to 10 shows 0.
        if (auto* pSpin = qobject_cast<QSpinBox*>(pWidget))
            pSpin->setValue(nRaw ? Clamp(bind, toShown(*nRaw)) : std::max(0, pSpin->minimum()));
        break;
    case EBind::RealSpin:
        if (pField != nullptr)
        {
            // The code counts steps of nStep in the last decimal: 25 with nStep 5 and byDecimals 1
            // shows 25 * 5 / 10 = 12.5. The clamp works on the count, before the scaling.
            const double dUnit = nRaw ? double(Clamp(bind, toShown(*nRaw))) * pField->nStep /
                                            Pow10(pField->byDecimals)
                                      : 0.0;
            pWidget->setProperty("value", dUnit);
        }
        break;
    case EBind::Slider:
        if (auto* pSlider = qobject_cast<QAbstractSlider*>(pWidget))
            pSlider->setValue(nRaw ? Clamp(bind, toShown(*nRaw)) : pSlider->minimum());
        break;
    case EBind::Text:
    case EBind::Ip:
    case EBind::Hex:
        if (auto* pEdit = qobject_cast<QLineEdit*>(pWidget))
        {
            QString strText;
            if (bConnected && pField != nullptr)
            {
                // The lock covers the use of the config pointer and ends with this block, before
                // setText can set off signal handlers.
                auto lock = m_pFunc->LockInfo();
                if (const stKORDEXCONFIG* pConfig = m_pFunc->GetConfig())
                    strText = QString::fromStdString(
                        bind.eKind == EBind::Text ? FieldCatalog::LoadText(*pConfig, *pField)
                                                  : FieldCatalog::FormatValue(*pConfig, *pField));
            }
            pEdit->setText(strText);
        }
        break;
    case EBind::Time:
        if (auto* pTime = qobject_cast<QTimeEdit*>(pWidget))
        {
            // nRaw holds just the hour; the minute comes from its own field, and a missing half
            // counts as 0.
            const std::optional<int32_t> nMinute = bConnected ? Read(bind.strField2) : std::nullopt;
            const QTime time(nRaw.value_or(0), nMinute.value_or(0));
            // A stored hour or minute outside the day (an erased entry) shows midnight.
            pTime->setTime(time.isValid() ? time : QTime(0, 0));
        }
        break;
    }
}

// Ids without a registered control are skipped, so a rule may name controls the page does not
// have. Fill calls this last, so that conditions on a button's state see the filled button.
void CPageBinder::RunRules()
{
    for (const stRULE& rule : m_vRules)
    {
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

// --- what a control shows ---

std::optional<int32_t> CPageBinder::ShownValue(const stBIND& bind) const
{
    // Works out the field value the widget stands for, after fnToField where the kind uses it. An
    // empty result means there is nothing to store, as for an unchecked radio, and callers then
    // leave the record alone.
    QWidget* pWidget = Control(bind.eKind == EBind::Spin || bind.eKind == EBind::RealSpin
                                   ? (bind.nId2 != 0 ? bind.nId2 : bind.nId)
                                   : bind.nId);
    if (pWidget == nullptr)
        return std::nullopt;
    const auto toField = [&bind](int32_t nValue)
    { return bind.fnToField ? bind.fnToField(nValue) : nValue; };
    switch (bind.eKind)
    {
    case EBind::Radio:
        // Only the checked radio of a group speaks for the field; the others say nothing, or
        // the last radio of a group would win every Apply.
        if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget); pButton && pButton->isChecked())
            return bind.nValue;
        break;
    case EBind::Check:
        if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
            return pButton->isChecked() ? bind.nValue : 0;
        break;
    case EBind::List:
        if (auto* pList = qobject_cast<QComboBox*>(pWidget))
        {
            // An entry without a code has invalid data, which toInt would turn into 0, so it is
            // ruled out first.
            const QVariant varCode = pList->currentData();
            if (pList->currentIndex() >= 0 && varCode.isValid())
                return varCode.toInt();
        }
        break;
    case EBind::Spin:
        if (auto* pSpin = qobject_cast<QSpinBox*>(pWidget))
            return toField(pSpin->value());
        break;
    case EBind::RealSpin:
        if (const stFIELD* pField = Field(bind.strField))
        {
            const double dValue = pWidget->property("value").toDouble();
            // A NaN passes through std::clamp, and casting it to int32_t is undefined, so
            // non-finite numbers stop here.
            if (!std::isfinite(dValue))
                return std::nullopt;
            // Reverses the scaling in FillOne: with byDecimals 1 and nStep 5, 12.5 gives 12.5 * 10
            // / 5 = 25, and 12.4 gives 24.8, which rounds to 25 as well. Clamping is done in
            // double, before the cast, so that a huge number cannot overflow int32_t.
            const double dRaw = dValue * Pow10(pField->byDecimals) / pField->nStep;
            const double dClamped =
                std::clamp(std::round(dRaw), double(LowOf(bind)), double(HighOf(bind)));
            return toField(static_cast<int32_t>(dClamped));
        }
        break;
    case EBind::Slider:
        if (auto* pSlider = qobject_cast<QAbstractSlider*>(pWidget))
            return toField(pSlider->value());
        break;
    case EBind::Time:
        // The hour alone fits the single result; WriteBinding and OnTimerDue take the minute from
        // the widget.
        if (auto* pTime = qobject_cast<QTimeEdit*>(pWidget))
            return pTime->time().hour();
        break;
    case EBind::Text:
    case EBind::Ip:
    case EBind::Hex:
        break;
    }
    return std::nullopt;
}

// Turns the edit's text into the field's bytes: Text is copied as UTF-8, Ip and Hex go through
// ParseValue, whose error text is dropped. Callers take an empty result as nothing to write.
std::optional<std::vector<uint8_t>> CPageBinder::ShownBytes(const stBIND& bind) const
{
    const auto* pEdit = qobject_cast<const QLineEdit*>(Control(bind.nId));
    const stFIELD* pField = Field(bind.strField);
    if (pEdit == nullptr || pField == nullptr || m_pFunc == nullptr)
        return std::nullopt;
    auto lock = m_pFunc->LockInfo();
    const stKORDEXCONFIG* pConfig = m_pFunc->GetConfig();
    if (pConfig == nullptr)
        return std::nullopt;
    const QByteArray utf8 = pEdit->text().toUtf8();
    // The view points into utf8, so that array has to live as long as strText is used.
    const std::string_view strText(utf8.constData(), size_t(utf8.size()));
    if (bind.eKind == EBind::Text)
    {
        // Cut on a character boundary, NUL padded.
        std::vector<uint8_t> vBytes(pField->wBytes, 0);
        // In a field of 4 bytes "abcé" takes 5 bytes, so "abc" is copied and the fourth byte stays
        // 0. A text that fills the field exactly has no NUL after it, so readers must stop at
        // wBytes.
        const size_t nFit = FieldCatalog::Utf8Fit(strText, pField->wBytes);
        std::copy_n(reinterpret_cast<const uint8_t*>(strText.data()), nFit, vBytes.begin());
        return vBytes;
    }
    std::string strError;
    return FieldCatalog::ParseValue(*pConfig, *pField, strText, strError);
}

// --- writes ---

int CPageBinder::StoreBinding(const stBIND& bind, int32_t nValue)
{
    // Changes the record alone; sending is up to the caller, who must also have checked m_pFunc.
    // If the main field is not stored, the companions stay untouched; their own results do not
    // affect the return value.
    const stFIELD* pField = Field(bind.strField);
    if (pField == nullptr || !m_pFunc->StoreField(*pField, nValue))
        return 0;
    for (const stEXTRA& extra : bind.vExtra)
        if (const stFIELD* pExtra = Field(extra.strField))
        {
            // s_nSameValue passes on the main value. Any other nByte is repeated over the whole
            // companion: 255 on a field of two bytes stores FF FF.
            if (extra.nByte == stEXTRA::s_nSameValue)
                m_pFunc->StoreField(*pExtra, nValue);
            else
                m_pFunc->StoreFieldBytes(*pExtra,
                                         std::vector<uint8_t>(pExtra->wBytes, uint8_t(extra.nByte)));
        }
    return 1;
}

int CPageBinder::StoreBytes(const stBIND& bind)
{
    const stFIELD* pField = Field(bind.strField);
    const auto vBytes = ShownBytes(bind);
    if (pField == nullptr || !vBytes)
        return 0;
    // ShownBytes has released its own lock by now, so the config pointer is fetched again under
    // this one.
    auto lock = m_pFunc->LockInfo();
    stKORDEXCONFIG* pConfig = m_pFunc->GetConfig();
    return pConfig != nullptr && FieldCatalog::StoreBytes(*pConfig, *pField, *vBytes) ? 1 : 0;
}

namespace
{
// The register range a binding's write covers: its field, its companions and its span.
std::pair<uint32_t, uint32_t> WriteSpanOf(const CPageBinder& binder, const stBIND& bind,
                                          const stFIELD& field)
{
    // A field at 100 with 2 bytes and a companion at 105 with 1 byte give start 100 and count 6.
    // The gap from 102 to 104 lies in the range, but OwnedBitsOf does not mark it for these two
    // fields.
    uint32_t dwStart = field.wAddress;
    uint32_t dwEnd = uint32_t(field.wAddress) + field.wBytes;
    auto cover = [&](uint32_t dwFrom, uint32_t dwCount)
    {
        dwStart = std::min(dwStart, dwFrom);
        dwEnd = std::max(dwEnd, dwFrom + dwCount);
    };
    for (const stEXTRA& extra : bind.vExtra)
        if (const stFIELD* pExtra = binder.Field(extra.strField))
            cover(pExtra->wAddress, pExtra->wBytes);
    if (!bind.strSpan.empty())
        if (const FieldCatalog::stSPAN span = FieldCatalog::SpanOf(bind.strSpan); span.wCount != 0)
            cover(span.wAddress, span.wCount);
    return {dwStart, dwEnd - dwStart};
}

// The bits a binding's write changes, over its write range: its fields' bits, every byte of
// its span. The protocol object reads the rest of shared bytes from the controller first.
std::vector<uint8_t> OwnedBitsOf(const CPageBinder& binder, const stBIND& bind, uint32_t dwStart,
                                 uint32_t dwCount)
{
    // One mask byte per address from dwStart; bits left at 0 belong to someone else.
    std::vector<uint8_t> vOwned(dwCount, 0);
    for (const std::string* pstrName : {&bind.strField, &bind.strField2})
        if (const stFIELD* pField = pstrName->empty() ? nullptr : binder.Field(*pstrName))
            FieldCatalog::AddBits(*pField, dwStart, vOwned);
    for (const stEXTRA& extra : bind.vExtra)
        if (const stFIELD* pExtra = binder.Field(extra.strField))
            FieldCatalog::AddBits(*pExtra, dwStart, vOwned);
    // Addresses below dwStart are ruled out before the subtraction, which would wrap on unsigned
    // numbers. With dwStart 100, address 103 sets the byte at index 3.
    if (!bind.strSpan.empty())
        if (const FieldCatalog::stSPAN span = FieldCatalog::SpanOf(bind.strSpan); span.wCount != 0)
            for (uint32_t i = 0; i < span.wCount; ++i)
                if (span.wAddress + i >= dwStart && span.wAddress + i - dwStart < dwCount)
                    vOwned[span.wAddress + i - dwStart] = 0xFF;
    return vOwned;
}
} // namespace

// Tells whether a bound field or companion overlaps the nCount registers from dwAddress. Ends are
// exclusive: a field at 100 with 2 bytes is not touched by a query from 102. Registers that just a
// span pattern adds are not looked at.
bool CPageBinder::Covers(uint32_t dwAddress, int nCount) const
{
    auto overlaps = [&](const std::string& strName)
    {
        const stFIELD* pField = strName.empty() ? nullptr : Field(strName);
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

// Returns the result of the write call or command, or 0 when there is no connection, no usable
// value or the store fails. The store has to come before the write, which would otherwise send the
// record's old value.
int CPageBinder::WriteBinding(const stBIND& bind)
{
    if (m_pFunc == nullptr || !IsConnected())
        return 0;
    const stFIELD* pField = Field(bind.strField);
    if (bind.eKind == EBind::Text || bind.eKind == EBind::Ip || bind.eKind == EBind::Hex)
    {
        if (pField == nullptr || StoreBytes(bind) == 0)
            return 0;
        return m_pFunc->WriteRange(pField->wAddress, pField->wBytes, bind.dwTimeoutMs);
    }
    const std::optional<int32_t> nValue = ShownValue(bind);
    if (!nValue)
        return 0;
    // Comes before the test of pField, so a command binding need not name a catalogued field.
    if (bind.fnCommand)
        return bind.fnCommand(*m_pFunc, *nValue);
    if (pField == nullptr)
        return 0;
    // StoreBinding takes a single value, so both halves are stored here from the widget and then
    // named in one WriteFields call.
    if (bind.eKind == EBind::Time)
    {
        const stFIELD* pMinute = Field(bind.strField2);
        const auto* pTime = qobject_cast<QTimeEdit*>(Control(bind.nId));
        if (pMinute == nullptr || pTime == nullptr)
            return 0;
        m_pFunc->StoreField(*pField, pTime->time().hour());
        m_pFunc->StoreField(*pMinute, pTime->time().minute());
        const stFIELD* apTime[] = {pField, pMinute};
        return m_pFunc->WriteFields(apTime, bind.dwTimeoutMs);
    }
    if (StoreBinding(bind, *nValue) == 0)
        return 0;
    const auto [dwStart, dwCount] = WriteSpanOf(*this, bind, *pField);
    return m_pFunc->WriteOwned(dwStart, OwnedBitsOf(*this, bind, dwStart, dwCount),
                               bind.dwTimeoutMs);
}

// Stores the members, joins their register ranges and sends each joined range once; the result is
// the sum of what WriteOwned returns. A member whose value could not be stored is still sent, with
// what the record holds.
int CPageBinder::ApplyGroup(int nGroup)
{
    if (!IsConnected())
        return 0;
    // Store every member first; a list with no selection keeps what the record holds, so a
    // code the page does not know survives the Apply.
    struct stPART
    {
        uint32_t dwStart;
        uint32_t dwEnd;
        std::vector<uint8_t> vOwned;
        bool operator<(const stPART& other) const { return dwStart < other.dwStart; }
    };
    std::vector<stPART> vSpans;
    uint32_t dwTimeoutMs = 1000;
    for (const stBIND& bind : m_vBinds)
    {
        if (bind.eWrite != EWrite::Group || bind.nGroup != nGroup)
            continue;
        const stFIELD* pField = Field(bind.strField);
        if (pField == nullptr)
            continue;
        // The last matching member sets the timeout for all writes of the group.
        dwTimeoutMs = bind.dwTimeoutMs;
        if (bind.eKind == EBind::Text || bind.eKind == EBind::Ip || bind.eKind == EBind::Hex)
            StoreBytes(bind);
        else if (const std::optional<int32_t> nValue = ShownValue(bind))
            StoreBinding(bind, *nValue);
        const auto [dwStart, dwCount] = WriteSpanOf(*this, bind, *pField);
        vSpans.push_back({dwStart, dwStart + dwCount, OwnedBitsOf(*this, bind, dwStart, dwCount)});
    }
    // One write per contiguous run of registers; a run that leaves bits of its bytes to fields
    // outside the group is merged with the controller's bytes.
    std::stable_sort(vSpans.begin(), vSpans.end());
    int nWrites = 0;
    for (size_t i = 0; i < vSpans.size();)
    {
        const uint32_t dwStart = vSpans[i].dwStart;
        uint32_t dwEnd = vSpans[i].dwEnd;
        const size_t nFirst = i++;
        // Works only because the ranges are sorted by start. With exclusive ends, 100 to 102, 102
        // to 104 and 110 to 111 give two runs, 100 to 104 and 110 to 111: a start equal to the
        // current end still joins.
        while (i < vSpans.size() && vSpans[i].dwStart <= dwEnd)
            dwEnd = std::max(dwEnd, vSpans[i++].dwEnd);
        std::vector<uint8_t> vOwned(dwEnd - dwStart, 0);
        // Each mask is laid in at its offset within the run. Two flags of one byte, 0x01 and 0x04,
        // together own 0x05, so neither write undoes the other.
        for (size_t j = nFirst; j < i; ++j)
            for (size_t k = 0; k < vSpans[j].vOwned.size(); ++k)
                vOwned[vSpans[j].dwStart - dwStart + k] |= vSpans[j].vOwned[k];
        nWrites += m_pFunc->WriteOwned(dwStart, vOwned, dwTimeoutMs);
    }
    return nWrites;
}

// The storing half of ApplyGroup: nothing is sent, and the result counts the members that were
// stored.
int CPageBinder::StoreGroup(int nGroup)
{
    if (!IsConnected())
        return 0;
    int nStored = 0;
    for (const stBIND& bind : m_vBinds)
    {
        if (bind.eWrite != EWrite::Group || bind.nGroup != nGroup)
            continue;
        if (bind.eKind == EBind::Text || bind.eKind == EBind::Ip || bind.eKind == EBind::Hex)
            nStored += StoreBytes(bind);
        else if (const std::optional<int32_t> nValue = ShownValue(bind))
            nStored += StoreBinding(bind, *nValue);
    }
    return nStored;
}

// Refills the members from the record and so drops edits that were not stored. After StoreGroup
// the record already holds them, and nothing goes back. Rules are not run here.
void CPageBinder::RevertGroup(int nGroup)
{
    CFilling filling(*this);
    const bool bConnected = IsConnected();
    for (const stBIND& bind : m_vBinds)
        if (bind.eWrite == EWrite::Group && bind.nGroup == nGroup)
            FillOne(bind, bConnected);
}

// Widget signals arrive here. Writes, refills and rules need a connection and a loaded page, while
// ControlEvent goes out in any case, even for a change caused by a fill.
void CPageBinder::OnUserChange(int nId)
{
    const std::vector<const stBIND*> vBinds = BindsOf(nId);
    const bool bActive = IsConnected() && IsLoaded();
    bool bClicked = false;
    for (const stBIND* pBind : vBinds)
    {
        bClicked = bClicked || pBind->eKind == EBind::Radio || pBind->eKind == EBind::Check;
        if (!bActive)
            continue;
        switch (pBind->eWrite)
        {
        case EWrite::Now:
            WriteBinding(*pBind);
            break;
        case EWrite::Timer:
            // The timer belongs to the id and not to one binding; OnTimerDue goes through the id's
            // Timer bindings itself.
            RestartEditTimer(nId);
            break;
        case EWrite::Group:
        case EWrite::Never:
            break;
        }
    }
    if (bActive)
    {
        // Other controls of the same field (a slider and its spin) follow at once.
        CFilling filling(*this);
        // Followers are filled from the record, which only a Now binding has just updated. Other
        // radios are left out because their button group has already switched them, and group
        // members because a refill would drop their unapplied values.
        for (const stBIND* pBind : vBinds)
            for (const stBIND& other : m_vBinds)
                if (other.nId != nId && other.strField == pBind->strField &&
                    other.eKind != EBind::Radio && other.eWrite != EWrite::Group &&
                    pBind->eWrite == EWrite::Now)
                    FillOne(other, true);
        RunRules();
    }
    // Emitted after the writes and outside the guard, so a listener finds the other controls
    // already updated.
    emit ControlEvent(nId, int(bClicked ? EControlEvent::Clicked : EControlEvent::Changed));
}

// --- edit timers ---

void CPageBinder::RestartEditTimer(int nId, int nDelayMs)
{
    if (!IsConnected() || !IsLoaded())
        return;
    // operator[] adds a null entry for a new id, and the reference then puts the new timer into
    // the map. Timers are reused and belong to the binder as their parent.
    QTimer*& pTimer = m_mapTimers[nId];
    if (pTimer == nullptr)
    {
        pTimer = new QTimer(this);
        pTimer->setSingleShot(true);
        pTimer->setObjectName(QString::number(nId));
        connect(pTimer, &QTimer::timeout, this, [this, nId] { OnTimerDue(nId); });
    }
    pTimer->setInterval(nDelayMs);
    pTimer->start();
}

// Reached from the timeout, from Fill and from FireEditTimer. If the connection is gone by then,
// the edit is not written and no event goes out.
void CPageBinder::OnTimerDue(int nId)
{
    if (!IsConnected() || !IsLoaded())
        return;
    for (const stBIND* pBind : BindsOf(nId))
    {
        if (pBind->eWrite != EWrite::Timer)
            continue;
        const stFIELD* pField = Field(pBind->strField);
        if (pField == nullptr)
            continue;
        // Only a value that differs from the record is written.
        if (pBind->eKind == EBind::Text || pBind->eKind == EBind::Ip || pBind->eKind == EBind::Hex)
        {
            const auto vShown = ShownBytes(*pBind);
            std::vector<uint8_t> vStored;
            {
                // The block releases the lock before WriteBinding, whose StoreBytes takes it
                // again.
                auto lock = m_pFunc->LockInfo();
                if (const stKORDEXCONFIG* pConfig = m_pFunc->GetConfig())
                    vStored = FieldCatalog::LoadBytes(*pConfig, *pField);
            }
            if (vShown && *vShown != vStored)
                WriteBinding(*pBind);
        }
        else if (pBind->fnCommand)
            WriteBinding(*pBind);
        else if (pBind->eKind == EBind::Time)
        {
            // Hour and minute together: a change of the minute alone is a change too.
            const auto* pTime = qobject_cast<const QTimeEdit*>(Control(nId));
            // A stored value that is missing differs from any shown number, so it counts as a
            // change.
            if (pTime != nullptr && (std::optional<int32_t>(pTime->time().hour()) !=
                                         m_pFunc->ReadField(*pField) ||
                                     std::optional<int32_t>(pTime->time().minute()) !=
                                         Read(pBind->strField2)))
                WriteBinding(*pBind);
        }
        else if (ShownValue(*pBind) != m_pFunc->ReadField(*pField))
            WriteBinding(*pBind);
    }
    // Sent whether or not a value differed from the record.
    emit ControlEvent(nId, int(EControlEvent::TimerDue));
}

bool CPageBinder::IsEditTimerActive(int nId) const
{
    // value() with a null default adds no entry for an unknown id, as operator[] would.
    const QTimer* pTimer = m_mapTimers.value(nId, nullptr);
    return pTimer != nullptr && pTimer->isActive();
}

// -1 means no timer was made for the id; a stopped timer still gives its last interval.
int CPageBinder::EditTimerInterval(int nId) const
{
    const QTimer* pTimer = m_mapTimers.value(nId, nullptr);
    return pTimer != nullptr ? pTimer->interval() : -1;
}

// Handles a waiting edit now instead of at its timeout. True says that a timer was running, not
// that something was written.
bool CPageBinder::FireEditTimer(int nId)
{
    QTimer* pTimer = m_mapTimers.value(nId, nullptr);
    if (pTimer == nullptr || !pTimer->isActive())
        return false;
    pTimer->stop();
    OnTimerDue(nId);
    return true;
}

// Waiting edits are dropped, not written: the timers stay in the map for reuse, but a later Fill
// passes over inactive ones.
void CPageBinder::StopTimers()
{
    for (QTimer* pTimer : std::as_const(m_mapTimers))
        pTimer->stop();
}
