/*
 * Keeps a band list, a response curve and the record in step for one microphone. Band reads a band
 * from the record with defaults filled in, and it is the source for both the list and the curve. A
 * drag or a reset button changes a copy of that band, StoreBand stores and writes it, and
 * RefreshList then shows what the record holds. The microphone number is 0 while the widget is
 * hidden, which turns refreshing and storing off, so ShowChannel must set it and the binder's row
 * before anything else works.
 */
#include "utility/pages/audio/SubPEQ.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "protocol/KordexFunc.h"
#include "utility/base/Announcer.h"
#include "utility/base/LangText.h"
#include "utility/controls/WndPEQ.h"

namespace
{
constexpr int s_nDefaultAll = 7003;
constexpr int s_nFlattenAll = 7004;
constexpr int s_nColumns = 4;

const stTEXTITEM s_aTexts[] = {
    {7001, "IDC_SUBPEQ_STATIC_BAND"},
    {7003, "IDC_SUBPEQ_BUTTON_DEFAULT"},
    {7004, "IDC_SUBPEQ_BUTTON_FLAT"},
};

// Bands count from 0 in the code and from 1 in field names: band 0 with "q" gives
// "sound.mic{row}.peq.band1.q". The {row} part stays in the name for the binder to fill with the
// microphone.
std::string BandField(int nBand, const char* pszPart)
{
    return FieldName("sound.mic{row}.peq.band%d.%s", nBand + 1, pszPart);
}

// The band list. A table tells assistive tools that its current cell has the focus whenever
// the cell changes; a band chosen on the curve moves the cell while the curve keeps the focus,
// so the list tells it only while it has the focus itself.
class CBandTable : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        // Without the focus, the call goes past the table classes straight to QAbstractItemView,
        // which still does the view's own work for a new current cell.
        if (hasFocus())
            QTableWidget::currentChanged(current, previous);
        else
            QAbstractItemView::currentChanged(current, previous);
    }
};
} // namespace

CSubPEQ::CSubPEQ(CKordexFunc* pFunc, QWidget* pParent)
    : CBoundWidget(pFunc, pParent), m_pList(new CBandTable(s_nBands, s_nColumns, this)),
      m_pFrame(new CPeqFrame(this))
{
    setObjectName(QStringLiteral("7000"));
    SetTextTable(s_aTexts);
    Register(7002, m_pList);
    Register(7005, m_pFrame);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setShowGrid(true);
    m_pList->verticalHeader()->hide();
    m_pList->horizontalHeader()->setSectionsClickable(false);
    m_pList->setFixedWidth(300);
    m_pList->setFixedHeight(CPeqFrame::s_nHeight - 30);
    for (int b = 0; b < s_nBands; ++b)
    {
        auto* pItem = new QTableWidgetItem(QStringLiteral("#%1").arg(b + 1));
        // The first cell carries the band index. SelectedBand, SelectBand and RefreshList look the
        // band up there instead of relying on the row number.
        pItem->setData(Qt::UserRole, b);
        m_pList->setItem(b, 0, pItem);
        for (int c = 1; c < s_nColumns; ++c)
        {
            auto* pValue = new QTableWidgetItem;
            pValue->setTextAlignment(Qt::AlignCenter);
            m_pList->setItem(b, c, pValue);
        }
    }
    // RefreshList changes only cell texts and the curve, not the selection, so this connection
    // does not call itself again.
    connect(m_pList, &QTableWidget::itemSelectionChanged, this, [this] { RefreshList(); });
    connect(Curve(), &CWndPEQ::BandPressed, this,
            [this](int nBand)
            {
                // SelectBand blocks the list's signals, so the refresh that a click in the list
                // would cause has to be called here.
                SelectBand(nBand);
                RefreshList();
            });
    connect(Curve(), &CWndPEQ::CentreDragged, this, &CSubPEQ::OnCentreDragged);
    connect(Curve(), &CWndPEQ::QDragged, this, &CSubPEQ::OnQDragged);

    auto* pGrid = new QGridLayout(this);
    pGrid->setContentsMargins(8, 8, 8, 8);
    pGrid->setHorizontalSpacing(16);
    pGrid->addWidget(AddLabel(7001, ELabelStyle::SectionLight), 0, 0);
    pGrid->addWidget(m_pList, 1, 0);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(AddButton(s_nDefaultAll));
    pButtons->addWidget(AddButton(s_nFlattenAll));
    pButtons->addStretch(1);
    pGrid->addLayout(pButtons, 2, 0);
    pGrid->addWidget(m_pFrame, 0, 1, 3, 1, Qt::AlignTop);
    pGrid->setColumnStretch(2, 1);
    pGrid->setRowStretch(3, 1);
}

