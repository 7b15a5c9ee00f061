#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "protocol/catalog/FieldCatalog.h"
#include "utility/base/RefusedText.h"

class CKordexFunc;
class QTimer;
struct stBOUND;
struct stFIELD;

// The kinds of bound control; each has one adapter (BindKinds.cpp).
enum class EBind
{
    Radio,    // checked when the field holds nValue; a click stores nValue
    Check,    // checked when the field holds nValue (1 unless given); unchecked stores 0
    List,     // drop-down list keyed by value code (the item data)
    Spin,     // integer spin box; typed or stepped
    RealSpin, // CNumSpinCtrl showing the field in its unit (scale and decimals of the field)
    Slider,   // vertical or horizontal slider
    Text,     // line edit of UTF-8 text limited to the field's bytes
    Ip,       // dotted IPv4 address; 0.0.0.0 shows empty, an empty edit stores it
    Hex,      // line edit of hexadecimal bytes
    Digits,   // password of digits: one character code a byte, at most the field's bytes
    Time,     // time of day: hour field (strField) and minute field (strField2)
    Command,  // a button whose click sends its command with nValue; checked while the live
              // value (fnLive) equals nValue. No field: it edits nothing in the record.
    CmdText,  // line edit of command text over the bytes of its registers (stCMDTEXT)
};

// When a bound control's change reaches the controller.
enum class EWrite
{
    Now,   // at once (choices; spins that write on every step)
    Timer, // after the edit timer, only when the value differs from the record
    Group, // with the Apply button nGroup
    Never, // shown only
};

// A companion field stored next to a bound value before the write: every byte of it set to a
// fixed byte, the field set to the value itself, or (a flag beside a flag) to the other of the
// two values 0 and 1.
struct stEXTRA
{
    std::string strField;
    int nByte; // 0..255, s_nSameValue or s_nOtherFlag
    static constexpr int s_nSameValue = -1;
    static constexpr int s_nOtherFlag = -2;
};

// How a command text binding shows and stores its registers (its field joined with its span):
// the bytes the text stands for within them, and the registers rebuilt around the text's bytes.
// A refused text is marked in its box with the reason; fnImage then gets nullptr and may keep
// the stored bytes (a row whose other parts changed) or give nothing, which stores nothing.
class CPageBinder;
struct stCMDTEXT
{
    size_t nLimit = 0;      // bytes a text may hold
    bool bChecksum = false; // the text may hold the checksum token CS
    int nCharId = 0;        // a check box: checked shows bytes as characters where they read
    std::function<std::vector<uint8_t>(std::span<const uint8_t> registers)> fnBytes;
    std::function<std::vector<uint8_t>(const CPageBinder& binder,
                                       std::span<const uint8_t> registers,
                                       const std::vector<uint8_t>* pBytes)>
        fnImage;
};

// One bound control: what it shows, where its value lives and when it is written. Field names
// may hold "{row}", replaced by the binder's row (1-based) each time the field is resolved, so
// a sub-dialog rebinds to another channel without keeping anything of the old one.
struct stBIND
{
    EBind eKind = EBind::Check;
    int nId = 0;  // the control (for spins: the edit)
    int nId2 = 0; // spins: the arrows
    std::string strField;
    std::string strField2;
    int32_t nValue = 1;             // radio value; check box value when checked
    int32_t nMin = INT32_MIN;       // range on the page when it differs from the field's
    int32_t nMax = INT32_MAX;
    EWrite eWrite = EWrite::Now;
    int nGroup = 0;                 // Apply button of a group write
    uint32_t dwTimeoutMs = 1000;    // reply timeout of the write; 0 = fire and forget
    bool bTyped = false;            // spins: the edit takes typed numbers
    bool bKeepNul = false;          // texts: the last byte of the field stays a closing NUL
    std::vector<int32_t> vCodes;    // lists: codes in entry order (default: the field's values)
    std::vector<stEXTRA> vExtra;
    std::string strSpan;            // write the fields of this pattern with the field's bytes
    // In place of the register write: the command that carries the value (1 = sent).
    std::function<int(CKordexFunc&, int32_t)> fnCommand;
    // Addresses the controller may be given (DHCP; Ip bindings): while the control nAutoId is
    // checked the control shows, read only, the bytes the controller reports it uses, and
    // stores nothing.
    int nAutoId = 0;
    std::function<std::optional<std::vector<uint8_t>>(const CKordexFunc&)> fnInUse;
    // Command buttons: what the controller reports now (nothing: no button of it checked).
    std::function<std::optional<int32_t>(const CKordexFunc&)> fnLive;
    bool bShowOnly = false; // command buttons: a click never checks it, only the live value
    std::shared_ptr<const stCMDTEXT> pCmdText; // command texts: the codec of the registers
    // Edits of an address (Ip: optional unless given; texts: none unless given): what the box
    // takes, checked before anything of it is stored.
    RefusedText::EAddress eAddress = RefusedText::EAddress::None;
    // A change of this control is written by the binding of control nThrough (a part of a row
    // that another binding writes whole).
    int nThrough = 0;

