#include "utility/pages/TabPage.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "protocol/KordexFunc.h"
#include "utility/controls/NumSpinCtrl.h"
#include "utility/base/LangText.h"
#include "utility/base/UiFonts.h"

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

// The record place of a field's first byte and the block that holds it, or nullptr when the
// record has no such register (or the word would run past the block).
uint8_t* FieldPtr(stKORDEXCONFIG* pConfig, const stREGFIELD& field, uint8_t** ppBlockStart)
{
    if (pConfig == nullptr)
        return nullptr;
    for (const stREGBLOCK& block : g_aRegBlocks)
    {
        const uint32_t dwEnd = uint32_t(block.wAddress) + block.wCount;
        if (field.wAddress >= block.wAddress && field.wAddress + field.byBytes <= dwEnd)
        {
            auto* pBlock = reinterpret_cast<uint8_t*>(pConfig) + block.wOffset;
            if (ppBlockStart != nullptr)
                *ppBlockStart = pBlock;
            return pBlock + (field.wAddress - block.wAddress);
        }
    }
    return nullptr;
}

uint32_t LoadValue(const uint8_t* p, int nBytes)
{
    return nBytes == 2 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 : p[0];
}

void StoreValue(uint8_t* p, int nBytes, uint32_t dwValue)
{
    p[0] = static_cast<uint8_t>(dwValue);
    if (nBytes == 2)
        p[1] = static_cast<uint8_t>(dwValue >> 8);
}
} // namespace

CTabPage::CTabPage(CKordexFunc* pFunc, int nDialogId, const char* pszTitleKey, QWidget* pParent)
    : QWidget(pParent), m_pFunc(pFunc), m_nDialogId(nDialogId), m_pszTitleKey(pszTitleKey)
{
    setObjectName(QString::number(nDialogId));
    setFont(UiFonts::Normal());
}

CTabPage::~CTabPage() = default;

QString CTabPage::Title() const
{
    return LangText::Text(m_pszTitleKey);
}

bool CTabPage::IsConnected() const
{
    return m_pFunc != nullptr && m_pFunc->IsReady();
}

void CTabPage::ApplyTexts()
{
    for (const stTEXTITEM& item : m_texts)
        if (item.pszKey != nullptr)
            SetControlText(Control(item.nId), LangText::Text(item.pszKey));
    if (m_pTitleLabel != nullptr)
        m_pTitleLabel->setText(Title());
}

void CTabPage::Refresh()
{
    CFilling filling(this);
    FillBindings();
}

void CTabPage::OnControl(int, EControlEvent) {}

void CTabPage::SetControlsEnabled(bool bEnabled)
{
    for (QWidget* pWidget : std::as_const(m_mapControls))
        pWidget->setEnabled(bEnabled);
}

// --- building ---

void CTabPage::SetTextTable(std::span<const stTEXTITEM> texts)
{
    m_texts = texts;
}

QString CTabPage::BuiltInText(int nId) const
{
    for (const stTEXTITEM& item : m_texts)
        if (item.nId == nId && item.pszBuiltIn != nullptr)
            return QString::fromUtf8(item.pszBuiltIn);
    return {};
}

void CTabPage::RegisterWidget(int nId, QWidget* pWidget)
{
    pWidget->setObjectName(QString::number(nId));
    m_mapControls.insert(nId, pWidget);
}

QColor CTabPage::LabelColour(ELabelStyle eStyle)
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
    case ELabelStyle::Plain:
        break;
    }
    return QColor(Qt::black);
}

void CTabPage::SetLabelStyle(QLabel* pLabel, ELabelStyle eStyle)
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

QLabel* CTabPage::AddLabel(int nId, ELabelStyle eStyle)
{
    auto* pLabel = Register(nId, new QLabel(BuiltInText(nId), this));
    SetLabelStyle(pLabel, eStyle);
    return pLabel;
}

QPushButton* CTabPage::AddButton(int nId)
{
    auto* pButton = Register(nId, new QPushButton(BuiltInText(nId), this));
    connect(pButton, &QPushButton::clicked, this,
            [this, nId] { OnControl(nId, EControlEvent::Clicked); });
    return pButton;
}

QCheckBox* CTabPage::AddCheck(int nId)
{
    auto* pCheck = Register(nId, new QCheckBox(BuiltInText(nId), this));
    connect(pCheck, &QCheckBox::clicked, this,
            [this, nId] { OnControl(nId, EControlEvent::Clicked); });
    return pCheck;
}

QButtonGroup* CTabPage::GroupOf(const stREGFIELD& field)
{
    for (auto& [groupField, pGroup] : m_vGroups)
        if (groupField == field)
            return pGroup;
    auto* pGroup = new QButtonGroup(this);
    m_vGroups.emplace_back(field, pGroup);
    return pGroup;
}

