#include "utility/pages/BindKinds.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QTime>
#include <QTimeEdit>

#include "protocol/CommandText.h"
#include "protocol/KordexFunc.h"
#include "common/TextTrim.h"
#include "utility/base/RefusedText.h"
#include "utility/controls/ByteLimitValidator.h"
#include "utility/controls/IntSpinBox.h"
#include "utility/controls/IpAddressEdit.h"
#include "utility/controls/ListBox.h"
#include "utility/controls/NumSpinCtrl.h"

// --- a binding with its rows ---

int32_t stBOUND::Low() const
{
    if (bind.nMin != INT32_MIN)
        return bind.nMin;
    return pField != nullptr ? pField->nMin : 0;
}

int32_t stBOUND::High() const
{
    if (bind.nMax != INT32_MAX)
        return bind.nMax;
    return pField != nullptr ? pField->nMax : 0;
}

int32_t stBOUND::Clamp(int32_t nValue) const
{
    return std::clamp(nValue, Low(), std::max(Low(), High()));
}

std::optional<int32_t> stBOUND::Read() const
{
    if (pFunc == nullptr || pField == nullptr)
        return std::nullopt;
    return pFunc->ReadField(*pField);
}

std::optional<int32_t> stBOUND::FillValue(bool bConnected) const
{
    if (!bConnected || pField == nullptr || !pField->IsNumeric())
        return std::nullopt;
    return Read();
}

bool stBOUND::Automatic() const
{
    if (bind.nAutoId == 0 || pBinder == nullptr)
        return false;
    const auto* pChoice = qobject_cast<const QAbstractButton*>(pBinder->Control(bind.nAutoId));
    return pChoice != nullptr && pChoice->isChecked();
}

// --- what every kind does unless it says otherwise ---

namespace
{
FieldCatalog::stSPAN Joined(FieldCatalog::stSPAN span, uint32_t dwFrom, uint32_t dwCount)
{
    const uint32_t dwStart = std::min<uint32_t>(span.wAddress, dwFrom);
    const uint32_t dwEnd = std::max<uint32_t>(span.wAddress + span.wCount, dwFrom + dwCount);
    return {uint16_t(dwStart), uint16_t(dwEnd - dwStart)};
}

FieldCatalog::stSPAN SpanOfField(const stFIELD& field)
{
    return {field.wAddress, field.wBytes};
}
} // namespace

bool CBindKind::Store(const stBOUND& b, QWidget* pWidget) const
{
    const std::optional<int32_t> nValue = Shown(b, pWidget);
    if (!nValue || b.pFunc == nullptr || b.pField == nullptr ||
        !b.pFunc->StoreField(*b.pField, *nValue))
        return false;
    for (size_t i = 0; i < b.bind.vExtra.size(); ++i)
        if (const stFIELD* pExtra = b.vExtras[i])
        {
            if (b.bind.vExtra[i].nByte == stEXTRA::s_nSameValue)
                b.pFunc->StoreField(*pExtra, *nValue);
            else if (b.bind.vExtra[i].nByte == stEXTRA::s_nOtherFlag)
                b.pFunc->StoreField(*pExtra, *nValue != 0 ? 0 : 1);
            else
                b.pFunc->StoreFieldBytes(
                    *pExtra, std::vector<uint8_t>(pExtra->wBytes, uint8_t(b.bind.vExtra[i].nByte)));
        }
    return true;
}

FieldCatalog::stSPAN CBindKind::Covers(const stBOUND& b) const
{
    if (b.pField == nullptr)
        return {};
    FieldCatalog::stSPAN span = SpanOfField(*b.pField);
    for (const stFIELD* pExtra : b.vExtras)
        if (pExtra != nullptr)
            span = Joined(span, pExtra->wAddress, pExtra->wBytes);
    if (b.span.wCount != 0)
        span = Joined(span, b.span.wAddress, b.span.wCount);
    return span;
}

bool CBindKind::Differs(const stBOUND& b, const QWidget* pWidget) const
{
    // A command has no stored value to compare with: every due edit sends it.
    return b.bind.fnCommand || Shown(b, pWidget) != b.Read();
}

// --- the kinds ---

