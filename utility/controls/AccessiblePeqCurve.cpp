/*
 * Presents the equaliser curve window to assistive tools as a slider. Once installed, the factory
 * gives Qt an interface object for a curve window. That object asks the window for its highlighted
 * band and gain on each call and keeps no copy, and a new value goes back to the window as a
 * request.
 */
#include "utility/controls/AccessiblePeqCurve.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>

#include "utility/controls/WndPEQ.h"

namespace
{
class CAccessiblePeqCurve : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit CAccessiblePeqCurve(CWndPEQ* pCurve) : QAccessibleWidget(pCurve, QAccessible::Slider)
    {
    }

    CWndPEQ* Curve() const { return static_cast<CWndPEQ*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType eType) override
    {
        // The value interface is a second base class, so its pointer differs from the object's and
        // the cast has to be made here.
        if (eType == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(eType);
    }

    QString text(QAccessible::Text eText) const override
    {
        if (eText == QAccessible::Value)
            return QString::number(Gain());
        return QAccessibleWidget::text(eText);
    }

    QVariant currentValue() const override { return Gain(); }
    void setCurrentValue(const QVariant& value) override
    {
        // With no band highlighted there is nothing to move, so the request is dropped.
        const int nBand = Curve()->Highlight();
        if (nBand < 0 || nBand >= CWndPEQ::s_nBands)
            return;
        // Rounded first, then limited: 3.6 asks for 4 and 40 for 25.
        const int nGain = std::clamp(int(std::lround(value.toDouble())), PeqCurve::s_nMinGain,
                                     PeqCurve::s_nMaxGain);
        Curve()->AskGain(nGain);
    }
    QVariant maximumValue() const override { return PeqCurve::s_nMaxGain; }
    QVariant minimumValue() const override { return PeqCurve::s_nMinGain; }
    QVariant minimumStepSize() const override { return 1; }

private:
    int Gain() const
    {
        const int nBand = Curve()->Highlight();
        return nBand >= 0 && nBand < CWndPEQ::s_nBands ? Curve()->BandGain(nBand) : 0;
    }
};

QAccessibleInterface* Factory(const QString& strClass, QObject* pObject)
{
    Q_UNUSED(strClass);
    if (auto* pCurve = qobject_cast<CWndPEQ*>(pObject))
        return new CAccessiblePeqCurve(pCurve);
    // Null leaves the object to Qt's other factories.
    return nullptr;
}
} // namespace

namespace AccessiblePeqCurve
{
void Install()
{
    // The static is initialised once, so repeated calls do not add the factory again.
    static const bool s_bInstalled = []
    {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(s_bInstalled);
}
} // namespace AccessiblePeqCurve
