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
#include <QTimeEdit>

#include "protocol/KordexFunc.h"
#include "utility/base/AccessKit.h"
#include "utility/base/LangText.h"
#include "utility/base/RefusedText.h"
#include "utility/base/UiFonts.h"
#include "utility/controls/ByteLimitValidator.h"
#include "utility/controls/IntSpinBox.h"
#include "utility/controls/NumSpinCtrl.h"

namespace
{
void SetControlText(QWidget* pWidget, const QString& strText)
{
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
        const QStringList lstEntries = strText.split(u'|');
        for (int i = 0; i < lstEntries.size() && i < pList->count(); ++i)
            pList->setItemText(i, lstEntries[i]);
    }
}
} // namespace

CBoundWidget::CBoundWidget(CKordexFunc* pFunc, QWidget* pParent)
    : QWidget(pParent), m_pBinder(new CPageBinder(pFunc, this))
{
    setFont(UiFonts::Normal());
    setProperty(AccessKit::s_pszScope, true);
    connect(m_pBinder, &CPageBinder::ControlEvent, this,
            [this](int nId, int eEvent) { OnControl(nId, static_cast<EControlEvent>(eEvent)); });
}

CBoundWidget::~CBoundWidget() = default;

void CBoundWidget::ApplyTexts()
{
    for (const stTEXTITEM& item : m_texts)
    {
        if (item.pszKey == nullptr && !item.bTip)
            continue;
        QString strText = item.pszKey != nullptr ? LangText::Text(item.pszKey) : QString();
        if (item.nPiece >= 0)
        {
            const QStringList lstPieces = strText.split(u'|');
            strText = item.nPiece < lstPieces.size() && !strText.isEmpty()
                          ? lstPieces[item.nPiece]
                          : QString::fromUtf8(item.pszBuiltIn);
        }
        if (!item.bTip)
            SetControlText(Control(item.nId), strText);
        else
            RefusedText::SetOwnTip(Control(item.nId),
                                   AccessKit::CleanLabel(!strText.isEmpty()
                                                             ? strText
                                                             : QString::fromUtf8(item.pszBuiltIn)));
    }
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
    if (bEnabled && IsConnected())
        m_pBinder->RunRules();
}

QString CBoundWidget::BuiltInText(int nId) const
{
    for (const stTEXTITEM& item : m_texts)
        if (item.nId == nId && item.pszBuiltIn != nullptr && !item.bTip)
            return QString::fromUtf8(item.pszBuiltIn);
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
    if (eStyle == ELabelStyle::Plain)
        return;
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
    const int nWrites = nGroup != 0 ? nGroup : nId;
    connect(pButton, &QPushButton::clicked, this,
            [this, nId, nWrites]
            {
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
                m_pBinder->RevertGroup(nGroup);
                OnControl(nId, EControlEvent::Clicked);
            });
    return pButton;
}

QCheckBox* CBoundWidget::AddCheck(int nId)
{
    auto* pCheck = Register(nId, new QCheckBox(BuiltInText(nId), this));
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
    auto* pList = new QComboBox(pParent);
    pList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return pList;
}
} // namespace

QComboBox* CBoundWidget::AddList(int nId)
{
    auto* pList = Register(nId, NewList(this));
    const QString strEntries = BuiltInText(nId);
    if (!strEntries.isEmpty())
        pList->addItems(strEntries.split(u'|'));
    connect(pList, &QComboBox::activated, this,
            [this, nId] { OnControl(nId, EControlEvent::Changed); });
    return pList;
}