QRadioButton* CTabPage::AddRadio(const stRADIOBIND& bind)
{
    auto* pRadio = Register(bind.nId, new QRadioButton(BuiltInText(bind.nId), this));
    GroupOf(bind.field)->addButton(pRadio);
    m_vRadios.push_back(bind);
    const int nId = bind.nId;
    connect(pRadio, &QRadioButton::clicked, this, [this, nId] { OnBoundClick(nId); });
    return pRadio;
}

QCheckBox* CTabPage::AddCheck(const stCHECKBIND& bind)
{
    auto* pCheck = Register(bind.nId, new QCheckBox(BuiltInText(bind.nId), this));
    m_vChecks.push_back(bind);
    const int nId = bind.nId;
    connect(pCheck, &QCheckBox::clicked, this, [this, nId] { OnBoundClick(nId); });
    return pCheck;
}

QSpinBox* CTabPage::AddSpin(const stSPINBIND& bind)
{
    // The arrows carry the spin's id and the edit inside them the edit's id; the edit is
    // read-only, as in the dialogs, so numbers change by the arrows (or the arrow keys) only.
    auto* pSpin = Register(bind.nSpinId, new QSpinBox(this));
    pSpin->setRange(bind.nMin, bind.nMax);
    pSpin->setValue(bind.nMin > 0 ? bind.nMin : 0);
    if (auto* pEdit = pSpin->findChild<QLineEdit*>())
    {
        pEdit->setReadOnly(true);
        Register(bind.nEditId, pEdit);
    }
    m_vSpins.push_back(bind);
    const int nEditId = bind.nEditId;
    connect(pSpin, &QSpinBox::valueChanged, this,
            [this, nEditId]
            {
                RestartEditTimer(nEditId);
                OnControl(nEditId, EControlEvent::Changed);
            });
    return pSpin;
}

void CTabPage::BuildPlaceholder(int nHeaderId)
{
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(16, 12, 16, 12);
    if (nHeaderId != 0)
        pLayout->addWidget(AddLabel(nHeaderId, ELabelStyle::Header));
    m_pTitleLabel = new QLabel(Title(), this);
    SetLabelStyle(m_pTitleLabel, ELabelStyle::Section);
    pLayout->addWidget(m_pTitleLabel);
    pLayout->addStretch(1);
}

QComboBox* CTabPage::AddList(int nId)
{
    auto* pList = Register(nId, new QComboBox(this));
    const QString strEntries = BuiltInText(nId);
    if (!strEntries.isEmpty())
        pList->addItems(strEntries.split(u'|'));
    connect(pList, &QComboBox::activated, this,
            [this, nId] { OnControl(nId, EControlEvent::Changed); });
    return pList;
}

QComboBox* CTabPage::AddList(const stLISTBIND& bind)
{
    auto* pList = Register(bind.nId, new QComboBox(this));
    const QString strEntries = BuiltInText(bind.nId);
    if (!strEntries.isEmpty())
        pList->addItems(strEntries.split(u'|'));
    m_vLists.push_back(bind);
    const int nId = bind.nId;
    // Only the user's choices write: a refresh that selects an entry sends nothing.
    connect(pList, &QComboBox::activated, this,
            [this, nId] { OnBoundClick(nId, EControlEvent::Changed); });
    return pList;
}

CNumSpinCtrl* CTabPage::AddNumSpin(int nEditId, int nSpinId)
{
    auto* pSpin = Register(nSpinId, new CNumSpinCtrl(this));
    Register(nEditId, pSpin->Edit());
    connect(pSpin, &CNumSpinCtrl::TextChanged, this,
            [this, nEditId]
            {
                RestartEditTimer(nEditId);
                OnControl(nEditId, EControlEvent::Changed);
            });
    return pSpin;
}

// --- the record ---

int CTabPage::ReadField(const stREGFIELD& field) const
{
    if (m_pFunc == nullptr)
        return -1;
    auto lock = m_pFunc->LockInfo();
    const uint8_t* p = FieldPtr(m_pFunc->GetConfig(), field, nullptr);
    if (p == nullptr)
        return -1;
    return static_cast<int>((LoadValue(p, field.byBytes) >> field.byShift) & field.Mask());
}

int CTabPage::UpdateField(const stREGFIELD& field, uint32_t dwValue, uint32_t dwTimeoutMs)
{
    if (m_pFunc == nullptr)
        return 0;
    auto lock = m_pFunc->LockInfo();
    uint8_t* pBlock = nullptr;
    uint8_t* p = FieldPtr(m_pFunc->GetConfig(), field, &pBlock);
    if (p == nullptr)
        return 0;
    const uint32_t dwMask = field.Mask() << field.byShift;
    const uint32_t dwOld = LoadValue(p, field.byBytes);
    StoreValue(p, field.byBytes, (dwOld & ~dwMask) | ((dwValue << field.byShift) & dwMask));
    return m_pFunc->WriteRegisters(pBlock, p, field.byBytes, dwTimeoutMs);
}

