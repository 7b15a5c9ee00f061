#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <QColor>
#include <QHash>
#include <QWidget>

class CKordexFunc;
class CNumSpinCtrl;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

// A bit field of the controller's configuration registers. A field lives in one register byte
// or in a 16-bit little-endian word; writing it sends that byte or both bytes of the word.
struct stREGFIELD
{
    uint16_t wAddress; // register address of the field's (first) byte
    uint8_t byBytes;   // 1, or 2 for a little-endian word
    uint8_t byShift;   // lowest bit of the field
    uint8_t byBits;    // width of the field

    uint32_t Mask() const { return (1u << byBits) - 1u; }
    bool operator==(const stREGFIELD&) const = default;
};

// A radio button that stands for one value of a field: checked when the field holds the value,
// and a click stores the value and writes the field.
struct stRADIOBIND
{
    int nId;
    stREGFIELD field;
    int nValue;
};

// A check box bound to a one-bit field.
struct stCHECKBIND
{
    int nId;
    stREGFIELD field;
};

// A read-only edit with arrows bound to a numeric field. The edit carries nEditId (and gives its
// number to the write timer), the arrows nSpinId. Changes are written 500 ms after the last one,
// with the reply timeout dwTimeoutMs, only when the position differs from the field.
struct stSPINBIND
{
    int nEditId;
    int nSpinId;
    stREGFIELD field;
    int nMin;
    int nMax;
    uint32_t dwTimeoutMs;
};

// A drop-down list whose entry index is the field's value; a choice is written at once.
struct stLISTBIND
{
    int nId;
    stREGFIELD field;
};

// One keyed text of a page: the control, its language key and the dialog's built-in text,
// which shows until a language is applied. For a list the text holds its entries separated by
// "|"; the pieces replace the entries in order.
struct stTEXTITEM
{
    int nId;
    const char* pszKey;
    const char* pszBuiltIn;
};

// Colours of the page labels.
enum class ELabelStyle
{
    Plain,
    Header,       // bold interface font, RGB(0,49,150)
    Section,      // RGB(37,87,255)
    SectionLight, // RGB(72,115,255)
    Warning,      // RGB(255,0,170)
};

// What happened to a control.
enum class EControlEvent
{
    Clicked,
    Changed,  // an edit's value or a list's selection changed
    TimerDue, // the control's one-shot edit timer fired
};

// The base of every settings page in the main form's tab control. A page shows the active
// record and writes each change back at once; it never keeps a copy of the settings. Its
// controls carry their numeric ids as object names, and their texts come from the page's
// text table. Choices and numbers bound to register fields by the tables below need no code of
// their own in the page.
class CTabPage : public QWidget
{
    Q_OBJECT

public:
    // Write timers of numeric edits fire this long after the last change.
    static constexpr int s_nEditDelayMs = 500;

    CTabPage(CKordexFunc* pFunc, int nDialogId, const char* pszTitleKey,
             QWidget* pParent = nullptr);
    ~CTabPage() override;

    // Builds the controls: layout, fonts, spin ranges and list contents. The form calls it once,
    // right after creating the page.
    virtual void Initialise() = 0;
    // Takes the control texts from the language file, the empty ones included; the tab title
    // (TitleKey) is set by the form.
    virtual void ApplyTexts();
    // Fills the controls from the record with the loaded flag cleared, so that filling never
    // writes; without a ready controller every choice is cleared and every number is 0.
    virtual void Refresh();

    CKordexFunc* Func() const { return m_pFunc; }
    int DialogId() const { return m_nDialogId; }
    const char* TitleKey() const { return m_pszTitleKey; }
    QString Title() const;
    // Set after the first refresh; clear while a refresh fills the controls.
    bool IsLoaded() const { return m_bLoaded && m_nFilling == 0; }
    // A controller is ready and its record is the active one.
    bool IsConnected() const;

    // The control with a numeric id (its object name), or nullptr.
    QWidget* Control(int nId) const { return m_mapControls.value(nId, nullptr); }
    template <typename T> T* ControlAs(int nId) const { return qobject_cast<T*>(Control(nId)); }
    // Enables or disables every control that has an id (the form's ready rule).
    void SetControlsEnabled(bool bEnabled);