namespace
{
// Radios and check boxes: checked while the field holds the button's value.
class CButtonKind : public CBindKind
{
public:
    void Attach(CPageBinder& binder, const stBOUND& b, QWidget* pWidget,
                std::function<void()> fnChanged) const override
    {
        binder.RegisterControl(b.bind.nId, pWidget);
        if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
            QObject::connect(pButton, &QAbstractButton::clicked, &binder, std::move(fnChanged));
    }
    void Fill(const stBOUND& b, QWidget* pWidget, bool bConnected) const override
    {
        auto* pButton = qobject_cast<QAbstractButton*>(pWidget);
        if (pButton == nullptr)
            return;
        const std::optional<int32_t> nRaw = b.FillValue(bConnected);
        // A value that no radio stands for leaves the whole group clear.
        QButtonGroup* pGroup = pButton->group();
        if (pGroup != nullptr)
            pGroup->setExclusive(false);
        pButton->setChecked(nRaw.has_value() && *nRaw == b.bind.nValue);
        if (pGroup != nullptr)
            pGroup->setExclusive(true);
    }
    bool IsClick() const override { return true; }
};

class CRadioKind : public CButtonKind
{
public:
    QWidget* Create(CPageBinder& binder, const stBIND& bind, const stCREATE& c) const override
    {
        auto* pRadio = new QRadioButton(c.strText, c.pParent);
        binder.Bind(bind, pRadio);
        return pRadio;
    }
    void Attach(CPageBinder& binder, const stBOUND& b, QWidget* pWidget,
                std::function<void()> fnChanged) const override
    {
        CButtonKind::Attach(binder, b, pWidget, std::move(fnChanged));
        auto* pButton = qobject_cast<QAbstractButton*>(pWidget);
        if (pButton == nullptr)
            return;
        // Radios of one field form one exclusive group.
        QButtonGroup* pGroup = nullptr;
        for (const stBIND& other : binder.Bindings())
            if (other.eKind == EBind::Radio && other.strField == b.bind.strField &&
                other.nId != b.bind.nId)
                if (auto* pOther = qobject_cast<QAbstractButton*>(binder.Control(other.nId)))
                    pGroup = pOther->group();
        if (pGroup == nullptr)
            pGroup = new QButtonGroup(&binder);
        pGroup->addButton(pButton);
    }
    std::optional<int32_t> Shown(const stBOUND& b, const QWidget* pWidget) const override
    {
        // Only the checked radio of a group speaks for the field; the others say nothing, or
        // the last radio of a group would win every Apply.
        const auto* pButton = qobject_cast<const QAbstractButton*>(pWidget);
        if (pButton != nullptr && pButton->isChecked())
            return b.bind.nValue;
        return std::nullopt;
    }
    // The group shows a write by the click itself.
    bool Follows() const override { return false; }
};

class CCheckKind : public CButtonKind
{
public:
    QWidget* Create(CPageBinder& binder, const stBIND& bind, const stCREATE& c) const override
    {
        auto* pCheck = new QCheckBox(c.strText, c.pParent);
        binder.Bind(bind, pCheck);
        return pCheck;
    }
    std::optional<int32_t> Shown(const stBOUND& b, const QWidget* pWidget) const override
    {
        if (const auto* pButton = qobject_cast<const QAbstractButton*>(pWidget))
            return pButton->isChecked() ? b.bind.nValue : 0;
        return std::nullopt;
    }
};

// A drop-down list whose entries carry their value codes as item data.
class CListKind : public CBindKind
{
public:
    QWidget* Create(CPageBinder& binder, const stBIND& bind, const stCREATE& c) const override
    {
        // The entries come from the language file and change with it: the list is as wide as
        // its longest entry in the language shown, not in the one it was first shown in.
        auto* pList = new CListBox(c.pParent);
        QStringList lstEntries = c.strText.isEmpty() ? QStringList() : c.strText.split(u'|');
        if (lstEntries.isEmpty() && c.pField != nullptr)
        {
            // Without a text the entries are the catalogue's value names.
            for (const stFIELDVALUE& value : c.pField->values)
                lstEntries << QString::fromUtf8(value.pszName);
        }
        // One entry for every value code, whatever the text holds.
        while (lstEntries.size() < qsizetype(bind.vCodes.size()))
            lstEntries << QString();
        pList->addItems(lstEntries);
        binder.Bind(bind, pList);
        return pList;
    }
    void Attach(CPageBinder& binder, const stBOUND& b, QWidget* pWidget,
                std::function<void()> fnChanged) const override
    {
        binder.RegisterControl(b.bind.nId, pWidget);
        auto* pList = qobject_cast<QComboBox*>(pWidget);
        if (pList == nullptr)
            return;
        std::vector<int32_t> vCodes = b.bind.vCodes;
        if (vCodes.empty() && b.pField != nullptr)
            for (const stFIELDVALUE& value : b.pField->values)
                vCodes.push_back(value.nCode);
        for (int i = 0; i < pList->count() && i < int(vCodes.size()); ++i)
            pList->setItemData(i, vCodes[size_t(i)]);
        // Only the user's choices write: a fill that selects an entry sends nothing.
        QObject::connect(pList, &QComboBox::activated, &binder, std::move(fnChanged));
    }
    void Fill(const stBOUND& b, QWidget* pWidget, bool bConnected) const override
    {
        if (auto* pList = qobject_cast<QComboBox*>(pWidget))
        {
            const std::optional<int32_t> nRaw = b.FillValue(bConnected);
            pList->setCurrentIndex(nRaw ? pList->findData(*nRaw) : -1);
        }
    }
    std::optional<int32_t> Shown(const stBOUND&, const QWidget* pWidget) const override
    {
        if (const auto* pList = qobject_cast<const QComboBox*>(pWidget))
        {
            const QVariant varCode = pList->currentData();
            if (pList->currentIndex() >= 0 && varCode.isValid())
                return varCode.toInt();
        }
        return std::nullopt;
    }
};

// Spins keep their value in the box (nId2) and are named by their edit (nId).
class CSpinBoxKind : public CBindKind
{
public:
    int ValueId(const stBIND& bind) const override { return bind.nId2 != 0 ? bind.nId2 : bind.nId; }
};

class CSpinKind : public CSpinBoxKind
{
public:
    QWidget* Create(CPageBinder& binder, const stBIND& bind, const stCREATE& c) const override
    {
        QSpinBox* pSpin = bind.bTyped ? new CIntSpinBox(c.pParent) : new QSpinBox(c.pParent);
        binder.Bind(bind, pSpin);
        pSpin->setValue(std::max(0, pSpin->minimum()));
        return pSpin;
    }
    void Attach(CPageBinder& binder, const stBOUND& b, QWidget* pWidget,
                std::function<void()> fnChanged) const override
    {
        auto* pSpin = qobject_cast<QSpinBox*>(pWidget);
        if (pSpin == nullptr)
            return;
        if (b.bind.nId2 != 0)
            binder.RegisterControl(b.bind.nId2, pSpin);
        if (auto* pEdit = pSpin->findChild<QLineEdit*>())
        {
            binder.RegisterControl(b.bind.nId, pEdit);
            pEdit->setReadOnly(!b.bind.bTyped);
            // A typed number is taken after the edit timer's pause (Commit), not only when the
            // edit is left: a number typed and then the window closed is never lost.
            if (b.bind.bTyped)
                QObject::connect(pEdit, &QLineEdit::textEdited, &binder,
                                 [pBinder = &binder, nId = b.bind.nId]
                                 { pBinder->RestartEditTimer(nId); });
        }
        pSpin->setRange(b.Low(), b.High());
        QObject::connect(pSpin, &QSpinBox::valueChanged, &binder, std::move(fnChanged));
    }
    bool Commit(const stBOUND&, QWidget* pWidget, bool bFinal) const override
    {
        auto* pSpin = qobject_cast<CIntSpinBox*>(pWidget);
        return pSpin == nullptr || pSpin->Commit(bFinal);
    }
    void Fill(const stBOUND& b, QWidget* pWidget, bool bConnected) const override
    {
        if (auto* pSpin = qobject_cast<QSpinBox*>(pWidget))
        {
            const std::optional<int32_t> nRaw = b.FillValue(bConnected);
            pSpin->setValue(nRaw ? b.Clamp(*nRaw) : std::max(0, pSpin->minimum()));
        }
    }
    std::optional<int32_t> Shown(const stBOUND&, const QWidget* pWidget) const override
    {
        if (const auto* pSpin = qobject_cast<const QSpinBox*>(pWidget))
            return pSpin->value();
        return std::nullopt;
    }
};

// A spin of real numbers with a "value" property, showing the field in its unit.
class CRealSpinKind : public CSpinBoxKind
{
public:
    QWidget* Create(CPageBinder& binder, const stBIND& bind, const stCREATE& c) const override
    {
        auto* pSpin = new CNumSpinCtrl(c.pParent);
        if (c.pField != nullptr)
        {
            const double dScale = c.pField->nStep / Scale(*c.pField);
            const int32_t nLow = bind.nMin != INT32_MIN ? bind.nMin : c.pField->nMin;
            const int32_t nHigh = bind.nMax != INT32_MAX ? bind.nMax : c.pField->nMax;
            pSpin->SetPrecision(c.pField->byDecimals);
            pSpin->SetTrimZeros(false);
            pSpin->SetRangeAndStep(nLow * dScale, nHigh * dScale, c.dStep);
        }
        binder.Bind(bind, pSpin);
        return pSpin;
    }
    void Attach(CPageBinder& binder, const stBOUND& b, QWidget* pWidget,
                std::function<void()> fnChanged) const override
    {
        auto* pSpin = qobject_cast<QAbstractSpinBox*>(pWidget);
        if (pSpin == nullptr)
            return;
        if (b.bind.nId2 != 0)
            binder.RegisterControl(b.bind.nId2, pSpin);
        if (auto* pEdit = pSpin->findChild<QLineEdit*>())
        {
            binder.RegisterControl(b.bind.nId, pEdit);
            QObject::connect(pEdit, &QLineEdit::textChanged, &binder, std::move(fnChanged));
        }
    }
    void Fill(const stBOUND& b, QWidget* pWidget, bool bConnected) const override
    {
        if (b.pField == nullptr)
            return;
        const std::optional<int32_t> nRaw = b.FillValue(bConnected);
        const double dUnit =
            nRaw ? double(b.Clamp(*nRaw)) * b.pField->nStep / Scale(*b.pField) : 0.0;
        pWidget->setProperty("value", dUnit);
    }
    std::optional<int32_t> Shown(const stBOUND& b, const QWidget* pWidget) const override
    {
        if (b.pField == nullptr)
            return std::nullopt;
        const double dValue = pWidget->property("value").toDouble();
        if (!std::isfinite(dValue))
            return std::nullopt;
        const double dRaw = dValue * Scale(*b.pField) / b.pField->nStep;
        const double dClamped = std::clamp(std::round(dRaw), double(b.Low()), double(b.High()));
        return static_cast<int32_t>(dClamped);
    }

private:
    static double Scale(const stFIELD& field) { return std::pow(10.0, field.byDecimals); }
};

class CSliderKind : public CBindKind
{
public:
    QWidget* Create(CPageBinder& binder, const stBIND& bind, const stCREATE& c) const override
    {
        auto* pSlider = new QSlider(c.eOrientation, c.pParent);
        binder.Bind(bind, pSlider);
        return pSlider;
    }
    void Attach(CPageBinder& binder, const stBOUND& b, QWidget* pWidget,
                std::function<void()> fnChanged) const override
    {
        binder.RegisterControl(b.bind.nId, pWidget);
        if (auto* pSlider = qobject_cast<QAbstractSlider*>(pWidget))
        {
            pSlider->setRange(b.Low(), b.High());
            QObject::connect(pSlider, &QAbstractSlider::valueChanged, &binder,
                             std::move(fnChanged));
        }
    }
    void Fill(const stBOUND& b, QWidget* pWidget, bool bConnected) const override
    {
        if (auto* pSlider = qobject_cast<QAbstractSlider*>(pWidget))
        {
            const std::optional<int32_t> nRaw = b.FillValue(bConnected);
            pSlider->setValue(nRaw ? b.Clamp(*nRaw) : pSlider->minimum());
        }
    }
    std::optional<int32_t> Shown(const stBOUND&, const QWidget* pWidget) const override
    {
        if (const auto* pSlider = qobject_cast<const QAbstractSlider*>(pWidget))
            return pSlider->value();
        return std::nullopt;
    }
};

// Line edits that show the field's bytes as text and store the bytes the text stands for.
class CEditKind : public CBindKind
{
public:
    QWidget* Create(CPageBinder& binder, const stBIND& bind, const stCREATE& c) const override
    {
        QLineEdit* pEdit = NewEdit(bind, c);
        binder.Bind(bind, pEdit);
        return pEdit;
    }
    void Attach(CPageBinder& binder, const stBOUND& b, QWidget* pWidget,
                std::function<void()> fnChanged) const override
    {
        binder.RegisterControl(b.bind.nId, pWidget);
        if (auto* pEdit = qobject_cast<QLineEdit*>(pWidget))
            QObject::connect(pEdit, &QLineEdit::textEdited, &binder, std::move(fnChanged));
    }
    void Fill(const stBOUND& b, QWidget* pWidget, bool bConnected) const override
    {
        auto* pEdit = qobject_cast<QLineEdit*>(pWidget);
        if (pEdit == nullptr)
            return;
        std::string strText;
        if (bConnected && b.pField != nullptr)
            strText = Format(b);
        RefusedText::Clear(pEdit);
        pEdit->setText(QString::fromStdString(strText));
    }
    std::optional<int32_t> Shown(const stBOUND&, const QWidget*) const override
    {
        return std::nullopt;
    }
    // A box whose text its field does not take is marked with the reason; a box the page has
    // switched off (its value is not in use) is never refused.
    bool Refuses(const stBOUND& b, QWidget* pWidget) const override
    {
        auto* pEdit = qobject_cast<QLineEdit*>(pWidget);
        if (pEdit == nullptr)
            return false;
        const QString strReason = pEdit->isEnabled() ? Reason(b, pEdit->text()) : QString();
        return RefusedText::Check(pEdit, strReason);
    }
    bool Store(const stBOUND& b, QWidget* pWidget) const override
    {
        const auto vBytes = ShownBytes(b, pWidget);
        return vBytes && b.pFunc->StoreFieldBytes(*b.pField, *vBytes);
    }
    bool Differs(const stBOUND& b, const QWidget* pWidget) const override
    {
        const auto vShown = ShownBytes(b, pWidget);
        return vShown &&
               *vShown != b.pFunc->ReadFieldBytes(*b.pField).value_or(std::vector<uint8_t>{});
    }
    bool TakesCommand() const override { return false; }

protected:
    virtual QLineEdit* NewEdit(const stBIND&, const stCREATE& c) const
    {
        return new QLineEdit(c.pParent);
    }
    // Why the text is refused; empty when the field takes it. An address binding follows the
    // address rule.
    virtual QString Reason(const stBOUND& b, const QString& strText) const
    {
        return RefusedText::AddressReason(strText, b.bind.eAddress);
    }
    // The record's value as the edit shows it.
    virtual std::string Format(const stBOUND& b) const
    {
        return b.pFunc->FormatField(*b.pField).value_or("");
    }
    // The field's bytes for a text; nothing for a text the field refuses.
    virtual std::optional<std::vector<uint8_t>> Parse(const stBOUND& b,
                                                      std::string_view strText) const
    {
        std::string strError;
        return b.pFunc->ParseField(*b.pField, strText, strError);
    }

private:
    std::optional<std::vector<uint8_t>> ShownBytes(const stBOUND& b, const QWidget* pWidget) const
    {
        const auto* pEdit = qobject_cast<const QLineEdit*>(pWidget);
        if (pEdit == nullptr || b.pField == nullptr || b.pFunc == nullptr)
            return std::nullopt;
        const QByteArray utf8 = pEdit->text().toUtf8();
        return Parse(b, std::string_view(utf8.constData(), size_t(utf8.size())));
    }
};

// Hexadecimal bytes, two digits a byte; the boxes of one byte also take a single digit.
class CHexKind : public CEditKind
{
protected:
    QString Reason(const stBOUND& b, const QString& strText) const override
    {
        if (b.pField != nullptr && b.pField->wBytes == 1)
            return RefusedText::HexByteReason(strText);
        const QByteArray utf8 = strText.toUtf8();
        if (CEditKind::Parse(b, std::string_view(utf8.constData(), size_t(utf8.size()))))
            return {};
        const QString strReason = RefusedText::HexByteReason(strText);
        return !strReason.isEmpty() ? strReason : RefusedText::HexByteReason(QString());
    }
    std::optional<std::vector<uint8_t>> Parse(const stBOUND& b,
                                              std::string_view strText) const override
    {
        std::string strTrimmed(TrimText(strText));
        if (strTrimmed.size() == 1 && b.pField->wBytes == 1)
            strTrimmed.insert(strTrimmed.begin(), '0');
        return CEditKind::Parse(b, strTrimmed);
    }
};

// UTF-8 text in the field's bytes (less the closing NUL where one is kept): longer text is cut
// on a character boundary, the rest NUL.
class CTextKind : public CEditKind
{
protected:
    QLineEdit* NewEdit(const stBIND& bind, const stCREATE& c) const override
    {
        auto* pEdit = new QLineEdit(c.pParent);
        if (c.pField == nullptr)
            return pEdit;
        if (bind.bKeepNul)
            pEdit->setValidator(new CByteLimitValidator(c.pField->wBytes - 1, pEdit));
        else
            pEdit->setMaxLength(c.pField->wBytes); // bytes are checked again when stored
        return pEdit;
    }
    std::string Format(const stBOUND& b) const override
    {
        const std::vector<uint8_t> vBytes =
            b.pFunc->ReadFieldBytes(*b.pField).value_or(std::vector<uint8_t>{});
        const auto itEnd = std::find(vBytes.begin(), vBytes.end(), uint8_t(0));
        return std::string(vBytes.begin(), itEnd);
    }
    std::optional<std::vector<uint8_t>> Parse(const stBOUND& b,
                                              std::string_view strText) const override
    {
        // The text as the record holds it goes back unchanged: a text another tool stored
        // without its closing NUL is not cut because a page beside it was applied.
        if (strText == Format(b))
            if (std::optional<std::vector<uint8_t>> vNow = b.pFunc->ReadFieldBytes(*b.pField))
                return vNow;
        std::vector<uint8_t> vBytes(b.pField->wBytes, 0);
        const size_t nRoom = b.pField->wBytes - (b.bind.bKeepNul && b.pField->wBytes > 0 ? 1 : 0);
        const size_t nFit = FieldCatalog::Utf8Fit(strText, nRoom);
        std::copy_n(reinterpret_cast<const uint8_t*>(strText.data()), nFit, vBytes.begin());
        return vBytes;
    }
};

// A password of digits, one character code a byte, unused bytes 0: the edit takes the digits 0
// to 9 only (other scripts' digits have no one-byte code the panel knows), no more than the
// field has bytes, and shows the stored characters up to the first 0.
class CDigitsKind : public CEditKind
{
protected:
    QLineEdit* NewEdit(const stBIND&, const stCREATE& c) const override
    {
        auto* pEdit = new QLineEdit(c.pParent);
        const int nBytes = c.pField != nullptr ? c.pField->wBytes : 0;
        pEdit->setMaxLength(std::max(nBytes, 1));
        pEdit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(nBytes)), pEdit));
        return pEdit;
    }
    std::string Format(const stBOUND& b) const override
    {
        const std::vector<uint8_t> vBytes =
            b.pFunc->ReadFieldBytes(*b.pField).value_or(std::vector<uint8_t>{});
        return std::string(vBytes.begin(), std::find(vBytes.begin(), vBytes.end(), uint8_t(0)));
    }
    // Text that is not all digits or longer than the field stores nothing.
    std::optional<std::vector<uint8_t>> Parse(const stBOUND& b,
                                              std::string_view strText) const override
    {
        if (strText.size() > b.pField->wBytes ||
            !std::all_of(strText.begin(), strText.end(),
                         [](char ch) { return ch >= '0' && ch <= '9'; }))
            return std::nullopt;
        std::vector<uint8_t> vBytes(b.pField->wBytes, 0);
        std::copy(strText.begin(), strText.end(), vBytes.begin());
        return vBytes;
    }
};

