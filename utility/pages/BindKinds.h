#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "protocol/catalog/FieldCatalog.h"
#include "utility/pages/PageBinder.h"

class CKordexFunc;
class QWidget;

// One binding with its catalogue rows resolved for the binder's row: what an adapter works on.
// It lives no longer than the call it is made for.
struct stBOUND
{
    const stBIND& bind;
    CKordexFunc* pFunc;                         // nullptr for a page without a controller
    const stFIELD* pField;                      // the value's row, nullptr when unknown
    const stFIELD* pField2;                     // the second row (time of day: the minute)
    const std::vector<const stFIELD*>& vExtras; // the companions' rows, in bind.vExtra order
    FieldCatalog::stSPAN span;                  // the registers of bind.strSpan (none: count 0)
    const CPageBinder* pBinder = nullptr;       // the binder the control is bound in

    // The range on the page: the binding's own, else the field's.
    int32_t Low() const;
    int32_t High() const;
    int32_t Clamp(int32_t nValue) const;
    // The record's value of the field (0 for a field of bytes); nothing without a record.
    std::optional<int32_t> Read() const;
    // The number a fill shows: the record's value of a numeric field while connected.
    std::optional<int32_t> FillValue(bool bConnected) const;
    // The controller chooses the value itself now: the binding's automatic choice is checked.
    bool Automatic() const;
};

// What a kind needs to make its control: the widget it sits on, the built-in text of its id
// (a list: its "|"-separated entries), the catalogue row of its field, and the few looks a
// page chooses.
struct stCREATE
{
    QWidget* pParent = nullptr;
    QString strText;
    const stFIELD* pField = nullptr;
    double dStep = 1.0;                          // real spins: one arrow step, in the unit
    Qt::Orientation eOrientation = Qt::Vertical; // sliders
};

// What one kind of control does with its binding. A kind is one class here and one entry in
// the table of BindKind(); the binder walks every binding through these calls alone.
class CBindKind
{
public:
    virtual ~CBindKind() = default;

    // Makes the control of a binding on the page and binds it; a new kind of control is one
    // adapter class and nothing else.
    virtual QWidget* Create(CPageBinder& binder, const stBIND& bind,
                            const stCREATE& create) const = 0;

    // Gives the control its ids, prepares it (range, entry codes, exclusive group) and connects
    // the user's change to fnChanged, which runs in the binder's context.
    virtual void Attach(CPageBinder& binder, const stBOUND& b, QWidget* pWidget,
                        std::function<void()> fnChanged) const = 0;
    // The control that holds the value (spins: the box rather than its edit).
    virtual int ValueId(const stBIND& bind) const { return bind.nId; }
    // Shows the record's value; without a connection the control is cleared.
    virtual void Fill(const stBOUND& b, QWidget* pWidget, bool bConnected) const = 0;
    // Takes what was typed into the control as its value before the edit is left (a typed
    // spin's text); bFinal when the page goes away. The change goes the usual way. False when
    // a typed text is left untaken (a number past a limit before the end).
    virtual bool Commit(const stBOUND& b, QWidget* pWidget, bool bFinal) const
    {
        (void)b;
        (void)pWidget;
        (void)bFinal;
        return true;
    }
    // The value the control shows in field units; nothing when it shows none.
    virtual std::optional<int32_t> Shown(const stBOUND& b, const QWidget* pWidget) const = 0;
    // Stores what the control shows into the record without writing it: the value and its
    // companions. False when nothing was stored (a kind may mark the control with the reason).
    virtual bool Store(const stBOUND& b, QWidget* pWidget) const;
    // Marks a control whose value cannot be stored, with the reason, and says so; clears the
    // mark of one that can.
    virtual bool Refuses(const stBOUND& b, QWidget* pWidget) const
    {
        (void)b;
        (void)pWidget;
        return false;
    }
    // The registers a write of the binding covers: its field, its companions and its span.
    virtual FieldCatalog::stSPAN Covers(const stBOUND& b) const;
    // The control shows something the record does not hold, so an edit timer's write is due.
    virtual bool Differs(const stBOUND& b, const QWidget* pWidget) const;
    // The binding's command, if it has one, carries the value instead of a register write.
    virtual bool TakesCommand() const { return true; }
    // The user's change is a click (buttons) rather than a change of value.
    virtual bool IsClick() const { return false; }
    // Shows at once what another control of the same field just wrote.
    virtual bool Follows() const { return true; }
    // A user's change is written only when it differs from the record (Differs).
    virtual bool WritesChangesOnly() const { return false; }
    // A write sends every byte it covers as the record holds them (else only the bits of its
    // fields, the rest merged with the controller's).
    virtual bool OwnsSpan() const { return false; }
};

// The adapter of a kind.
const CBindKind& BindKind(EBind eKind);