    stBIND& Timer(uint32_t dwReplyTimeoutMs = 300);
    stBIND& Group(int nApplyId);
    stBIND& Never();
    stBIND& Timeout(uint32_t dwReplyTimeoutMs);
    stBIND& Typed();
    // Texts: at most the field's bytes less one, kept for the closing NUL; the edit refuses a
    // longer text as it is typed instead of cutting it when it is stored.
    stBIND& KeepNul();
    stBIND& Range(int32_t nLow, int32_t nHigh);
    stBIND& Codes(std::vector<int32_t> vCodeList);
    stBIND& Extra(std::vector<stEXTRA> vBytes);
    // The write covers every field the pattern matches, from the first byte to the last.
    stBIND& Span(std::string strPattern);
    stBIND& Command(std::function<int(CKordexFunc&, int32_t)> fn);
    stBIND& InUseWhen(int nAutoCheckId,
                      std::function<std::optional<std::vector<uint8_t>>(const CKordexFunc&)> fn);
    stBIND& Live(std::function<std::optional<int32_t>(const CKordexFunc&)> fn);
    stBIND& ShowOnly();
    stBIND& Through(int nWriterId);
    stBIND& Address(RefusedText::EAddress eRule);
};

// Builders for the page tables.
stBIND Radio(int nId, std::string strField, int32_t nValue);
// Radios standing for the values 0, 1, 2 ... in order.
std::vector<stBIND> Radios(std::initializer_list<int> ids, const std::string& strField);
stBIND Check(int nId, std::string strField, int32_t nOnValue = 1);
stBIND List(int nId, std::string strField);
stBIND Spin(int nEditId, int nSpinId, std::string strField);
stBIND RealSpin(int nEditId, int nSpinId, std::string strField);
stBIND Slider(int nId, std::string strField);
stBIND Text(int nId, std::string strField);
stBIND Ip(int nId, std::string strField);
stBIND Hex(int nId, std::string strField);
// A password of digits; give it a group (stored by an OK button) or Never (shown only).
stBIND Digits(int nId, std::string strField);
stBIND TimeOfDay(int nId, std::string strHourField, std::string strMinuteField);
// A button standing for nValue of a live state; give it .Command() and .Live().
stBIND CommandButton(int nId, int32_t nValue);
// Command text over the registers of strField (and of a .Span(), joined to them). It is
// written when its box is left with a text whose registers differ from the record's.
stBIND CmdText(int nId, std::string strField, stCMDTEXT codec);

// Enable and visibility rules as data: the controls follow a condition after every fill and
// every change the user makes.
struct stRULE
{
    bool bVisibility = false;
    std::vector<int> vIds;
    std::function<bool(const class CPageBinder&)> fnWhen;
};
// Enabled while the field's value satisfies the condition.
stRULE EnableWhen(std::string strField, std::function<bool(int32_t)> fnCondition,
                  std::vector<int> vIds);
// Enabled while a check box (or radio) is checked; the other while it is not.
stRULE EnableWhenChecked(int nCheckId, std::vector<int> vIds);
stRULE EnableUnlessChecked(int nCheckId, std::vector<int> vIds);
// Shown while the condition on the controller holds (firmware version, board type ...).
stRULE ShowWhen(std::function<bool(const CKordexFunc&)> fnCondition, std::vector<int> vIds);

// Walks a page's (or a sub-dialog's) bindings: fills the controls from the active record,
// writes a user's change by its rule, runs the edit timers and the Apply groups, and keeps the
// rules. What a control does with its value is its kind's adapter (BindKinds.h). It holds no
// pointer into the record: every access goes through the protocol object by catalogue rows,
// resolved once (for each row where a name holds "{row}"), so a new link or another row is
// picked up at once.
class CPageBinder : public QObject
{
    Q_OBJECT

public:
    // Write timers of numeric edits fire this long after the last change.
    static constexpr int s_nEditDelayMs = 500;

    CPageBinder(CKordexFunc* pFunc, QWidget* pHost);
    ~CPageBinder() override;

    CKordexFunc* Func() const { return m_pFunc; }
    // The row that "{row}" stands for (1-based); a sub-dialog moves it to another channel.
    void SetRow(int nRow) { m_nRow = nRow; }
    int Row() const { return m_nRow; }

    // --- controls ---
    // Gives a control its id (object name) and places it under the lookup.
    void RegisterControl(int nId, QWidget* pWidget);
    QWidget* Control(int nId) const { return m_mapControls.value(nId, nullptr); }
    const QHash<int, QWidget*>& Controls() const { return m_mapControls; }
    // Binds a control made for the binding (its kind makes one, BindKinds.h): a QRadioButton,
    // QCheckBox, QComboBox, QSpinBox (its edit gets nId, the box nId2), a real-valued spin with
    // a "value" property and a line edit inside (same ids), QAbstractSlider, QLineEdit or
    // QTimeEdit.
    // List entries get their codes as item data here.
    void Bind(const stBIND& bind, QWidget* pWidget);
    void AddRule(stRULE rule);
    const std::vector<stBIND>& Bindings() const { return m_vBinds; }
    const std::vector<stRULE>& Rules() const { return m_vRules; }

