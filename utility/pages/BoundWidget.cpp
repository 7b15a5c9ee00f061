/*
 * Backs a widget whose controls are described by tables. A text table gives each control its
 * built-in text when it is made and its text in the chosen language when ApplyTexts runs, while a
 * binder does the lookup by id, the filling, writing and timing. Bound controls are made by the
 * adapter of their kind; unbound ones are made here and registered under their id. Events of both
 * sorts end in the virtual OnControl, bound ones through the binder's signal. The text table must
 * be set before controls are added, because the Add methods take their first text from it.
 */
#include "utility/pages/BoundWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>

#include "protocol/KordexFunc.h"
#include "utility/base/AccessKit.h"
#include "utility/pages/BindKinds.h"
#include "utility/base/LangText.h"
#include "utility/base/RefusedText.h"
#include "utility/base/UiFonts.h"
#include "utility/controls/ListBox.h"
#include "utility/controls/NumSpinCtrl.h"

namespace
{
void SetControlText(QWidget* pWidget, const QString& strText)
{
    // The button cast also covers check boxes and radio buttons, which derive from
    // QAbstractButton. A widget of none of these types, or nullptr for an id without a control,
    // falls through all the casts and nothing happens.
    if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
        pButton->setText(strText);
    else if (auto* pLabel = qobject_cast<QLabel*>(pWidget))
        pLabel->setText(strText);
    else if (auto* pGroup = qobject_cast<QGroupBox*>(pWidget))
        pGroup->setTitle(strText);
    else if (auto* pEdit = qobject_cast<QLineEdit*>(pWidget))
        pEdit->setText(strText);
    else if (auto* pList = qobject_cast<QComboBox*>(pWidget))
    {
        // Splitting an empty string would give one empty entry, hence the separate case. Only
        // existing items are renamed, so the count and the current index stay: three items with
        // the text "A|B" become "A", "B" and an empty one, and a fourth piece would be dropped.
        const QStringList lstEntries = strText.isEmpty() ? QStringList() : strText.split(u'|');
        for (int i = 0; i < pList->count(); ++i)
            pList->setItemText(i, i < lstEntries.size() ? lstEntries[i] : QString());
    }
}

// The piece of a shared key's text, or the whole text.
QString PieceOf(const QString& strText, int nPiece)
{
    // The whole text keeps its bars, which a list needs because SetControlText splits it into
    // entries.
    if (nPiece < 0)
        return strText;
    const QStringList lstPieces = strText.split(u'|');
    // With "A|B", piece 1 gives "B" and piece 2 gives an empty string.
    return nPiece < lstPieces.size() && !strText.isEmpty() ? lstPieces[nPiece] : QString();
}
} // namespace

CBoundWidget::CBoundWidget(CKordexFunc* pFunc, QWidget* pParent)
    : QWidget(pParent), m_pBinder(new CPageBinder(pFunc, this))
{
    setFont(UiFonts::Normal());
    setProperty(AccessKit::s_pszScope, true);
    // The signal carries the event as a plain int, so it is cast back here. OnControl is virtual
    // and looked up when the signal arrives, so a derived page's override gets it although the
    // connection is made in the base constructor.
    connect(m_pBinder, &CPageBinder::ControlEvent, this,
            [this](int nId, int eEvent) { OnControl(nId, static_cast<EControlEvent>(eEvent)); });
}

CBoundWidget::~CBoundWidget() = default;

void CBoundWidget::ApplyTexts()
{
    for (const stTEXTITEM& item : m_texts)
    {
        // A fixed text is already on the control from its creation and no language changes it. A
        // fixed tooltip still has to pass, since BuiltInText skips tooltip rows and the tip is set
        // only in this loop.
        if (item.pszKey == nullptr && !item.bTip)
            continue;
        const QString strText = item.pszKey != nullptr
                                    ? PieceOf(LangText::Shown(item.pszKey), item.nPiece)
                                    : QString::fromUtf8(item.pszFixed);
        if (!item.bTip)
            SetControlText(Control(item.nId), strText);
        else
            RefusedText::SetOwnTip(Control(item.nId), AccessKit::CleanLabel(strText));
    }
    // Must follow the loop, as the names are taken from the texts just set.
    UpdateNames();
}

void CBoundWidget::UpdateNames()
{
    AccessKit::NameControls(this);
}

bool CBoundWidget::event(QEvent* pEvent)
{
    // Built and about to be shown: names and Tab order from the finished layout.
    if (pEvent->type() == QEvent::Polish)
        AccessKit::Apply(this);
    // The base class still has to receive the event, Polish included.
    return QWidget::event(pEvent);
}