CWndPEQ* CSubPEQ::Curve() const
{
    return m_pFrame->Curve();
}

void CSubPEQ::ApplyTexts()
{
    CBoundWidget::ApplyTexts();
    const QStringList lstCaptions = LangText::Shown("IDC_SUBPEQ_LIST_BAND_HDR").split(u'|');
    QStringList lstHeader;
    for (int c = 0; c < s_nColumns; ++c)
        lstHeader << (c < lstCaptions.size() ? lstCaptions[c] : QString());
    m_pList->setHorizontalHeaderLabels(lstHeader);
    // The curve's name until a band is shown on it, and its keys.
    Curve()->setAccessibleName(LangText::Text("IDS_PEQ_CURVE"));
    Curve()->setAccessibleDescription(LangText::Text("IDS_PEQ_KEYS"));
    m_pList->setColumnWidth(0, 40);
    // The three value columns share what the 40 pixel band column and the frame leave. With a
    // frame of 1 pixel that is (300 - 2 - 40) / 3 = 86 pixels each.
    const int nRest = (m_pList->width() - 2 * m_pList->frameWidth() - 40) / 3;
    for (int c = 1; c < s_nColumns; ++c)
        m_pList->setColumnWidth(c, nRest);
    RefreshList();
}

// A frequency or Q that is 0 or cannot be read becomes its default, while a gain of 0 is a real
// value and stays. For band index 2 with frequency 0, Q 0 and gain 4 the result is {360, 10, 4}.
CSubPEQ::stBAND CSubPEQ::Band(int nBand) const
{
    const int nHz = ReadField(BandField(nBand, "frequency")).value_or(0);
    const int nQ = ReadField(BandField(nBand, "q")).value_or(0);
    return {nHz != 0 ? nHz : s_anDefaultHz[size_t(nBand)], nQ != 0 ? nQ : s_nDefaultQ,
            ReadField(BandField(nBand, "gain")).value_or(0)};
}

void CSubPEQ::ShowChannel(int nChannel)
{
    if (!IsConnected())
        return;
    const bool bMic = nChannel == 5 || nChannel == 6;
    // A type that cannot be read counts as 0 and hides this widget; CSubGEQ makes the opposite
    // choice on the same value, so for a microphone one of the two shows.
    if (!bMic || ReadField("sound.mic.eq_type").value_or(0) != 1)
    {
        m_nMic = 0;
        hide();
        return;
    }
    m_nMic = nChannel - 4;
    Binder().SetRow(m_nMic);
    // Empty fields show their defaults; they are stored only with the user's next change.
    for (int b = 0; b < s_nBands; ++b)
    {
        // All bands are set here because RefreshList updates the curve for the selected band only.
        const stBAND band = Band(b);
        Curve()->SetBand(b, band.nHz, band.nQ, band.nGain);
    }
    Curve()->update();
    show();
    SelectBand(0);
    RefreshList();
}

int CSubPEQ::SelectedBand() const
{
    const QList<QTableWidgetItem*> lstSelected = m_pList->selectedItems();
    // Returns -1 when no row is selected. Rows are selected whole and one at a time, so the first
    // selected item is enough to find the row.
    return lstSelected.isEmpty() ? -1 : m_pList->item(lstSelected.front()->row(), 0)->data(Qt::UserRole).toInt();
}

void CSubPEQ::SelectBand(int nBand)
{
    for (int r = 0; r < s_nBands; ++r)
        if (m_pList->item(r, 0)->data(Qt::UserRole).toInt() == nBand)
        {
            // Clearing and selecting would otherwise emit selection changes and run RefreshList in
            // between, with no band or a half-made selection. Callers refresh once afterwards.
            const QSignalBlocker block(m_pList);
            m_pList->clearSelection();
            m_pList->selectRow(r);
            m_pList->setCurrentCell(r, 0);
            m_pList->scrollToItem(m_pList->item(r, 0));
        }
}

void CSubPEQ::RefreshList()
{
    if (!IsConnected() || m_nMic == 0)
        return;
    m_bListFilled = false;
    const int nSelected = SelectedBand();
    for (int r = 0; r < s_nBands; ++r)
    {
        const int b = m_pList->item(r, 0)->data(Qt::UserRole).toInt();
        const stBAND band = Band(b);
        m_pList->item(r, 1)->setText(QString::number(band.nHz));
        m_pList->item(r, 2)->setText(QString::number(band.nGain));
        m_pList->item(r, 3)->setText(QString::number(band.nQ));
        // With no selection nSelected is -1 and matches no band: the list is filled, and the curve
        // and its description stay as they are.
        if (b == nSelected)
        {
            Curve()->SetHighlight(b);
            Curve()->SetBand(b, band.nHz, band.nQ, band.nGain);
            Curve()->update();
            DescribeBand(b, band);
        }
    }
    m_bListFilled = true;
}

