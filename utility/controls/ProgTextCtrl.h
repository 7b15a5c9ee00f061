#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

// The arithmetic of the text progress bar, apart from any window.
namespace ProgText
{
// (position - minimum) / (maximum - minimum); 0 when the range is empty.
double Fraction(int nPosition, int nMin, int nMax);
int Percent(double dFraction);
// Width of the filled part for a width in pixels: its integer part.
int BarWidth(int nWidth, double dFraction);
// The text across the bar: the custom text when there is one, else the template with each
// "%d" shown as the percentage followed by a percent sign; nothing at 0 % or with an empty
// template.
QString BarText(const QString& strTemplate, const QString& strCustom, double dFraction);
// A new position repaints unless the bar keeps its width and the percentage is not 0.
bool NeedsRedraw(int nNewWidth, int nLastWidth, int nPercent);
} // namespace ProgText

// A progress bar that writes its text across itself in two colours: one over the filled part,
// the other over the rest. It repaints only when the visible bar changes.
class CProgTextCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit CProgTextCtrl(QWidget* pParent = nullptr);

    // Sets the position and empties the custom text; returns the previous position.
    int SetPos(int nPosition);
    int Pos() const { return m_nPosition; }
    void SetRange(int nMin, int nMax);
    // Shown instead of the percentage until the next SetPos.
    void SetCustomText(const QString& strText);
    QString CustomText() const { return m_strCustom; }
    // The percentage template ("%d" = the percentage); empty by default, as in the dialogs.
    void SetTemplate(const QString& strTemplate);
    // The text font: a copy at normal weight; repaints at once.
    void SetTextFont(const QFont& font);
    void SetColours(const QColor& clrBar, const QColor& clrBackground, const QColor& clrTextOnBack,
                    const QColor& clrTextOnBar);
    // The text as it is drawn now.
    QString ShownText() const;
    // Repaints requested by SetPos so far (tests check the redraw rule with it).
    int RedrawCount() const { return m_nRedraws; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    int m_nPosition = 0;
    int m_nMin = 0;
    int m_nMax = 100;
    QString m_strCustom;
    QString m_strTemplate;
    int m_nLastBarWidth = -1;
    int m_nRedraws = 0;
    QColor m_clrBar;
    QColor m_clrBackground;
    QColor m_clrTextOnBack;
    QColor m_clrTextOnBar;
    bool m_bOwnFont = false;
    QFont m_font;
};