void CTabPage::FillBindings()
{
    const bool bConnected = IsConnected();
    for (auto& [field, pGroup] : m_vGroups)
    {
        const int nValue = bConnected ? ReadField(field) : -1;
        QAbstractButton* pMatch = nullptr;
        for (const stRADIOBIND& bind : m_vRadios)
            if (bind.field == field && bind.nValue == nValue)
                pMatch = ControlAs<QAbstractButton>(bind.nId);
        if (pMatch != nullptr)
        {
            pMatch->setChecked(true);
            continue;
        }
        // A value that no radio stands for leaves the whole group clear.
        pGroup->setExclusive(false);
        for (QAbstractButton* pButton : pGroup->buttons())
            pButton->setChecked(false);
        pGroup->setExclusive(true);
    }
    for (const stCHECKBIND& bind : m_vChecks)
        if (auto* pCheck = ControlAs<QCheckBox>(bind.nId))
            pCheck->setChecked(bConnected && ReadField(bind.field) > 0);
    for (const stSPINBIND& bind : m_vSpins)
        if (auto* pSpin = ControlAs<QSpinBox>(bind.nSpinId))
            pSpin->setValue(bConnected ? std::clamp(ReadField(bind.field), bind.nMin, bind.nMax)
                                       : 0);
    // A value past the list's entries selects nothing.
    for (const stLISTBIND& bind : m_vLists)
        if (auto* pList = ControlAs<QComboBox>(bind.nId))
        {
            const int nValue = bConnected ? ReadField(bind.field) : -1;
            pList->setCurrentIndex(nValue >= 0 && nValue < pList->count() ? nValue : -1);
        }
}

void CTabPage::OnBoundClick(int nId, EControlEvent eEvent)
{
    if (IsConnected())
    {
        for (const stRADIOBIND& bind : m_vRadios)
            if (bind.nId == nId)
                UpdateField(bind.field, static_cast<uint32_t>(bind.nValue));
        for (const stCHECKBIND& bind : m_vChecks)
            if (bind.nId == nId)
                if (auto* pCheck = ControlAs<QCheckBox>(nId))
                    UpdateField(bind.field, pCheck->isChecked() ? 1u : 0u);
        for (const stLISTBIND& bind : m_vLists)
            if (bind.nId == nId)
                if (auto* pList = ControlAs<QComboBox>(nId);
                    pList != nullptr && pList->currentIndex() >= 0)
                    UpdateField(bind.field, static_cast<uint32_t>(pList->currentIndex()));
    }
    OnControl(nId, eEvent);
}

void CTabPage::WriteSpin(const stSPINBIND& bind)
{
    auto* pSpin = ControlAs<QSpinBox>(bind.nSpinId);
    if (pSpin == nullptr)
        return;
    const int nPosition = pSpin->value();
    if (nPosition != ReadField(bind.field))
        UpdateField(bind.field, static_cast<uint32_t>(nPosition), bind.dwTimeoutMs);
}

// --- edit timers ---

void CTabPage::RestartEditTimer(int nId)
{
    if (!IsConnected() || !IsLoaded())
        return;
    QTimer*& pTimer = m_mapTimers[nId];
    if (pTimer == nullptr)
    {
        pTimer = new QTimer(this);
        pTimer->setSingleShot(true);
        pTimer->setInterval(s_nEditDelayMs);
        pTimer->setObjectName(QString::number(nId));
        connect(pTimer, &QTimer::timeout, this, [this, nId] { OnTimerDue(nId); });
    }
    pTimer->start();
}

void CTabPage::OnTimerDue(int nId)
{
    if (!IsConnected() || !IsLoaded())
        return;
    for (const stSPINBIND& bind : m_vSpins)
        if (bind.nEditId == nId)
        {
            WriteSpin(bind);
            return;
        }
    OnControl(nId, EControlEvent::TimerDue);
}

bool CTabPage::IsEditTimerActive(int nId) const
{
    const QTimer* pTimer = m_mapTimers.value(nId, nullptr);
    return pTimer != nullptr && pTimer->isActive();
}

int CTabPage::EditTimerInterval(int nId) const
{
    const QTimer* pTimer = m_mapTimers.value(nId, nullptr);
    return pTimer != nullptr ? pTimer->interval() : -1;
}

bool CTabPage::FireEditTimer(int nId)
{
    QTimer* pTimer = m_mapTimers.value(nId, nullptr);
    if (pTimer == nullptr || !pTimer->isActive())
        return false;
    pTimer->stop();
    OnTimerDue(nId);
    return true;
}

// --- loaded flag ---

CTabPage::CFilling::CFilling(CTabPage* pPage) : m_pPage(pPage)
{
    ++m_pPage->m_nFilling;
}

CTabPage::CFilling::~CFilling()
{
    if (--m_pPage->m_nFilling == 0)
        m_pPage->m_bLoaded = true;
}