    // --- state ---
    bool IsConnected() const;
    // Set after the first fill; clear while a fill runs.
    bool IsLoaded() const { return m_bLoaded && m_nFilling == 0; }
    // Fills every bound control from the record (clears them without a ready controller), then
    // runs the rules.
    void Fill();
    void RunRules();
    // Shows anew the controls whose automatic choice (stBIND::nAutoId) is nId or a radio of
    // nId's field: a click on the choice switches them between the stored value and the
    // controller's. The user's clicks do it themselves; a page that sets a choice calls it.
    void FillFollowing(int nId);
    // Clears the loaded flag for as long as it lives (nesting allowed).
    class CFilling
    {
    public:
        explicit CFilling(CPageBinder& binder);
        ~CFilling();
        CFilling(const CFilling&) = delete;
        CFilling& operator=(const CFilling&) = delete;

    private:
        CPageBinder& m_binder;
    };

    // --- the record through the catalogue ---
    // The catalogue field of a name with "{row}" resolved, or nullptr.
    const stFIELD* Field(const std::string& strName) const;
    // The registers of every field a pattern matches, "{row}" resolved.
    FieldCatalog::stSPAN SpanOf(const std::string& strPattern) const;
    std::optional<int32_t> Read(const std::string& strField) const;
    // The value the control of a binding shows, in field units; nothing when it shows none
    // (an unselected list, unparsable text).
    std::optional<int32_t> ShownValue(const stBIND& bind) const;

    // --- writes ---
    // Stores and writes a binding's value by its rule's form (extras, span, command), changed
    // or not.
    int WriteBinding(const stBIND& bind);
    // The same for a user's change: nothing while the control refuses its value (it says why),
    // and for a kind that writes only changes, nothing while it shows what the record holds.
    int WriteChanged(const stBIND& bind);
    // The binding of a control (its first), or nullptr.
    const stBIND* BindingOf(int nId) const;
    // Stores every binding of an Apply group and writes each contiguous run of registers once.
    // Returns the number of writes sent.
    int ApplyGroup(int nGroup);
    // Stores every binding of an Apply group into the record without writing (a page that
    // writes the group's registers in one piece of its own). Returns the bindings stored, or
    // -1 (nothing stored) when a box of the group refuses its text.
    int StoreGroup(int nGroup);
    // Marks every box of an Apply group that refuses its text (an address that is none, a
    // byte that is no byte) and says why; the first of them takes the focus. True when any
    // refuses: the group must write nothing.
    bool RefusesGroup(int nGroup);
    // True when a bound field lies in the registers (a page shows them anew after a merged
    // write read them from the controller).
    bool Covers(uint32_t dwAddress, int nCount) const;
    // Sets back the controls of an Apply group from the record (a Cancel button).
    void RevertGroup(int nGroup);

    // --- edit timers (tests drive them without waiting) ---
    void RestartEditTimer(int nId, int nDelayMs = s_nEditDelayMs);
    bool IsEditTimerActive(int nId) const;
    int EditTimerInterval(int nId) const;
    bool FireEditTimer(int nId);
    void StopTimers();
    // Runs every pending edit timer now and takes what is typed but not yet taken, as leaving
    // the edits would (the form before it closes a link, a fill before it replaces the text).
    void FlushEditTimers();

signals:
    // A control changed (user or program, not a fill); bound writes have been done already.
    void ControlEvent(int nId, int eEvent);

private:
    // A binding's catalogue rows, resolved once, or once per row when its names hold "{row}".
    struct stSLOT;
    // The name with "{row}" replaced by the binder's row.
    std::string Resolved(const std::string& strName) const;
    void OnUserChange(int nId);
    // bFinal: the edits go away, so a typed number past a limit is taken clamped.
    void OnTimerDue(int nId, bool bFinal = false);
    void FillOne(size_t nIndex, bool bConnected);
    std::vector<size_t> BindsOf(int nId) const;
    // The binding's rows for the binder's row; a binding that is not one of this binder's is
    // resolved into the scratch slot.
    const stSLOT& SlotOf(const stBIND& bind, stSLOT& scratch) const;
    stBOUND Bound(const stBIND& bind, const stSLOT& slot) const;

    CKordexFunc* m_pFunc;
    QWidget* m_pHost;
    int m_nRow = 1;
    bool m_bLoaded = false;
    int m_nFilling = 0;
    QHash<int, QWidget*> m_mapControls;
    std::vector<stBIND> m_vBinds;
    mutable std::vector<stSLOT> m_vSlots; // one for each binding, in the same order
    std::vector<stRULE> m_vRules;
    QHash<int, QTimer*> m_mapTimers;
    QSet<int> m_setUntaken; // edits whose typed text their timer could not take yet
};

// What happened to a control; the binder's ControlEvent carries it as an int.
enum class EControlEvent
{
    Clicked,
    Changed,  // an edit's value or a list's selection changed
    TimerDue, // the control's one-shot edit timer fired
};
