/*
 * Shows the frames passing through the process's frame tap in a table that can be filtered, copied
 * and saved. While the window is visible its ring observes the tap and a timer moves new frames
 * from the ring into the model; hiding it stops both. A change in a filter control makes
 * ApplyFilter read all of them again and hand the model a complete filter. Both saves and the copy
 * take their rows from the model, so the filter also decides what can leave the window.
 */
#include "utility/traffic/TrafficWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "common/AtomicFile.h"
#include "link/CaptureFile.h"
#include "protocol/FrameNames.h"
#include "utility/base/LangText.h"
#include "utility/controls/MsgBox.h"

namespace
{
// An address typed in hexadecimal ("0400" or "0x0400"); -1 when empty or not a number.
int64_t ParseAddress(const QString& strText)
{
    QString str = strText.trimmed();
    if (str.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        str = str.mid(2);
    bool bOk = false;
    const qulonglong n = str.toULongLong(&bOk, 16);
    // Values beyond 32 bits count as no number: "0400" gives 1024, "1FFFFFFFF" gives -1. The
    // filter reads -1 as no bound, so an unusable entry does not hide rows.
    return bOk && n <= 0xFFFFFFFFull ? int64_t(n) : -1;
}
} // namespace

// The model keeps a reference to m_ring, so the ring must be constructed before it and outlive it.
CTrafficWindow::CTrafficWindow(QWidget* pParent) : QWidget(pParent, Qt::Window), m_model(m_ring)
{
    // Object names do not change with the language, so a control can be found by them whatever its
    // text.
    setObjectName(QStringLiteral("TrafficWindow"));
    m_pDirection = new QComboBox(this);
    m_pDirection->setObjectName(QStringLiteral("TrafficDirection"));
    m_pCommand = new QComboBox(this);
    m_pCommand->setObjectName(QStringLiteral("TrafficCommand"));
    m_pAddressFrom = new QLineEdit(this);
    m_pAddressFrom->setObjectName(QStringLiteral("TrafficAddressFrom"));
    m_pAddressTo = new QLineEdit(this);
    m_pAddressTo->setObjectName(QStringLiteral("TrafficAddressTo"));
    m_pText = new QLineEdit(this);
    m_pText->setObjectName(QStringLiteral("TrafficText"));
    m_pPause = new QCheckBox(this);
    m_pPause->setObjectName(QStringLiteral("TrafficPause"));
    m_pClear = new QPushButton(this);
    m_pClear->setObjectName(QStringLiteral("TrafficClear"));
    m_pCopy = new QPushButton(this);
    m_pCopy->setObjectName(QStringLiteral("TrafficCopy"));
    m_pSaveText = new QPushButton(this);
    m_pSaveText->setObjectName(QStringLiteral("TrafficSaveText"));
    m_pSaveCapture = new QPushButton(this);
    m_pSaveCapture->setObjectName(QStringLiteral("TrafficSaveCapture"));
    for (QLineEdit* pEdit : {m_pAddressFrom, m_pAddressTo})
        pEdit->setMaximumWidth(80);

    m_pView = new QTableView(this);
    m_pView->setObjectName(QStringLiteral("TrafficTable"));
    m_pView->setModel(&m_model);
    m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pView->setWordWrap(false);
    m_pView->verticalHeader()->hide();
    // Rows of one height: the view need not measure each of a hundred thousand rows.
    m_pView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_pView->verticalHeader()->setDefaultSectionSize(m_pView->fontMetrics().height() + 4);
    // The ASCII column comes last and takes the width that is left.
    m_pView->horizontalHeader()->setStretchLastSection(true);
    m_pView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* pFilters = new QHBoxLayout;
    pFilters->addWidget(m_pDirection);
    pFilters->addWidget(m_pCommand);
    pFilters->addWidget(m_pAddressFrom);
    pFilters->addWidget(new QLabel(QStringLiteral("-"), this));
    pFilters->addWidget(m_pAddressTo);
    pFilters->addWidget(m_pText, 1);
    auto* pActions = new QHBoxLayout;
    pActions->addWidget(m_pPause);
    pActions->addWidget(m_pClear);
    pActions->addWidget(m_pCopy);
    pActions->addStretch(1);
    pActions->addWidget(m_pSaveText);
    pActions->addWidget(m_pSaveCapture);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pFilters);
    pLayout->addWidget(m_pView, 1);
    pLayout->addLayout(pActions);
    resize(1100, 600);

    // Texts are filled in before the signals are connected, so this first filling does not run the
    // filter.
    ApplyTexts();
    connect(m_pDirection, &QComboBox::currentIndexChanged, this, &CTrafficWindow::ApplyFilter);
    connect(m_pCommand, &QComboBox::currentIndexChanged, this, &CTrafficWindow::ApplyFilter);
    // Each keystroke filters all held frames anew.
    for (QLineEdit* pEdit : {m_pAddressFrom, m_pAddressTo, m_pText})
        connect(pEdit, &QLineEdit::textChanged, this, &CTrafficWindow::ApplyFilter);
    connect(m_pClear, &QPushButton::clicked, this, [this] { m_model.Clear(); });
    connect(m_pCopy, &QPushButton::clicked, this, [this] { CopySelection(); });
    connect(m_pSaveText, &QPushButton::clicked, this, &CTrafficWindow::OnSaveText);
    connect(m_pSaveCapture, &QPushButton::clicked, this, &CTrafficWindow::OnSaveCapture);
    // Only prepared here; showEvent starts it.
    m_timer.setInterval(s_nRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &CTrafficWindow::Refresh);
}