// An IPv4 address of four bytes, first byte first. While its automatic choice is checked it
// shows, read only, the address the controller reports in use and stores nothing.
class CIpKind : public CEditKind
{
public:
    void Fill(const stBOUND& b, QWidget* pWidget, bool bConnected) const override
    {
        CEditKind::Fill(b, pWidget, bConnected);
        if (auto* pEdit = qobject_cast<QLineEdit*>(pWidget);
            pEdit != nullptr && b.bind.nAutoId != 0)
            pEdit->setReadOnly(b.Automatic());
    }
    bool Store(const stBOUND& b, QWidget* pWidget) const override
    {
        return !b.Automatic() && CEditKind::Store(b, pWidget);
    }
    bool Refuses(const stBOUND& b, QWidget* pWidget) const override
    {
        // An address the controller chooses stores nothing, so it refuses nothing.
        if (b.Automatic())
            return RefusedText::Check(qobject_cast<QLineEdit*>(pWidget), QString());
        return CEditKind::Refuses(b, pWidget);
    }
    bool Differs(const stBOUND& b, const QWidget* pWidget) const override
    {
        return !b.Automatic() && CEditKind::Differs(b, pWidget);
    }

protected:
    QLineEdit* NewEdit(const stBIND&, const stCREATE& c) const override
    {
        return new CIpAddressEdit(c.pParent);
    }
    std::string Format(const stBOUND& b) const override
    {
        std::optional<std::vector<uint8_t>> vBytes;
        if (b.Automatic())
            vBytes = b.bind.fnInUse ? b.bind.fnInUse(*b.pFunc) : std::nullopt;
        else
            vBytes = b.pFunc->ReadFieldBytes(*b.pField);
        CIpAddressEdit::Bytes aby{};
        if (vBytes)
            std::copy_n(vBytes->begin(), std::min(aby.size(), vBytes->size()), aby.begin());
        return CIpAddressEdit::Format(aby).toStdString();
    }
    std::optional<std::vector<uint8_t>> Parse(const stBOUND& b,
                                              std::string_view strText) const override
    {
        const std::optional<CIpAddressEdit::Bytes> aby =
            CIpAddressEdit::Parse(QString::fromUtf8(strText.data(), qsizetype(strText.size())));
        if (!aby || b.pField->wBytes != aby->size())
            return std::nullopt;
        return std::vector<uint8_t>(aby->begin(), aby->end());
    }
};