void CBoundWidget::Refresh()
{
    m_pBinder->Fill();
}

void CBoundWidget::OnControl(int, EControlEvent) {}

void CBoundWidget::SetControlsEnabled(bool bEnabled)
{
    for (QWidget* pWidget : m_pBinder->Controls())
        pWidget->setEnabled(bEnabled);
    // The loop enables all controls alike, so the rules run after it; run earlier, their effect on
    // a control's enabled state would be overwritten.
    if (bEnabled && IsConnected())
        m_pBinder->RunRules();
}

QString CBoundWidget::BuiltInText(int nId) const
{
    // The first row of the id that is not a tooltip wins. An id without such a row gets an empty
    // text.
    for (const stTEXTITEM& item : m_texts)
        if (item.nId == nId && !item.bTip)
            return item.pszKey != nullptr ? PieceOf(LangText::BuiltIn(item.pszKey), item.nPiece)
                                          : QString::fromUtf8(item.pszFixed);
    return {};
}

QColor CBoundWidget::LabelColour(ELabelStyle eStyle)
{
    switch (eStyle)
    {
    case ELabelStyle::Header:
        return QColor(0, 49, 150);
    case ELabelStyle::Section:
        return QColor(37, 87, 255);
    case ELabelStyle::SectionLight:
        return QColor(72, 115, 255);
    case ELabelStyle::Warning:
        return QColor(255, 0, 170);
    case ELabelStyle::Note:
        return QColor(150, 49, 0);
    case ELabelStyle::Plain:
        break;
    }
    return QColor(Qt::black);
}

void CBoundWidget::SetLabelStyle(QLabel* pLabel, ELabelStyle eStyle)
{
    pLabel->setAutoFillBackground(false);
    // A note (a recommendation, an explanation) heads and names no control for assistive
    // tools.
    pLabel->setProperty(AccessKit::s_pszNote, eStyle == ELabelStyle::Note);
    // A plain label keeps the palette it inherits instead of being set to the black that
    // LabelColour returns.
    if (eStyle == ELabelStyle::Plain)
        return;
    // Works on a copy of the label's palette, so the other colour roles stay as they were.
    QPalette palette = pLabel->palette();
    palette.setColor(QPalette::WindowText, LabelColour(eStyle));
    pLabel->setPalette(palette);
    if (eStyle == ELabelStyle::Header)
        pLabel->setFont(UiFonts::Bold());
}

// --- unbound controls ---

QLabel* CBoundWidget::AddLabel(int nId, ELabelStyle eStyle)
{
    auto* pLabel = Register(nId, new QLabel(BuiltInText(nId), this));
    SetLabelStyle(pLabel, eStyle);
    return pLabel;
}

QPushButton* CBoundWidget::AddButton(int nId)
{
    auto* pButton = Register(nId, new QPushButton(BuiltInText(nId), this));
    connect(pButton, &QPushButton::clicked, this,
            [this, nId] { OnControl(nId, EControlEvent::Clicked); });
    return pButton;
}

QPushButton* CBoundWidget::AddApplyButton(int nId, int nGroup)
{
    auto* pButton = Register(nId, new QPushButton(BuiltInText(nId), this));
    // Group 0 stands for the button's own id: button 1200 applies group 1200 when nGroup is 0, and
    // group 7 when nGroup is 7.
    const int nWrites = nGroup != 0 ? nGroup : nId;
    connect(pButton, &QPushButton::clicked, this,
            [this, nId, nWrites]
            {
                // The group is applied first, so the page's handler runs once ApplyGroup has
                // returned.
                m_pBinder->ApplyGroup(nWrites);
                OnControl(nId, EControlEvent::Clicked);
            });
    return pButton;
}

QPushButton* CBoundWidget::AddCancelButton(int nId, int nGroup)
{
    auto* pButton = Register(nId, new QPushButton(BuiltInText(nId), this));
    connect(pButton, &QPushButton::clicked, this,
            [this, nId, nGroup]
            {
                // The group is passed on as given; unlike the Apply button, 0 does not fall back
                // to the button's id.
                m_pBinder->RevertGroup(nGroup);
                OnControl(nId, EControlEvent::Clicked);
            });
    return pButton;
}