CNumSpinCtrl* CBoundWidget::AddNumSpin(int nEditId, int nSpinId)
{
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

// --- bound controls ---

QRadioButton* CBoundWidget::AddRadio(const stBIND& bind)
{
    auto* pRadio = new QRadioButton(BuiltInText(bind.nId), this);
    m_pBinder->Bind(bind, pRadio);
    return pRadio;
}

QCheckBox* CBoundWidget::AddCheck(const stBIND& bind)
{
    auto* pCheck = new QCheckBox(BuiltInText(bind.nId), this);
    m_pBinder->Bind(bind, pCheck);
    return pCheck;
}

QComboBox* CBoundWidget::AddList(const stBIND& bind)
{
    auto* pList = NewList(this);
    QString strEntries = BuiltInText(bind.nId);
    if (strEntries.isEmpty())
        if (const stFIELD* pField = m_pBinder->Field(bind.strField))
        {
            // Without built-in texts the entries are the catalogue's value names.
            QStringList lstNames;
            for (const stFIELDVALUE& value : pField->values)
                lstNames << QString::fromUtf8(value.pszName);
            strEntries = lstNames.join(u'|');
        }
    if (!strEntries.isEmpty())
        pList->addItems(strEntries.split(u'|'));
    m_pBinder->Bind(bind, pList);
    return pList;
}

QSpinBox* CBoundWidget::AddSpin(const stBIND& bind)
{
    QSpinBox* pSpin = bind.bTyped ? new CIntSpinBox(this) : new QSpinBox(this);
    m_pBinder->Bind(bind, pSpin);
    pSpin->setValue(std::max(0, pSpin->minimum()));
    return pSpin;
}

CNumSpinCtrl* CBoundWidget::AddRealSpin(const stBIND& bind, double dStep)
{
    auto* pSpin = new CNumSpinCtrl(this);
    if (const stFIELD* pField = m_pBinder->Field(bind.strField))
    {
        const double dScale = pField->nStep / std::pow(10.0, pField->byDecimals);
        const int32_t nLow = bind.nMin != INT32_MIN ? bind.nMin : pField->nMin;
        const int32_t nHigh = bind.nMax != INT32_MAX ? bind.nMax : pField->nMax;
        pSpin->SetPrecision(pField->byDecimals);
        pSpin->SetTrimZeros(false);
        pSpin->SetRangeAndStep(nLow * dScale, nHigh * dScale, dStep);
    }
    m_pBinder->Bind(bind, pSpin);
    return pSpin;
}

QSlider* CBoundWidget::AddSlider(const stBIND& bind, Qt::Orientation eOrientation)
{
    auto* pSlider = new QSlider(eOrientation, this);
    m_pBinder->Bind(bind, pSlider);
    return pSlider;
}

QLineEdit* CBoundWidget::AddEdit(const stBIND& bind)
{
    auto* pEdit = new QLineEdit(this);
    m_pBinder->Bind(bind, pEdit);
    const stFIELD* pField = m_pBinder->Field(bind.strField);
    if (pField != nullptr && bind.eKind == EBind::Text)
    {
        if (bind.bKeepNul)
            pEdit->setValidator(new CByteLimitValidator(pField->wBytes - 1, pEdit));
        else
            pEdit->setMaxLength(pField->wBytes); // bytes are checked again when stored
    }
    return pEdit;
}

QTimeEdit* CBoundWidget::AddTime(const stBIND& bind)
{
    auto* pTime = new QTimeEdit(this);
    pTime->setDisplayFormat(QStringLiteral("HH:mm"));
    m_pBinder->Bind(bind, pTime);
    return pTime;
}

QWidget* CBoundWidget::Add(const stBIND& bind)
{
    switch (bind.eKind)
    {
    case EBind::Radio:
        return AddRadio(bind);
    case EBind::Check:
        return AddCheck(bind);
    case EBind::List:
        return AddList(bind);
    case EBind::Spin:
        return AddSpin(bind);
    case EBind::RealSpin:
        return AddRealSpin(bind, 1.0);
    case EBind::Slider:
        return AddSlider(bind);
    case EBind::Text:
    case EBind::Ip:
    case EBind::Hex:
        return AddEdit(bind);
    case EBind::Time:
        return AddTime(bind);
    case EBind::Command:
        return AddRadio(bind);
    }
    return nullptr;
}

void CBoundWidget::AddRules(std::span<const stRULE> rules)
{
    for (const stRULE& rule : rules)
        m_pBinder->AddRule(rule);
}

int CBoundWidget::WriteField(const std::string& strField, int32_t nValue, uint32_t dwTimeoutMs)
{
    const stFIELD* pField = m_pBinder->Field(strField);
    if (pField == nullptr || !IsConnected())
        return 0;
    return Func()->WriteField(*pField, nValue, dwTimeoutMs);
}