    // --- edit timers (tests drive them without waiting) ---
    bool IsEditTimerActive(int nId) const;
    int EditTimerInterval(int nId) const;
    // Runs a pending edit timer now, as if it had fired. Returns false when none was pending.
    bool FireEditTimer(int nId);

protected:
    // Handles a control's notification. For bound controls the base has already stored and
    // written the field; the page adds what else the control does (enable rules, commands).
    virtual void OnControl(int nId, EControlEvent eEvent);

    // --- building ---
    // The page's keyed texts; the builders take each control's built-in text from here.
    void SetTextTable(std::span<const stTEXTITEM> texts);
    // Gives a control its id and places it under the page's control lookup.
    template <typename T> T* Register(int nId, T* pWidget)
    {
        RegisterWidget(nId, pWidget);
        return pWidget;
    }
    QLabel* AddLabel(int nId, ELabelStyle eStyle = ELabelStyle::Plain);
    QPushButton* AddButton(int nId);
    QCheckBox* AddCheck(int nId);
    QRadioButton* AddRadio(const stRADIOBIND& bind);
    QCheckBox* AddCheck(const stCHECKBIND& bind);
    QSpinBox* AddSpin(const stSPINBIND& bind);
    // A list with its built-in entries (the "|"-separated built-in text of its id).
    QComboBox* AddList(int nId);
    QComboBox* AddList(const stLISTBIND& bind);
    // A real-valued spin box; the page sets its range and handles its TimerDue (the edit's
    // timer restarts on every change of the text).
    CNumSpinCtrl* AddNumSpin(int nEditId, int nSpinId);
    static void SetLabelStyle(QLabel* pLabel, ELabelStyle eStyle);
    static QColor LabelColour(ELabelStyle eStyle);
    QString BuiltInText(int nId) const;

    // --- the record ---
    // The field's value, or -1 without an active record.
    int ReadField(const stREGFIELD& field) const;
    // Replaces the field's bits, keeping the others, and writes its byte or word (1 on success).
    int UpdateField(const stREGFIELD& field, uint32_t dwValue, uint32_t dwTimeoutMs = 1000);

    // --- edit timers ---
    // Restarts the one-shot timer of an edit (only while connected and loaded).
    void RestartEditTimer(int nId);

    // Clears the loaded flag for as long as it lives (nesting allowed); the flag is set again
    // when the outermost one ends.
    class CFilling
    {
    public:
        explicit CFilling(CTabPage* pPage);
        ~CFilling();
        CFilling(const CFilling&) = delete;
        CFilling& operator=(const CFilling&) = delete;

    private:
        CTabPage* m_pPage;
    };

    // A page whose controls are not built yet: its header label (0 for none) and its title.
    void BuildPlaceholder(int nHeaderId);

    // Fills every bound control from the record (or clears it when not connected).
    void FillBindings();

private:
    void RegisterWidget(int nId, QWidget* pWidget);
    void OnBoundClick(int nId, EControlEvent eEvent = EControlEvent::Clicked);
    void OnTimerDue(int nId);
    void WriteSpin(const stSPINBIND& bind);
    QButtonGroup* GroupOf(const stREGFIELD& field);

    CKordexFunc* m_pFunc;
    int m_nDialogId;
    const char* m_pszTitleKey;
    bool m_bLoaded = false;
    int m_nFilling = 0;
    std::span<const stTEXTITEM> m_texts;
    QHash<int, QWidget*> m_mapControls;
    std::vector<stRADIOBIND> m_vRadios;
    std::vector<stCHECKBIND> m_vChecks;
    std::vector<stSPINBIND> m_vSpins;
    std::vector<stLISTBIND> m_vLists;
    std::vector<std::pair<stREGFIELD, QButtonGroup*>> m_vGroups;
    QHash<int, QTimer*> m_mapTimers;
    QLabel* m_pTitleLabel = nullptr;
};