// Time of day: the hour field (strField) and the minute field (strField2), written together.
// A stored hour or minute outside the day (an erased entry reads hour 31, minute 63) shows the
// blank text and keeps its marker: a blank picker stores nothing. The blank is the picker's
// lowest time, midnight with 0 seconds; a time the record holds is shown one second later,
// which the format hides, so that midnight itself stays a time.
class CTimeKind : public CBindKind
{
public:
    QWidget* Create(CPageBinder& binder, const stBIND& bind, const stCREATE& c) const override
    {
        auto* pTime = new QTimeEdit(c.pParent);
        pTime->setDisplayFormat(QStringLiteral("HH : mm : '00'"));
        pTime->setMinimumTime(s_timeBlank);
        pTime->setSpecialValueText(QStringLiteral("-- : -- : --"));
        pTime->setTime(s_timeBlank);
        pTime->setCurrentSection(QDateTimeEdit::HourSection);
        binder.Bind(bind, pTime);
        return pTime;
    }
    void Attach(CPageBinder& binder, const stBOUND& b, QWidget* pWidget,
                std::function<void()> fnChanged) const override
    {
        binder.RegisterControl(b.bind.nId, pWidget);
        if (auto* pTime = qobject_cast<QTimeEdit*>(pWidget))
            QObject::connect(pTime, &QTimeEdit::timeChanged, &binder, std::move(fnChanged));
    }
    void Fill(const stBOUND& b, QWidget* pWidget, bool bConnected) const override
    {
        if (auto* pTime = qobject_cast<QTimeEdit*>(pWidget))
            pTime->setTime(Stored(b, bConnected).value_or(s_timeBlank));
    }
    std::optional<int32_t> Shown(const stBOUND&, const QWidget* pWidget) const override
    {
        const std::optional<QTime> time = Picked(pWidget);
        return time ? std::optional<int32_t>(time->hour()) : std::nullopt;
    }
    bool Store(const stBOUND& b, QWidget* pWidget) const override
    {
        const std::optional<QTime> time = Picked(pWidget);
        if (b.pFunc == nullptr || b.pField == nullptr || b.pField2 == nullptr || !time)
            return false;
        b.pFunc->StoreField(*b.pField, time->hour());
        b.pFunc->StoreField(*b.pField2, time->minute());
        return true;
    }
    FieldCatalog::stSPAN Covers(const stBOUND& b) const override
    {
        if (b.pField == nullptr || b.pField2 == nullptr)
            return {};
        return Joined(SpanOfField(*b.pField), b.pField2->wAddress, b.pField2->wBytes);
    }
    bool Differs(const stBOUND& b, const QWidget* pWidget) const override
    {
        // Hour and minute together: a change of the minute alone is a change too. A blank
        // picker never differs, so the marker is not overwritten.
        const std::optional<QTime> time = Picked(pWidget);
        if (!time)
            return false;
        if (b.bind.fnCommand)
            return true;
        const std::optional<QTime> stored = Stored(b, true);
        return !stored || stored->hour() != time->hour() || stored->minute() != time->minute();
    }

private:
    static inline const QTime s_timeBlank{0, 0, 0};