CTrafficWindow::~CTrafficWindow()
{
    // A window destroyed while visible still has its ring at the tap. The base class destructor
    // can no longer reach this class's hideEvent, so the ring is taken out here before it is
    // destroyed.
    if (m_bTapped)
        CFrameTap::Process().RemoveObserver(&m_ring);
}

// Can be called again when the language changes: the boxes are emptied and refilled, and the
// user's choices are put back.
void CTrafficWindow::ApplyTexts()
{
    setWindowTitle(LangText::Shown("IDS_TRAFFIC_TITLE"));
    // On the first call the box is empty and its index is -1; that becomes 0, all directions.
    const int nDirection = std::max(0, m_pDirection->currentIndex());
    // Emptying and refilling would otherwise run ApplyFilter on half-filled boxes. Both blockers
    // hold until the function returns.
    const QSignalBlocker blockDirection(m_pDirection);
    m_pDirection->clear();
    // The order must match EDirFilter, because ApplyFilter passes the index on as the direction:
    // entry 1 is DIR_SENT.
    m_pDirection->addItems({LangText::Shown("IDS_TRAFFIC_ALL_DIRECTIONS"),
                            LangText::Shown("IDS_TRAFFIC_SENT"),
                            LangText::Shown("IDS_TRAFFIC_RECEIVED")});
    m_pDirection->setCurrentIndex(nDirection);
    // The command is remembered by its name rather than its position, as the name is what the
    // filter compares.
    const QString strCommand = m_pCommand->currentData().toString();
    const QSignalBlocker blockCommand(m_pCommand);
    m_pCommand->clear();
    m_pCommand->addItem(LangText::Shown("IDS_TRAFFIC_ALL_COMMANDS"), QString());
    for (const FrameNames::stCOMMAND& command : FrameNames::All())
        m_pCommand->addItem(QLatin1String(command.pszName), QLatin1String(command.pszName));
    // These two are added to the table's names and are compared with a frame's name like the
    // others.
    m_pCommand->addItem(QStringLiteral("unknown"), QStringLiteral("unknown"));
    m_pCommand->addItem(QStringLiteral("bytes"), QStringLiteral("bytes"));
    // A name that is no longer found gives -1, which falls back to the first entry, all commands.
    m_pCommand->setCurrentIndex(std::max(0, m_pCommand->findData(strCommand)));
    m_pAddressFrom->setPlaceholderText(LangText::Shown("IDS_TRAFFIC_ADDRESS_FROM"));
    m_pAddressTo->setPlaceholderText(LangText::Shown("IDS_TRAFFIC_ADDRESS_TO"));
    m_pText->setPlaceholderText(LangText::Shown("IDS_TRAFFIC_TEXT"));
    m_pPause->setText(LangText::Shown("IDS_TRAFFIC_PAUSE"));
    m_pClear->setText(LangText::Shown("IDS_TRAFFIC_CLEAR"));
    m_pCopy->setText(LangText::Shown("IDS_TRAFFIC_COPY"));
    m_pSaveText->setText(LangText::Shown("IDS_TRAFFIC_SAVE_TEXT"));
    m_pSaveCapture->setText(LangText::Shown("IDS_TRAFFIC_SAVE_CAPTURE"));
    // Controls without a visible label are named by their placeholder or their first entry.
    m_pDirection->setAccessibleName(LangText::Shown("IDS_TRAFFIC_FILTER_DIRECTION"));
    m_pCommand->setAccessibleName(LangText::Shown("IDS_TRAFFIC_FILTER_COMMAND"));
    for (QLineEdit* pEdit : {m_pAddressFrom, m_pAddressTo, m_pText})
        pEdit->setAccessibleName(pEdit->placeholderText());
    // The '&' that marks a shortcut key is taken out, so "&Clear" would be announced as "Clear".
    for (QAbstractButton* pButton :
         std::initializer_list<QAbstractButton*>{m_pPause, m_pClear, m_pCopy, m_pSaveText,
                                                 m_pSaveCapture})
        pButton->setAccessibleName(pButton->text().remove(QLatin1Char('&')));
    m_pView->setAccessibleName(windowTitle());
}

void CTrafficWindow::showEvent(QShowEvent* pEvent)
{
    QWidget::showEvent(pEvent);
    // Qt also sends a show event when a minimized window is restored; the flag keeps the ring from
    // being added twice.
    if (!m_bTapped)
    {
        CFrameTap::Process().AddObserver(&m_ring);
        m_bTapped = true;
    }
    m_timer.start();
}