QCheckBox* CBoundWidget::AddCheck(int nId)
{
    auto* pCheck = Register(nId, new QCheckBox(BuiltInText(nId), this));
    // Qt emits clicked for the user's action but not for setChecked, so setting the box from code
    // does not reach OnControl.
    connect(pCheck, &QCheckBox::clicked, this,
            [this, nId] { OnControl(nId, EControlEvent::Clicked); });
    return pCheck;
}

namespace
{
// A list's entries come from the language file and change with it: the list is as wide as its
// longest entry in the language shown, not in the one it was first shown in.
QComboBox* NewList(QWidget* pParent)
{
    return new CListBox(pParent);
}
} // namespace

QComboBox* CBoundWidget::AddList(int nId)
{
    auto* pList = Register(nId, NewList(this));
    const QString strEntries = BuiltInText(nId);
    // Without this check an empty text would add one blank entry. The number of entries is settled
    // here, since a later change of language only renames them.
    if (!strEntries.isEmpty())
        pList->addItems(strEntries.split(u'|'));
    // Qt emits activated only when the user picks an entry, even the one already current; setting
    // the index from code does not raise it.
    connect(pList, &QComboBox::activated, this,
            [this, nId] { OnControl(nId, EControlEvent::Changed); });
    return pList;
}

CNumSpinCtrl* CBoundWidget::AddNumSpin(int nEditId, int nSpinId)
{
    // The box and its inner edit are registered under separate ids. Timer and events use the
    // edit's id, so a page's handler has to test for nEditId, not nSpinId.
    auto* pSpin = Register(nSpinId, new CNumSpinCtrl(this));
    Register(nEditId, pSpin->Edit());
    connect(pSpin, &CNumSpinCtrl::TextChanged, this,
            [this, nEditId]
            {
                m_pBinder->RestartEditTimer(nEditId);
                OnControl(nEditId, EControlEvent::Changed);
            });
    return pSpin;
}

// --- bound controls: each kind makes its own ---

QWidget* CBoundWidget::Add(const stBIND& bind, double dStep, Qt::Orientation eOrientation)
{
    // The field pointer is nullptr when the catalogue does not know the name, and the kind's
    // Create receives it like that.
    const stCREATE create{this, BuiltInText(bind.nId), m_pBinder->Field(bind.strField), dStep,
                          eOrientation};
    return BindKind(bind.eKind).Create(*m_pBinder, bind, create);
}

QRadioButton* CBoundWidget::AddRadio(const stBIND& bind)
{
    // The cast gives nullptr when bind.eKind makes another type of control, although that control
    // has been created by then. The typed methods below behave the same way, so the binding's kind
    // must match the method called.
    return qobject_cast<QRadioButton*>(Add(bind));
}

QCheckBox* CBoundWidget::AddCheck(const stBIND& bind)
{
    return qobject_cast<QCheckBox*>(Add(bind));
}

QComboBox* CBoundWidget::AddList(const stBIND& bind)
{
    return qobject_cast<QComboBox*>(Add(bind));
}

QSpinBox* CBoundWidget::AddSpin(const stBIND& bind)
{
    return qobject_cast<QSpinBox*>(Add(bind));
}

CNumSpinCtrl* CBoundWidget::AddRealSpin(const stBIND& bind, double dStep)
{
    return qobject_cast<CNumSpinCtrl*>(Add(bind, dStep));
}

QSlider* CBoundWidget::AddSlider(const stBIND& bind, Qt::Orientation eOrientation)
{
    // The step of 1.0 is just the default, spelled out to reach the orientation argument.
    return qobject_cast<QSlider*>(Add(bind, 1.0, eOrientation));
}

QLineEdit* CBoundWidget::AddEdit(const stBIND& bind)
{
    return qobject_cast<QLineEdit*>(Add(bind));
}

QTimeEdit* CBoundWidget::AddTime(const stBIND& bind)
{
    return qobject_cast<QTimeEdit*>(Add(bind));
}

void CBoundWidget::AddRules(std::span<const stRULE> rules)
{
    for (const stRULE& rule : rules)
        m_pBinder->AddRule(rule);
}

int CBoundWidget::WriteField(const std::string& strField, int32_t nValue, uint32_t dwTimeoutMs)
{
    const stFIELD* pField = m_pBinder->Field(strField);
    // Returns 0 with nothing written for an unknown field or without a connection. The null check
    // has to come before the field is dereferenced below. The value is handed on as given, with no
    // range applied here.
    if (pField == nullptr || !IsConnected())
        return 0;
    return Func()->WriteField(*pField, nValue, dwTimeoutMs);
}
