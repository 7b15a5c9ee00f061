/*
 * Lays out one slider and label per equaliser band and binds each slider to a field name that
 * still contains {row}. ShowChannel then picks the microphone: it sets the binder's row, shows the
 * widget and refreshes the sliders from the record. Nothing here watches the channel or the
 * equaliser type, so ShowChannel has to be called again when either changes.
 */
#include "utility/pages/audio/SubGEQ.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>

namespace
{
const stTEXTITEM s_aTexts[] = {
    {5101, "IDC_STATIC_GEQ01"},
    {5102, "IDC_STATIC_GEQ02"},
    {5103, "IDC_STATIC_GEQ03"},
    {5104, "IDC_STATIC_GEQ04"},
    {5105, "IDC_STATIC_GEQ05"},
    {5106, "IDC_STATIC_GEQ06"},
    {5107, "IDC_STATIC_GEQ07"},
    {5108, "IDC_STATIC_GEQ08"},
    {5109, "IDC_STATIC_GEQ09"},
    {5110, "IDC_STATIC_GEQ10"},
};
} // namespace

CSubGEQ::CSubGEQ(CKordexFunc* pFunc, QWidget* pParent) : CBoundWidget(pFunc, pParent)
{
    setObjectName(QStringLiteral("6500"));
    SetTextTable(s_aTexts);
    auto* pGrid = new QGridLayout(this);
    pGrid->setContentsMargins(8, 8, 8, 8);
    pGrid->setHorizontalSpacing(24);
    for (int b = 0; b < s_nBands; ++b)
    {
        // Every move writes its one byte and waits for no answer; a stored value past the
        // sliders' range shows at their end and is written only when the slider moves.
        QSlider* pSlider = AddSlider(Slider(SliderId(b), FieldName("sound.mic{row}.geq.band%d", b + 1))
                                         .Range(-15, 15)
                                         .Timeout(0));
        pSlider->setTickPosition(QSlider::TicksBothSides);
        pSlider->setTickInterval(5);
        pSlider->setMinimumHeight(180);
        pGrid->addWidget(pSlider, 0, b, Qt::AlignHCenter);
        QLabel* pLabel = AddLabel(5101 + b);
        pLabel->setAlignment(Qt::AlignHCenter);
        pGrid->addWidget(pLabel, 1, b);
    }
    // The empty column after the last band takes the spare width, so the sliders stay together.
    pGrid->setColumnStretch(s_nBands, 1);
}

void CSubGEQ::ShowChannel(int nChannel)
{
    if (!IsConnected())
        return;
    const bool bMic = nChannel == 5 || nChannel == 6;
    if (!bMic || ReadField("sound.mic.eq_type").value_or(0) == 1)
    {
        m_nMic = 0;
        hide();
        return;
    }
    // Channel 5 gives microphone 1 and channel 6 gives 2. The row must be set before Refresh, or
    // the sliders would show the previous microphone's bands.
    m_nMic = nChannel - 4;
    Binder().SetRow(m_nMic);
    show();
    Refresh();
}
