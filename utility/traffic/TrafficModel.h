#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include <QAbstractTableModel>
#include <QCache>
#include <QString>

#include "link/FrameRing.h"
#include "protocol/FrameNames.h"

// The traffic window's table over the frame ring. It keeps a few facts per held frame (time,
// direction, name, address, length, verdict) and the numbers of the frames the filter shows;
// the summary and the hex are made for the rows that are drawn, so memory stays bounded by
// the ring whatever the length of the session.
class CTrafficModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum EColumn : int
    {
        COL_TIME,
        COL_DIR,
        COL_COMMAND,
        COL_ADDRESS,
        COL_LENGTH,
        COL_CHECK,
        COL_SUMMARY,
        COL_HEX,
        COL_ASCII,
        COL_COUNT
    };
    enum EDirFilter : int
    {
        DIR_ALL,
        DIR_SENT,
        DIR_RECEIVED
    };

    struct stFILTER
    {
        int nDirection = DIR_ALL;
        QString strCommand;        // a name of the command table; empty = every command
        int64_t nAddressFrom = -1; // with nAddressTo: frames whose address lies in the range
        int64_t nAddressTo = -1;
        QString strText;           // in the name, summary, check, hex or ASCII (any case)
    };

    explicit CTrafficModel(CFrameRing& ring, QObject* pParent = nullptr);

    // Takes the frames that arrived since the last call (and forgets those the ring dropped).
    void Refresh();
    void Clear();
    void SetFilter(const stFILTER& filter);
    const stFILTER& Filter() const { return m_filter; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation eOrientation, int nRole) const override;

    // The frame of a shown row (false when the ring dropped it meanwhile).
    bool FrameAt(int nRow, stTAPFRAME& frame) const;
    // One line of text per row: time, direction, command, address, length, check, summary, hex.
    QString RowText(int nRow) const;
    QString CellText(int nRow, int nColumn) const;
    bool RowIsBad(int nRow) const;

    static QString TimeText(int64_t nTimeUs);

private:
    struct stFACTS
    {
        int64_t nTimeUs;
        int64_t nAddress;
        const char* pszName;
        uint32_t dwLength;
        ETapDir eDir;
        bool bGood;
    };
    struct stDETAIL
    {
        QString strCheck;
        QString strSummary;
        QString strHex;
        QString strAscii;
    };

    const stFACTS* Facts(uint64_t nSeq) const;
    const stDETAIL* Detail(uint64_t nSeq) const;
    bool Passes(uint64_t nSeq) const;
    void Rebuild();
    // Rows of frames the ring no longer holds leave the table.
    void DropShownBefore(uint64_t nSeq);

    CFrameRing& m_ring;
    stFILTER m_filter;
    std::deque<stFACTS> m_facts; // for frames [m_nFirst, m_nFirst + size)
    uint64_t m_nFirst = 0;
    std::deque<uint64_t> m_shown;  // numbers of the frames the filter lets through
    mutable QCache<uint64_t, stDETAIL> m_details{4096};
};