    // The record's time of day as the picker shows it; nothing for a blank (no connection, an
    // hour or minute outside the day).
    static std::optional<QTime> Stored(const stBOUND& b, bool bConnected)
    {
        const std::optional<int32_t> nHour = b.FillValue(bConnected);
        if (!nHour || b.pFunc == nullptr || b.pField2 == nullptr)
            return std::nullopt;
        const std::optional<int32_t> nMinute = b.pFunc->ReadField(*b.pField2);
        if (!nMinute || *nHour < 0 || *nHour > 23 || *nMinute < 0 || *nMinute > 59)
            return std::nullopt;
        return QTime(*nHour, *nMinute, 1);
    }
    // The time the picker shows; nothing while it shows the blank.
    static std::optional<QTime> Picked(const QWidget* pWidget)
    {
        const auto* pTime = qobject_cast<const QTimeEdit*>(pWidget);
        if (pTime == nullptr || pTime->time() == s_timeBlank)
            return std::nullopt;
        return pTime->time();
    }
};

// A button of a live panel: it shows what the controller reports and sends a command when
// clicked; the record holds nothing of it.
class CCommandKind : public CBindKind
{
public:
    QWidget* Create(CPageBinder& binder, const stBIND& bind, const stCREATE& c) const override
    {
        auto* pButton = new QRadioButton(c.strText, c.pParent);
        binder.Bind(bind, pButton);
        return pButton;
    }
    void Attach(CPageBinder& binder, const stBOUND& b, QWidget* pWidget,
                std::function<void()> fnChanged) const override
    {
        binder.RegisterControl(b.bind.nId, pWidget);
        if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
        {
            pButton->setCheckable(!b.bind.bShowOnly);
            QObject::connect(pButton, &QAbstractButton::clicked, &binder, std::move(fnChanged));
        }
    }
    void Fill(const stBOUND& b, QWidget* pWidget, bool bConnected) const override
    {
        auto* pButton = qobject_cast<QAbstractButton*>(pWidget);
        if (pButton == nullptr)
            return;
        const std::optional<int32_t> nLive =
            bConnected && b.pFunc != nullptr && b.bind.fnLive ? b.bind.fnLive(*b.pFunc)
                                                              : std::nullopt;
        const bool bChecked = nLive.has_value() && *nLive == b.bind.nValue;
        // A value no button stands for leaves the whole group clear.
        QButtonGroup* pGroup = pButton->group();
        if (pGroup != nullptr)
            pGroup->setExclusive(false);
        pButton->setCheckable(true);
        pButton->setChecked(bChecked);
        // A button that never checks itself is checkable only while the live value checks it.
        if (b.bind.bShowOnly)
            pButton->setCheckable(bChecked);
        if (pGroup != nullptr)
            pGroup->setExclusive(true);
    }
    // A click sends the value the button stands for, whatever it shows.
    std::optional<int32_t> Shown(const stBOUND& b, const QWidget*) const override
    {
        return b.bind.nValue;
    }
    bool IsClick() const override { return true; }
    bool Follows() const override { return false; }
};