void CTrafficWindow::hideEvent(QHideEvent* pEvent)
{
    // Closed, the window takes nothing from the links.
    if (m_bTapped)
    {
        // The ring and the table keep what they have, so the old rows are there when the window is
        // shown again; frames that pass while it is hidden are missing.
        CFrameTap::Process().RemoveObserver(&m_ring);
        m_bTapped = false;
    }
    m_timer.stop();
    QWidget::hideEvent(pEvent);
}

void CTrafficWindow::Refresh()
{
    // Pause holds only the table. The ring goes on collecting, and the first refresh afterwards
    // takes whatever it still holds.
    if (IsPaused())
        return;
    QScrollBar* pBar = m_pView->verticalScrollBar();
    // Must be read before the model grows, as new rows raise the maximum. A reader who has
    // scrolled up is not pulled down; a table without a scroll range, 0 of 0, counts as at the
    // end.
    const bool bAtEnd = pBar->value() == pBar->maximum();
    m_model.Refresh();
    if (bAtEnd)
        m_pView->scrollToBottom();
}

void CTrafficWindow::SetPaused(bool bPaused)
{
    // The check box is the only place where the paused state is kept.
    m_pPause->setChecked(bPaused);
}

bool CTrafficWindow::IsPaused() const
{
    return m_pPause->isChecked();
}

void CTrafficWindow::ApplyFilter()
{
    // Built afresh from the controls, so no condition of the previous filter can linger.
    CTrafficModel::stFILTER filter;
    filter.nDirection = m_pDirection->currentIndex();
    filter.strCommand = m_pCommand->currentData().toString();
    filter.nAddressFrom = ParseAddress(m_pAddressFrom->text());
    filter.nAddressTo = ParseAddress(m_pAddressTo->text());
    filter.strText = m_pText->text();
    m_model.SetFilter(filter);
}

bool CTrafficWindow::SaveText(const QString& strPath, QString* pError) const
{
    QStringList header;
    for (int nColumn = 0; nColumn < CTrafficModel::COL_COUNT; ++nColumn)
        header << m_model.headerData(nColumn, Qt::Horizontal, Qt::DisplayRole).toString();
    // One heading line, then one line per row, with tabs between the columns, in UTF-8.
    QByteArray byText = header.join(QLatin1Char('\t')).toUtf8() + '\n';
    // A row whose frame the ring has dropped is still written, but its check, summary, hex and
    // ASCII may be empty.
    for (int nRow = 0; nRow < m_model.rowCount(); ++nRow)
        byText += m_model.RowText(nRow).toUtf8() + '\n';
    std::string strError;
    if (!AtomicFile::Write(strPath.toStdString(),
                           std::string_view(byText.constData(), size_t(byText.size())), true,
                           &strError))
    {
        *pError = QString::fromStdString(strError);
        return false;
    }
    return true;
}

bool CTrafficWindow::SaveCapture(const QString& strPath, QString* pError) const
{
    std::vector<stTAPFRAME> vFrames;
    vFrames.reserve(size_t(m_model.rowCount()));
    stTAPFRAME frame;
    // Frames the ring has dropped since the last refresh are skipped, because their bytes are
    // gone; the capture can then hold fewer frames than the table has rows.
    for (int nRow = 0; nRow < m_model.rowCount(); ++nRow)
        if (m_model.FrameAt(nRow, frame))
            vFrames.push_back(frame);
    std::string strError;
    if (!CCaptureFile::WriteFile(strPath.toStdString(), vFrames, false, strError))
    {
        *pError = QString::fromStdString(strError);
        return false;
    }
    return true;
}

// Copies the selected rows as text and also returns that text, which is empty when nothing is
// selected.
QString CTrafficWindow::CopySelection()
{
    QModelIndexList rows = m_pView->selectionModel()->selectedRows();
    // The selection model lists rows by how they were selected, so they are put back into table
    // order, which is the order of the frames.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : rows)
        lines << m_model.RowText(index.row());
    const QString strText = lines.join(QLatin1Char('\n'));
    // With nothing selected the clipboard keeps its content.
    if (!strText.isEmpty())
        QApplication::clipboard()->setText(strText);
    return strText;
}

void CTrafficWindow::OnSaveText()
{
    const QString strPath =
        CMsgBox::GetSaveFileName(this, LangText::TitleOf(LangText::Shown("IDS_TRAFFIC_SAVE_TEXT")),
                                 QString(), QStringLiteral("*.txt"));
    QString strError;
    // An empty path means the dialog was cancelled, which is no error and shows no message.
    if (!strPath.isEmpty() && !SaveText(strPath, &strError))
        CMsgBox::ShowText(this, strError, windowTitle(), QMessageBox::Warning);
}

void CTrafficWindow::OnSaveCapture()
{
    const QString strPath = CMsgBox::GetSaveFileName(
        this, LangText::TitleOf(LangText::Shown("IDS_TRAFFIC_SAVE_CAPTURE")), QString(),
        QStringLiteral("*.pcap"));
    QString strError;
    // Cancelling ends quietly here too; only a failed write brings up the warning with its reason.
    if (!strPath.isEmpty() && !SaveCapture(strPath, &strError))
        CMsgBox::ShowText(this, strError, windowTitle(), QMessageBox::Warning);
}
