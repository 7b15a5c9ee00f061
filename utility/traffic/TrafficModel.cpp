/*
 * Turns the frames of the ring into filtered table rows. Refresh takes new frames, stores the
 * facts of each and adds a row for those that pass the filter; a row is just a frame number,
 * through which the view's requests reach the facts or the ring. m_facts has no gaps from m_nFirst
 * on, and m_shown is a rising selection of the same numbers, so both are trimmed at the front when
 * the ring drops frames. Hex and summary are decoded on demand into a cache that drawing, text
 * search and copying share.
 */
#include "utility/traffic/TrafficModel.h"

#include <QBrush>
#include <QDateTime>

#include "protocol/FrameDecode.h"
#include "utility/base/LangText.h"

// Starting at the ring's end leaves out frames that were in the ring before the model existed.
CTrafficModel::CTrafficModel(CFrameRing& ring, QObject* pParent)
    : QAbstractTableModel(pParent), m_ring(ring), m_nFirst(ring.End())
{
}

QString CTrafficModel::TimeText(int64_t nTimeUs)
{
    // Local time of day; microseconds are cut, not rounded, so 1999 counts as 1 ms.
    return QDateTime::fromMSecsSinceEpoch(nTimeUs / 1000).toString(QStringLiteral("HH:mm:ss.zzz"));
}

void CTrafficModel::Refresh()
{
    // Frames the ring dropped leave the table first.
    const uint64_t nRingFirst = m_ring.First();
    if (nRingFirst > m_nFirst)
    {
        // The ring may have moved past everything known here: with m_nFirst 100, 50 facts and the
        // ring starting at 200, only 50 entries can go, not 100.
        const uint64_t nGone = std::min<uint64_t>(nRingFirst - m_nFirst, m_facts.size());
        m_facts.erase(m_facts.begin(), m_facts.begin() + ptrdiff_t(nGone));
        m_nFirst = nRingFirst;
        // Until the rows are gone too, some name frames without facts; Facts returns null for them
        // and their cells stay empty.
        DropShownBefore(nRingFirst);
    }
    const uint64_t nFrom = m_nFirst + m_facts.size();
    // The copy ends at nEnd even if more frames come meanwhile, so its first frame is
    // nEnd - size; the ring may have dropped frames past the ones known here.
    const uint64_t nEnd = m_ring.End();
    const std::vector<stTAPFRAME> vNew = m_ring.Copy(nFrom, nEnd);
    if (vNew.empty())
        return;
    const uint64_t nStart = nEnd - vNew.size();
    // Facts finds an entry by subtraction, so a gap cannot be kept. Example: nFrom 150, nEnd 180
    // and 20 frames copied give nStart 160; frames 150 to 159 are lost, and the facts and rows
    // before 160 are given up.
    if (nStart != nFrom)
    {
        m_facts.clear();
        m_nFirst = nStart;
        DropShownBefore(nStart);
    }
    std::vector<uint64_t> vAdded;
    for (size_t i = 0; i < vNew.size(); ++i)
    {
        const stTAPFRAME& frame = vNew[i];
        const FrameDecode::stFRAMEDESC desc =
            FrameDecode::Describe(frame.vBytes.data(), frame.vBytes.size(), false);
        // Stored before Passes is asked, as that looks the frame up by number. The name is kept as
        // a bare pointer, so its text must outlive the description.
        m_facts.push_back({frame.nTimeUs, desc.nAddress, desc.Name(),
                           uint32_t(frame.vBytes.size()), frame.eDir, desc.IsGood()});
        const uint64_t nSeq = nStart + i;
        if (Passes(nSeq))
            vAdded.push_back(nSeq);
    }
    if (vAdded.empty())
        return;
    const int nRow = int(m_shown.size());
    // Qt takes the last row inclusively: 3 frames added to 10 rows are rows 10 to 12.
    beginInsertRows(QModelIndex(), nRow, nRow + int(vAdded.size()) - 1);
    m_shown.insert(m_shown.end(), vAdded.begin(), vAdded.end());
    endInsertRows();
}

void CTrafficModel::DropShownBefore(uint64_t nSeq)
{
    // The numbers in m_shown rise, so the rows to remove are all at the front.
    size_t nRows = 0;
    while (nRows < m_shown.size() && m_shown[nRows] < nSeq)
        ++nRows;
    // An empty range, 0 to -1, must not be announced to the view.
    if (nRows == 0)
        return;
    beginRemoveRows(QModelIndex(), 0, int(nRows) - 1);
    m_shown.erase(m_shown.begin(), m_shown.begin() + ptrdiff_t(nRows));
    endRemoveRows();
}