// Command text over the bytes of the binding's registers: hexadecimal, or characters where
// they read while the codec's check box is checked. A text that does not read is never
// guessed at: its box is marked with the reason and the offending piece is selected.
class CCmdTextKind : public CBindKind
{
public:
    QWidget* Create(CPageBinder& binder, const stBIND& bind, const stCREATE& c) const override
    {
        auto* pEdit = new QLineEdit(c.pParent);
        binder.Bind(bind, pEdit);
        return pEdit;
    }
    void Attach(CPageBinder& binder, const stBOUND& b, QWidget* pWidget,
                std::function<void()> fnChanged) const override
    {
        binder.RegisterControl(b.bind.nId, pWidget);
        auto* pEdit = qobject_cast<QLineEdit*>(pWidget);
        if (pEdit == nullptr || b.bind.pCmdText == nullptr)
            return;
        // Stored when the box is left, not while it is typed.
        QObject::connect(pEdit, &QLineEdit::editingFinished, &binder, std::move(fnChanged));
        // The check shows the same bytes the other way; a text that does not read stays.
        const stCMDTEXT& codec = *b.bind.pCmdText;
        if (auto* pCheck = qobject_cast<QAbstractButton*>(binder.Control(codec.nCharId)))
            QObject::connect(
                pCheck, &QAbstractButton::toggled, pEdit,
                [pEdit, nLimit = codec.nLimit](bool bChar)
                {
                    const QByteArray utf8 = pEdit->text().toUtf8();
                    pEdit->setText(QString::fromStdString(CommandText::Reformat(
                        std::string_view(utf8.constData(), size_t(utf8.size())), bChar, nLimit)));
                });
    }
    void Fill(const stBOUND& b, QWidget* pWidget, bool bConnected) const override
    {
        auto* pEdit = qobject_cast<QLineEdit*>(pWidget);
        if (pEdit == nullptr || b.bind.pCmdText == nullptr)
            return;
        RefusedText::Clear(pEdit);
        std::string strText;
        if (bConnected)
            if (const auto vRegisters = Registers(b))
                strText = CommandText::Format(b.bind.pCmdText->fnBytes(*vRegisters), CharShown(b));
        pEdit->setText(QString::fromStdString(strText));
    }
    std::optional<int32_t> Shown(const stBOUND&, const QWidget*) const override
    {
        return std::nullopt;
    }
    bool Refuses(const stBOUND& b, QWidget* pWidget) const override
    {
        auto* pEdit = qobject_cast<QLineEdit*>(pWidget);
        return pEdit != nullptr && b.bind.pCmdText != nullptr && !Read(b, *pEdit).Ok();
    }
    bool Store(const stBOUND& b, QWidget* pWidget) const override
    {
        auto* pEdit = qobject_cast<QLineEdit*>(pWidget);
        const auto vRegisters = Registers(b);
        if (pEdit == nullptr || !vRegisters)
            return false;
        const std::vector<uint8_t> vImage = Image(b, *vRegisters, Read(b, *pEdit));
        return !vImage.empty() && b.pFunc->StoreSpan(Covers(b), vImage);
    }
    bool Differs(const stBOUND& b, const QWidget* pWidget) const override
    {
        const auto vRegisters = Registers(b);
        if (pWidget == nullptr || !vRegisters)
            return false;
        const CommandText::stPARSE parsed = Parsed(b, *pWidget);
        return parsed.Ok() && Image(b, *vRegisters, parsed) != *vRegisters;
    }
    bool TakesCommand() const override { return false; }
    bool WritesChangesOnly() const override { return true; }
    bool OwnsSpan() const override { return true; }

private:
    std::optional<std::vector<uint8_t>> Registers(const stBOUND& b) const
    {
        if (b.pFunc == nullptr || b.pField == nullptr || b.bind.pCmdText == nullptr ||
            !b.bind.pCmdText->fnBytes || !b.bind.pCmdText->fnImage)
            return std::nullopt;
        return b.pFunc->ReadSpan(Covers(b));
    }
    static bool CharShown(const stBOUND& b)
    {
        const auto* pCheck =
            b.pBinder != nullptr
                ? qobject_cast<const QAbstractButton*>(b.pBinder->Control(b.bind.pCmdText->nCharId))
                : nullptr;
        return pCheck != nullptr && pCheck->isChecked();
    }
    // The text of the box read; one that does not read is marked with the reason and its
    // offending piece selected, one that reads is cleared of a mark.
    static CommandText::stPARSE Read(const stBOUND& b, QLineEdit& edit)
    {
        const QByteArray utf8 = edit.text().toUtf8();
        const std::string_view strText(utf8.constData(), size_t(utf8.size()));
        CommandText::stPARSE parsed = Parse(b, strText);
        if (parsed.Ok())
        {
            RefusedText::Clear(&edit);
            return parsed;
        }
        const stCMDTEXT& codec = *b.bind.pCmdText;
        RefusedText::Mark(&edit, RefusedText::Reason(parsed, strText, codec.nLimit, codec.bChecksum));
        edit.setSelection(int(QString::fromUtf8(utf8.left(int(parsed.nOffset))).size()),
                          int(parsed.nLength));
        return parsed;
    }
    // The text of the box read, the box left as it is.
    static CommandText::stPARSE Parsed(const stBOUND& b, const QWidget& widget)
    {
        const auto* pEdit = qobject_cast<const QLineEdit*>(&widget);
        const QByteArray utf8 = pEdit != nullptr ? pEdit->text().toUtf8() : QByteArray();
        return Parse(b, std::string_view(utf8.constData(), size_t(utf8.size())));
    }
    static CommandText::stPARSE Parse(const stBOUND& b, std::string_view strText)
    {
        const stCMDTEXT& codec = *b.bind.pCmdText;
        return codec.bChecksum ? CommandText::ParseWithChecksum(strText, codec.nLimit)
                               : CommandText::Parse(strText, codec.nLimit);
    }
    static std::vector<uint8_t> Image(const stBOUND& b, const std::vector<uint8_t>& vRegisters,
                                      const CommandText::stPARSE& parsed)
    {
        if (b.pBinder == nullptr)
            return {};
        return b.bind.pCmdText->fnImage(*b.pBinder, vRegisters,
                                        parsed.Ok() ? &parsed.vBytes : nullptr);
    }
};

const CRadioKind s_radio;
const CCheckKind s_check;
const CListKind s_list;
const CSpinKind s_spin;
const CRealSpinKind s_realSpin;
const CSliderKind s_slider;
const CTextKind s_text;
const CHexKind s_edit; // hexadecimal bytes: the catalogue's own text
const CIpKind s_ip;
const CDigitsKind s_digits;
const CTimeKind s_time;
const CCommandKind s_command;
const CCmdTextKind s_cmdText;
} // namespace

const CBindKind& BindKind(EBind eKind)
{
    switch (eKind)
    {
    case EBind::Radio:
        return s_radio;
    case EBind::Check:
        return s_check;
    case EBind::List:
        return s_list;
    case EBind::Spin:
        return s_spin;
    case EBind::RealSpin:
        return s_realSpin;
    case EBind::Slider:
        return s_slider;
    case EBind::Text:
        return s_text;
    case EBind::Ip:
        return s_ip;
    case EBind::Hex:
        return s_edit;
    case EBind::Digits:
        return s_digits;
    case EBind::Time:
        return s_time;
    case EBind::Command:
        return s_command;
    case EBind::CmdText:
        return s_cmdText;
    }
    return s_check;
}
