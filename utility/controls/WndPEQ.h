#pragma once

#include <array>

#include <QImage>
#include <QWidget>

#include "utility/controls/PeqCurve.h"

class QPainter;

// The response curve of a five-band parametric equaliser: a black grid (logarithmic frequency,
// 5 dB levels), the summed response in green and each band's three handles. The user drags a
// band's centre to change its frequency and gain and its side points to change its Q; the
// window reports what the pointer asks for and the owner decides what to store. It holds the
// bands' values, never the record. By keyboard: 1 to 5 (or Page Up / Page Down) choose a band,
// Left/Right move its centre one column (a frequency step), Up/Down one decibel, + and - change
// its Q; each key asks for what the same drag of the handle would.
class CWndPEQ : public QWidget
{
    Q_OBJECT

public:
    static constexpr int s_nBands = 5;
    enum EDrag
    {
        DRAG_CENTRE = -1,
        DRAG_LEFT = 0,
        DRAG_RIGHT = 1,
    };

    explicit CWndPEQ(QWidget* pParent = nullptr);

    // Takes a band's values and recomputes its response and handles (no redraw).
    void SetBand(int nBand, int nHz, int nQ, int nGain);
    void SetHighlight(int nBand);
    int Highlight() const { return m_nHighlight; }
    int DragBand() const { return m_nDragBand; }
    int DragKind() const { return m_nDragKind; }
    // The band's values as last set.
    int BandHz(int nBand) const { return m_aBands[size_t(nBand)].nHz; }
    int BandQ(int nBand) const { return m_aBands[size_t(nBand)].nQ; }
    int BandGain(int nBand) const { return m_aBands[size_t(nBand)].nGain; }
    const PeqCurve::stBANDPOINTS& Points(int nBand) const { return m_aPoints[size_t(nBand)]; }
    // The summed level at a column, and the row it is drawn at.
    float SumAt(int nColumn) const;
    int CurveRow(int nColumn) const { return PeqCurve::RowOf(SumAt(nColumn)); }

    // Draws grid, curve and handles (the paint event draws this into the window).
    void Render(QPainter& painter) const;
    static QImage Background();
    // Asks for the chosen band at this gain, its frequency kept (as the Up and Down keys do);
    // assistive tools set the curve's value through it.
    void AskGain(int nGain);

signals:
    // The pointer went down on a band's handle.
    void BandPressed(int nBand);
    // A drag asks for a band's centre at this frequency and gain.
    void CentreDragged(int nBand, int nHz, int nGain);
    // A drag asks for a band's Q.
    void QDragged(int nBand, int nQ);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    // Tells assistive tools the chosen band's gain, the curve's value.
    void TellGain();

    QImage m_imgBackground;
    std::array<PeqCurve::Levels, s_nBands> m_aLevels{};
    std::array<PeqCurve::stBANDPOINTS, s_nBands> m_aPoints{};
    // Each band's values, so that a drag or a key starts from them.
    struct stVALUES
    {
        int nHz = 0;
        int nQ = 0;
        int nGain = 0;
    };
    std::array<stVALUES, s_nBands> m_aBands{};
    QPoint m_ptPress;
    PeqCurve::stCENTREDRAG m_pressValue{};
    PeqCurve::stPOINT m_pressCentre;
    int m_nHighlight = 0;
    int m_nDragBand = -1;
    int m_nDragKind = DRAG_CENTRE;
};

// The frame around the curve: the level labels -25 to 25 dB on its left and the curve window
// inside it (26 pixels from the left, 5 from the top).
class CPeqFrame : public QWidget
{
    Q_OBJECT

public:
    static constexpr int s_nWidth = 415;
    static constexpr int s_nHeight = 210;
    explicit CPeqFrame(QWidget* pParent = nullptr);
    CWndPEQ* Curve() const { return m_pCurve; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    CWndPEQ* m_pCurve;
};