void CTrafficModel::Clear()
{
    beginResetModel();
    m_ring.Clear();
    m_facts.clear();
    m_shown.clear();
    // Read after the ring is emptied, so the next Refresh goes on from there.
    m_nFirst = m_ring.End();
    m_details.clear();
    endResetModel();
}

void CTrafficModel::SetFilter(const stFILTER& filter)
{
    m_filter = filter;
    Rebuild();
}

// Runs the filter over the frames already taken; those still waiting in the ring are tested by the
// next Refresh. The reset makes the view drop its selection.
void CTrafficModel::Rebuild()
{
    beginResetModel();
    m_shown.clear();
    for (uint64_t nSeq = m_nFirst; nSeq < m_nFirst + m_facts.size(); ++nSeq)
        if (Passes(nSeq))
            m_shown.push_back(nSeq);
    endResetModel();
}

const CTrafficModel::stFACTS* CTrafficModel::Facts(uint64_t nSeq) const
{
    // The lower bound is tested first, as the unsigned subtraction below would wrap. With m_nFirst
    // 200 and 50 facts, 200 to 249 are valid and 249 is entry 49.
    if (nSeq < m_nFirst || nSeq >= m_nFirst + m_facts.size())
        return nullptr;
    return &m_facts[size_t(nSeq - m_nFirst)];
}

// Gives the decoded texts from the cache, or makes them from the ring's bytes; null when neither
// has the frame. The cache owns the result and a later insert may delete it, so use it before
// asking for another frame.
const CTrafficModel::stDETAIL* CTrafficModel::Detail(uint64_t nSeq) const
{
    if (const stDETAIL* pDetail = m_details.object(nSeq))
        return pDetail;
    stTAPFRAME frame;
    if (!m_ring.Get(nSeq, frame))
        return nullptr;
    const FrameDecode::stFRAMEDESC desc =
        FrameDecode::Describe(frame.vBytes.data(), frame.vBytes.size());
    auto* pDetail = new stDETAIL;
    pDetail->strCheck =
        desc.IsGood() ? QStringLiteral("ok") : QString::fromStdString(desc.Verdict());
    pDetail->strSummary = QString::fromStdString(desc.strSummary);
    QString strHex, strAscii;
    strHex.reserve(int(frame.vBytes.size()) * 3);
    for (uint8_t by : frame.vBytes)
    {
        if (!strHex.isEmpty())
            strHex += QLatin1Char(' ');
        // Two digits per byte: 0A 41 gives "0A 41" here and ".A" in the ASCII text.
        strHex += QStringLiteral("%1").arg(by, 2, 16, QLatin1Char('0')).toUpper();
        strAscii += (by >= 0x20 && by < 0x7F) ? QLatin1Char(char(by)) : QLatin1Char('.');
    }
    pDetail->strHex = strHex;
    pDetail->strAscii = strAscii;
    m_details.insert(nSeq, pDetail);
    return pDetail;
}