void CSubPEQ::DescribeBand(int nBand, const stBAND& band)
{
    // What a screen reader says of the curve: the chosen band, its frequency and Q, captioned
    // like the list's columns, and then its value, the gain.
    const QStringList lstCaptions = LangText::Shown("IDC_SUBPEQ_LIST_BAND_HDR").split(u'|');
    auto caption = [&lstCaptions](int c)
    { return c < lstCaptions.size() ? lstCaptions[c] : QString(); };
    const QString strBand = QStringLiteral("%1 #%2, %3 %4, %5 %6")
                                .arg(caption(0))
                                .arg(nBand + 1)
                                .arg(caption(1))
                                .arg(band.nHz)
                                .arg(caption(3))
                                .arg(band.nQ);
    const QString strName =
        QStringLiteral("%1: %2, %3").arg(LangText::Text("IDS_PEQ_CURVE"), strBand, caption(2));
    // An unchanged name ends here, so repeated refreshes do not announce the same band again. The
    // gain is not part of the text, so a change of gain alone is not announced by this method.
    if (strName == Curve()->accessibleName())
        return;
    Curve()->setAccessibleName(strName);
    // A screen reader says a name change of the focused control once only: a band chosen or
    // moved by the keys is told as a notice as well (its gain is the curve's value).
    if (Curve()->hasFocus())
        Announcer::Say(Curve(), strBand);
}

bool CSubPEQ::StoreBand(int nBand, const stBAND& band)
{
    // The comparison is with the band as shown, defaults included. Handing back an untouched band
    // therefore writes nothing and leaves its empty fields empty.
    if (!IsConnected() || m_nMic == 0 || band == Band(nBand))
        return false;
    const stFIELD* pHz = Binder().Field(BandField(nBand, "frequency"));
    const stFIELD* pQ = Binder().Field(BandField(nBand, "q"));
    const stFIELD* pGain = Binder().Field(BandField(nBand, "gain"));
    // All three fields are looked up before the first is stored, so a missing one cannot leave the
    // band half changed.
    if (pHz == nullptr || pQ == nullptr || pGain == nullptr)
        return false;
    // The whole entry is stored, so a default that was only shown becomes the band's value.
    Func()->StoreField(*pHz, band.nHz);
    Func()->StoreField(*pQ, band.nQ);
    Func()->StoreField(*pGain, band.nGain);
    // The span is named by the band's prefix, which takes frequency, Q and gain together in one
    // write.
    Func()->WriteSpan(Binder().SpanOf(FieldName("sound.mic{row}.peq.band%d", nBand + 1)), 0);
    return true;
}

void CSubPEQ::OnCentreDragged(int nBand, int nHz, int nGain)
{
    // The dragged band becomes the selected one first, so that RefreshList redraws and describes
    // this band. Its Q comes from the record, as the drag delivers only frequency and gain.
    SelectBand(nBand);
    stBAND band = Band(nBand);
    band.nHz = nHz;
    band.nGain = nGain;
    StoreBand(nBand, band);
    RefreshList();
}

void CSubPEQ::OnQDragged(int nBand, int nQ)
{
    stBAND band = Band(nBand);
    band.nQ = nQ;
    StoreBand(nBand, band);
    // The refresh runs even when StoreBand stored nothing, which puts the selected band's handles
    // back to the record's values.
    RefreshList();
}

// Each band keeps its frequency. A band {30, 25, 6} becomes {30, 10, 0} with bDefaultQ and {30,
// 25, 0} without it. Bands are written one by one, and a band that already has these values is not
// written.
void CSubPEQ::ResetBands(bool bDefaultQ)
{
    if (!IsConnected() || m_nMic == 0)
        return;
    for (int b = 0; b < s_nBands; ++b)
    {
        stBAND band = Band(b);
        band.nGain = 0;
        if (bDefaultQ)
            band.nQ = s_nDefaultQ;
        StoreBand(b, band);
        // The band is read again, so the curve shows what was really stored.
        const stBAND shown = Band(b);
        Curve()->SetBand(b, shown.nHz, shown.nQ, shown.nGain);
        Curve()->SetHighlight(b);
    }
    Curve()->update();
    // The loop leaves the highlight on the last band; this call moves it back to the selected one.
    RefreshList();
}

void CSubPEQ::OnControl(int nId, EControlEvent eEvent)
{
    if (eEvent != EControlEvent::Clicked)
        return;
    if (nId == s_nDefaultAll)
        ResetBands(true);
    else if (nId == s_nFlattenAll)
        ResetBands(false);
}
