#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "protocol/catalog/FieldCatalog.h"
#include "utility/pages/PageBinder.h"

class CKordexFunc;
class CIntSpinBox;
class CNumSpinCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTimeEdit;

// One text of a page: the control and its language key. For a list the text holds its entries
// separated by "|"; the pieces replace the entries in order, and an entry the text lacks is
// empty. A control no key texts (a number, a unit, a port name) has its own fixed text instead.
struct stTEXTITEM
{
    int nId;
    const char* pszKey;
    // Labels that share one key take its "|"-separated piece of this index (a missing piece is
    // empty); -1 takes the whole text.
    int nPiece = -1;
    // The text is the control's tooltip, not its own text: what a control without a label of
    // its own is (a list under a heading shared with others). Screen readers hear it in the
    // control's name.
    bool bTip = false;
    // The text of a control without a key; no language replaces it.
    const char* pszFixed = nullptr;
};

// A row for a control that keeps one text whatever the language.
constexpr stTEXTITEM Fixed(int nId, const char* pszText, bool bTip = false)
{
    return {nId, nullptr, -1, bTip, pszText};
}

// Colours of the page labels.
enum class ELabelStyle
{
    Plain,
    Header,       // bold interface font, RGB(0,49,150)
    Section,      // RGB(37,87,255)
    SectionLight, // RGB(72,115,255)
    Warning,      // RGB(255,0,170)
    Note,         // RGB(150,49,0)
};

// A widget whose controls are tables: keyed texts, bindings to catalogue fields, rules. The
// settings pages and their sub-dialogs derive from it; its binder fills, writes, times and
// applies, so a derived class keeps only layout and the few behaviours of its own.
class CBoundWidget : public QWidget
{
    Q_OBJECT

public:
    CBoundWidget(CKordexFunc* pFunc, QWidget* pParent = nullptr);
    ~CBoundWidget() override;

    CKordexFunc* Func() const { return m_pBinder->Func(); }
    CPageBinder& Binder() const { return *m_pBinder; }
    // A controller is ready and its record is the active one.
    bool IsConnected() const { return m_pBinder->IsConnected(); }
    // Set after the first fill; clear while a fill runs.
    bool IsLoaded() const { return m_pBinder->IsLoaded(); }

    // Takes the control texts from the language file (the empty ones included), or from the
    // built-in language while none is chosen.
    virtual void ApplyTexts();
    // Fills the controls from the record with the loaded flag cleared, so that filling never
    // writes; without a ready controller every choice is cleared and every number is 0.
    virtual void Refresh();

    // The control with a numeric id (its object name), or nullptr.
    QWidget* Control(int nId) const { return m_pBinder->Control(nId); }
    template <typename T> T* ControlAs(int nId) const { return qobject_cast<T*>(Control(nId)); }
    // Enables or disables every control that has an id (the form's ready rule).
    void SetControlsEnabled(bool bEnabled);
    // The keyed texts, for the check over all pages.
    std::span<const stTEXTITEM> TextTable() const { return m_texts; }

    // --- edit timers (tests drive them without waiting) ---
    bool IsEditTimerActive(int nId) const { return m_pBinder->IsEditTimerActive(nId); }
    int EditTimerInterval(int nId) const { return m_pBinder->EditTimerInterval(nId); }
    // Runs a pending edit timer now, as if it had fired. Returns false when none was pending.
    bool FireEditTimer(int nId) { return m_pBinder->FireEditTimer(nId); }

    static QColor LabelColour(ELabelStyle eStyle);
    static void SetLabelStyle(QLabel* pLabel, ELabelStyle eStyle);

protected:
    // Handles a control's notification. For bound controls the binder has already stored and
    // written the field; the page adds what else the control does (commands, questions).
    virtual void OnControl(int nId, EControlEvent eEvent);
    // Names the controls for assistive tools from the texts shown now; ApplyTexts does it, and
    // an override that sets more texts after it calls it again.
    void UpdateNames();
    bool event(QEvent* pEvent) override;

    // --- building ---
    void SetTextTable(std::span<const stTEXTITEM> texts) { m_texts = texts; }
    // What a control shows until a language is applied: its key's text in the built-in
    // language, or its fixed text.
    QString BuiltInText(int nId) const;
    // Gives a control its id and places it under the lookup.
    template <typename T> T* Register(int nId, T* pWidget)
    {
        m_pBinder->RegisterControl(nId, pWidget);
        return pWidget;
    }
    QLabel* AddLabel(int nId, ELabelStyle eStyle = ELabelStyle::Plain);
    QPushButton* AddButton(int nId);
    // A button that writes the Apply group nGroup (its own id unless given).
    QPushButton* AddApplyButton(int nId, int nGroup = 0);
    // A button that sets the group's controls back from the record.
    QPushButton* AddCancelButton(int nId, int nGroup);
    QCheckBox* AddCheck(int nId);
    // A list with its built-in entries (the "|"-separated built-in text of its id).
    QComboBox* AddList(int nId);
    CNumSpinCtrl* AddNumSpin(int nEditId, int nSpinId);

    // Bound controls: created by their kind, texted and bound in one step.
    QRadioButton* AddRadio(const stBIND& bind);
    QCheckBox* AddCheck(const stBIND& bind);
    QComboBox* AddList(const stBIND& bind);
    QSpinBox* AddSpin(const stBIND& bind);
    CNumSpinCtrl* AddRealSpin(const stBIND& bind, double dStep);
    QSlider* AddSlider(const stBIND& bind, Qt::Orientation eOrientation = Qt::Vertical);
    QLineEdit* AddEdit(const stBIND& bind);
    QTimeEdit* AddTime(const stBIND& bind);
    // Any bound control of a table row, by its kind (the step of a real spin and a slider's
    // orientation where the kind has them).
    QWidget* Add(const stBIND& bind, double dStep = 1.0,
                 Qt::Orientation eOrientation = Qt::Vertical);
    void AddRules(std::span<const stRULE> rules);

    // --- the record through the catalogue ---
    std::optional<int32_t> ReadField(const std::string& strField) const
    {
        return m_pBinder->Read(strField);
    }
    // Stores a number and writes the field's bytes (1 = queued); only while connected.
    int WriteField(const std::string& strField, int32_t nValue, uint32_t dwTimeoutMs = 1000);

    using CFilling = CPageBinder::CFilling;

private:
    CPageBinder* m_pBinder;
    std::span<const stTEXTITEM> m_texts;
};