// Cheap tests on the facts come first; the text search is last because it may have to decode the
// frame.
bool CTrafficModel::Passes(uint64_t nSeq) const
{
    const stFACTS* pFacts = Facts(nSeq);
    if (pFacts == nullptr)
        return false;
    if ((m_filter.nDirection == DIR_SENT && pFacts->eDir != ETapDir::Sent) ||
        (m_filter.nDirection == DIR_RECEIVED && pFacts->eDir != ETapDir::Received))
        return false;
    if (!m_filter.strCommand.isEmpty() && m_filter.strCommand != QLatin1String(pFacts->pszName))
        return false;
    if (m_filter.nAddressFrom >= 0 || m_filter.nAddressTo >= 0)
    {
        // An open upper end becomes the largest number; an open lower end needs no substitute, as
        // -1 lies below every real address.
        const int64_t nTo = m_filter.nAddressTo >= 0 ? m_filter.nAddressTo : INT64_MAX;
        // Once either bound is set, frames without an address are left out.
        if (pFacts->nAddress < 0 || pFacts->nAddress < m_filter.nAddressFrom ||
            pFacts->nAddress > nTo)
            return false;
    }
    if (!m_filter.strText.isEmpty())
    {
        const stDETAIL* pDetail = Detail(nSeq);
        // Line breaks between the fields keep a typed text from matching across two of them. When
        // the frame has left the ring and the cache, only its name is searched.
        const QString strAll = QLatin1String(pFacts->pszName) + QLatin1Char('\n') +
                               (pDetail ? pDetail->strCheck + QLatin1Char('\n') +
                                              pDetail->strSummary + QLatin1Char('\n') +
                                              pDetail->strHex + QLatin1Char('\n') +
                                              pDetail->strAscii
                                        : QString());
        if (!strAll.contains(m_filter.strText, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

int CTrafficModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: cells have no children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int CTrafficModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : COL_COUNT;
}

QString CTrafficModel::CellText(int nRow, int nColumn) const
{
    if (nRow < 0 || size_t(nRow) >= m_shown.size())
        return {};
    const uint64_t nSeq = m_shown[size_t(nRow)];
    const stFACTS* pFacts = Facts(nSeq);
    if (pFacts == nullptr)
        return {};
    // These columns need only the facts, so they still show when the ring has dropped the frame;
    // the others go on to Detail.
    switch (nColumn)
    {
    case COL_TIME:
        return TimeText(pFacts->nTimeUs);
    case COL_DIR:
        return pFacts->eDir == ETapDir::Sent ? LangText::Shown("IDS_TRAFFIC_SENT")
                                             : LangText::Shown("IDS_TRAFFIC_RECEIVED");
    case COL_COMMAND:
        return QLatin1String(pFacts->pszName);
    case COL_ADDRESS:
        // At least four digits: 0x400 shows as "0400", 0x12345 as "12345".
        return pFacts->nAddress < 0 ? QString()
                                    : QStringLiteral("%1").arg(pFacts->nAddress, 4, 16, QLatin1Char('0')).toUpper();
    case COL_LENGTH:
        return QString::number(pFacts->dwLength);
    default:
        break;
    }
    const stDETAIL* pDetail = Detail(nSeq);
    if (pDetail == nullptr)
        return {};
    switch (nColumn)
    {
    case COL_CHECK: return pDetail->strCheck;
    case COL_SUMMARY: return pDetail->strSummary;
    case COL_HEX: return pDetail->strHex;
    case COL_ASCII: return pDetail->strAscii;
    default: return {};
    }
}

bool CTrafficModel::RowIsBad(int nRow) const
{
    if (nRow < 0 || size_t(nRow) >= m_shown.size())
        return false;
    const stFACTS* pFacts = Facts(m_shown[size_t(nRow)]);
    // A row whose facts are gone is not marked bad.
    return pFacts != nullptr && !pFacts->bGood;
}

QVariant CTrafficModel::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid())
        return {};
    if (nRole == Qt::DisplayRole || nRole == Qt::ToolTipRole)
        return CellText(index.row(), index.column());
    if (nRole == Qt::ForegroundRole && RowIsBad(index.row()))
        return QBrush(Qt::red);
    if (nRole == Qt::FontRole && (index.column() == COL_HEX || index.column() == COL_ASCII))
        return QVariant(); // the view sets a fixed-pitch font for the whole table
    return {};
}

QVariant CTrafficModel::headerData(int nSection, Qt::Orientation eOrientation, int nRole) const
{
    if (eOrientation != Qt::Horizontal || nRole != Qt::DisplayRole)
        return {};
    switch (nSection)
    {
    case COL_TIME: return LangText::Shown("IDS_TRAFFIC_COL_TIME");
    case COL_DIR: return LangText::Shown("IDS_TRAFFIC_COL_DIR");
    case COL_COMMAND: return LangText::Shown("IDS_TRAFFIC_COL_COMMAND");
    case COL_ADDRESS: return LangText::Shown("IDS_TRAFFIC_COL_ADDRESS");
    case COL_LENGTH: return LangText::Shown("IDS_TRAFFIC_COL_LENGTH");
    case COL_CHECK: return LangText::Shown("IDS_TRAFFIC_COL_CHECK");
    case COL_SUMMARY: return LangText::Shown("IDS_TRAFFIC_COL_SUMMARY");
    case COL_HEX: return LangText::Shown("IDS_TRAFFIC_COL_HEX");
    case COL_ASCII: return LangText::Shown("IDS_TRAFFIC_COL_ASCII");
    default: return {};
    }
}

bool CTrafficModel::FrameAt(int nRow, stTAPFRAME& frame) const
{
    if (nRow < 0 || size_t(nRow) >= m_shown.size())
        return false;
    return m_ring.Get(m_shown[size_t(nRow)], frame);
}

// An empty cell still gets its tab, so the columns stay in line with the headings of a saved text.
QString CTrafficModel::RowText(int nRow) const
{
    QStringList parts;
    for (int nColumn = 0; nColumn < COL_COUNT; ++nColumn)
        parts << CellText(nRow, nColumn);
    return parts.join(QLatin1Char('\t'));
}
