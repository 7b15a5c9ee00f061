/*
 * Builds a PDF report of a controller's or an opened file's settings and hands the outcome to a
 * callback. Start asks two projectors in turn for their lamp hours, driven by received messages
 * and a timeout, and Render then draws the document in one go. m_nQuerying carries the state of
 * that exchange: 1 or 2 while an answer is awaited, -1 between an answer and the next query, 0
 * once it is over. Render works on copies of the configuration, lays text and pictures out through
 * a cursor that moves down the pages, and patches the finished PDF bytes before they are saved.
 * Runs that reach an end do so through Finish, with 1 for a written file or 0 and a reason.
 */
#include "utility/report/RoomReport.h"

#include <algorithm>
#include <memory>

#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include "protocol/ConfigFile.h"
#include "protocol/FactoryDefaults.h"
#include "protocol/KordexFunc.h"
#include "protocol/LiveStatus.h"
#include "protocol/history/BackupHistory.h"
#include "utility/base/LangText.h"
#include "utility/base/UiFonts.h"
#include "utility/report/BackupSource.h"
#include "utility/report/SettingIndex.h"
#include "utility/shell/ConfigTransfer.h"
#include "utility/shell/FormLink.h"
#include "utility/shell/MainApp.h"
#include "utility/shell/MainForm.h"

namespace
{
// The status report that follows a projector's answer carries its lamp hours.
constexpr int s_nMsgStatusReport = 0x01;
// Points of the report's texts.
constexpr double s_dTitlePt = 18.0;
constexpr double s_dHeadingPt = 13.0;
constexpr double s_dTextPt = 9.0;
constexpr double s_dSmallPt = 7.0;
const QColor s_clrHeading(0, 49, 150);
const QColor s_clrMarked(190, 0, 90);
const QColor s_clrName(110, 110, 110);

// The page pictures of the export (numbered from 1) and the tabs they show.
int TabOfPicture(int nNumber)
{
    if (nNumber <= 8)
        return nNumber - 1;
    if (nNumber <= 14)
        return CMainForm::TAB_SOUND;
    return nNumber - 6;
}

QString FirmwareText(const stKORDEXIDENT& ident)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ident.byFwVersion[0])
        .arg(ident.byFwVersion[1])
        .arg(ident.byFwVersion[2])
        .arg(ident.byFwVersion[3]);
}

// Text flowing down the pages: each call takes the room it needs and starts a page when the
// room left is too small.
class CFlow
{
public:
    // The page rectangle is read once, here, so the writer's resolution, page size and margins
    // must be set before. It starts at (0, 0) because the painter's origin is the corner of the
    // area inside the margins.
    CFlow(QPdfWriter& writer, QPainter& painter)
        : m_writer(writer), m_painter(painter),
          m_rcPage(QPoint(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size())
    {
    }

    int Width() const { return m_rcPage.width(); }

    QFont Font(double dPoints, bool bBold = false) const
    {
        QFont font(UiFonts::Family());
        font.setPointSizeF(dPoints);
        font.setBold(bBold);
        return font;
    }

    void NewPage()
    {
        m_writer.newPage();
        m_nY = 0;
    }
    void Space(double dPoints) { m_nY += Points(dPoints); }
    // Turns points into dots of the writer, cutting off the fraction: at 300 dpi, Points(4) is 16
    // and Points(1) is 4.
    int Points(double dPoints) const { return int(dPoints * m_writer.resolution() / 72.0); }

    // A paragraph over the whole width.
    void Text(const QString& strText, const QFont& font, const QColor& clr = Qt::black)
    {
        m_painter.setFont(font);
        const QRect rcNeed =
            m_painter.boundingRect(QRect(0, 0, Width(), 100000), Qt::TextWordWrap, strText);
        Need(rcNeed.height());
        m_painter.setPen(clr);
        m_painter.drawText(QRect(0, m_nY, Width(), rcNeed.height()), Qt::TextWordWrap, strText);
        m_nY += rcNeed.height();
    }

    // One row of columns; widths are parts of the page's width that add up to 1.
    struct stCELL
    {
        QString strText;
        double dWidth;
        QFont font;
        QColor clr = Qt::black;
    };
    // Works in two passes: the first wraps the cells and finds the tallest, the second draws them.
    // The page change has to fall between the two, or the cells of a row could end up on different
    // pages.
    void Row(const std::vector<stCELL>& vCells)
    {
        int nHeight = 0;
        std::vector<QRect> vRects;
        int nX = 0;
        const int nGap = Points(4);
        for (const stCELL& cell : vCells)
        {
            // The gap is taken off the cell's own width while nX advances by the full width, so
            // columns of successive rows line up whatever their texts are.
            const int nWidth = int(cell.dWidth * Width());
            m_painter.setFont(cell.font);
            const QRect rc = m_painter.boundingRect(QRect(0, 0, nWidth - nGap, 100000),
                                                    Qt::TextWordWrap, cell.strText);
            nHeight = std::max(nHeight, rc.height());
            // Kept relative to y = 0, because Need may still reset m_nY; the final height is added
            // when drawing.
            vRects.emplace_back(nX, 0, nWidth - nGap, rc.height());
            nX += nWidth;
        }
        Need(nHeight);
        for (size_t i = 0; i < vCells.size(); ++i)
        {
            m_painter.setFont(vCells[i].font);
            m_painter.setPen(vCells[i].clr);
            m_painter.drawText(vRects[i].translated(0, m_nY), Qt::TextWordWrap, vCells[i].strText);
        }
        m_nY += nHeight + Points(1);
    }

    // A picture over the page's width, at most dShare of the page's height tall.
    void Picture(const QImage& image, double dShare)
    {
        QSize size = image.size();
        size.scale(Width(), int(m_rcPage.height() * dShare), Qt::KeepAspectRatio);
        Need(size.height());
        m_painter.drawImage(QRect(QPoint(0, m_nY), size), image);
        m_nY += size.height() + Points(4);
    }

    void Rule()
    {
        Need(Points(4));
        m_painter.setPen(QPen(s_clrHeading, Points(0.5)));
        m_painter.drawLine(0, m_nY + Points(2), Width(), m_nY + Points(2));
        m_nY += Points(4);
    }

    // Changes the page unless nHeight fits below the cursor. At the top of a page it does nothing,
    // so an item taller than a whole page is drawn there and runs over the bottom, instead of
    // leaving an empty page before it.
    void Need(int nHeight)
    {
        if (m_nY > 0 && m_nY + nHeight > m_rcPage.height())
            NewPage();
    }

private:
    QPdfWriter& m_writer;
    QPainter& m_painter;
    QRect m_rcPage;
    // Top of the free room on the current page, in dots; drawing calls move it down and NewPage
    // sets it back to 0.
    int m_nY = 0;
};

// No value means that no hours were received, which is kept apart from a lamp that reports 0
// hours.
QString LampText(const std::optional<uint16_t>& nHours)
{
    return nHours ? LangText::Format("IDS_REPORT_LAMP_HOURS", int(*nHours))
                  : LangText::Text("IDS_REPORT_LAMP_NONE");
}
} // namespace

CRoomReport::CRoomReport(CMainForm& form, QObject* pParent) : QObject(pParent), m_form(form)
{
    m_timerLamp.setSingleShot(true);
    // A projector that stays silent is passed over. The receive handler stops the timer before it
    // sets m_nQuerying to -1, so the number read here is still that of the projector being asked.
    connect(&m_timerLamp, &QTimer::timeout, this, [this] { QueryLamp(m_nQuerying + 1); });
}

CRoomReport::~CRoomReport()
{
    disconnect(m_connRx);
}

// Just the US system selects Letter; the British imperial system gets A4 like the metric one.
QPageSize CRoomReport::PageSizeFor(const QLocale& locale)
{
    return QPageSize(locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                             : QPageSize::A4);
}

// Takes the two parts inside the brackets and drops the text after them: "[Main::Room 12] Unit"
// gives "Main Room 12". If one part is empty, the outer trim removes the joining space; an entry
// of another form is returned whole, trimmed.
QString CRoomReport::RoomOf(const QString& strControllerEntry)
{
    static const QRegularExpression s_re(QStringLiteral("^\\[(.*)::(.*)\\]\\s*(.*)$"));
    const QRegularExpressionMatch match = s_re.match(strControllerEntry.trimmed());
    if (!match.hasMatch())
        return strControllerEntry.trimmed();
    return QStringList{match.captured(1).trimmed(), match.captured(2).trimmed()}
        .join(u' ')
        .trimmed();
}

// Inserts a /Subject entry into the PDF's information dictionary and moves the byte offsets that
// lie behind it. The work is done on a copy, so a false return leaves pdf as it was. It expects a
// plain cross-reference table with a trailer, not a cross-reference stream.
bool CRoomReport::AddSubject(QByteArray& pdf, const QString& strSubject)
{
    const qsizetype nTrailer = pdf.lastIndexOf("trailer");
    const qsizetype nInfoRef = nTrailer < 0 ? -1 : pdf.indexOf("/Info ", nTrailer);
    if (nInfoRef < 0)
        return false;
    bool bOk = false;
    const qsizetype nNumEnd = pdf.indexOf(' ', nInfoRef + 6);
    // The trailer names the dictionary by object number: "/Info 5 0 R" gives 5, and the object is
    // then looked up as "5 0 obj" at the start of a line, so that "15 0 obj" does not match.
    const int nInfo = pdf.mid(nInfoRef + 6, nNumEnd - nInfoRef - 6).toInt(&bOk);
    if (!bOk)
        return false;
    const QByteArray byObj = "\n" + QByteArray::number(nInfo) + " 0 obj";
    const qsizetype nObj = pdf.indexOf(byObj);
    const qsizetype nDict = nObj < 0 ? -1 : pdf.indexOf("<<", nObj);
    if (nDict < 0 || nDict > nTrailer)
        return false;
    // A text string in UTF-16 with its byte order mark.
    QByteArray byEntry = "\n/Subject <FEFF";
    // Goes by UTF-16 code units, four hex digits apiece: "A" becomes 0041, and a character beyond
    // the basic plane comes out as its surrogate pair.
    for (const QChar ch : strSubject)
        byEntry += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
    byEntry += ">";
    const qsizetype nAt = nDict + 2;
    // For the subject "A" the entry is "\n/Subject <FEFF0041>", 20 bytes, so an object at offset
    // 1000 behind the insertion point must be listed at 1020.
    const qsizetype nShift = byEntry.size();

    // The cross-reference table: entries of 20 bytes, offsets of ten digits.
    const qsizetype nXref = pdf.lastIndexOf("\nxref\n");
    const qsizetype nStart = pdf.lastIndexOf("startxref");
    if (nXref < nAt || nStart < nXref)
        return false;
    const qsizetype nSub = nXref + 6;
    const qsizetype nSubEnd = pdf.indexOf('\n', nSub);
    // The subsection header holds the first object number and the count, such as "0 25"; the count
    // bounds the loop over the entries.
    const QList<QByteArray> lstSub = pdf.mid(nSub, nSubEnd - nSub).trimmed().split(' ');
    if (lstSub.size() != 2)
        return false;
    const int nCount = lstSub[1].toInt(&bOk);
    if (!bOk)
        return false;
    // Positions are looked up in pdf and changes go to byOut. They stay valid in both because
    // replacing ten digits by ten digits moves nothing.
    QByteArray byOut = pdf;
    for (int i = 0; i < nCount; ++i)
    {
        const qsizetype nEntry = nSubEnd + 1 + qsizetype(i) * 20;
        // Byte 17 of an entry, after the offset, a space, the five-digit generation and another
        // space, is 'n' for an object in use. Free entries hold no file offset and are left alone.
        if (nEntry + 20 > pdf.size() || pdf.at(nEntry + 17) != 'n')
            continue;
        const qlonglong nOffset = pdf.mid(nEntry, 10).toLongLong(&bOk);
        if (!bOk)
            return false;
        // Objects before the insertion point stay put, among them the information object itself,
        // whose number stands ahead of its "<<".
        if (nOffset > nAt)
            byOut.replace(nEntry, 10, QByteArray::number(nOffset + nShift).rightJustified(10, '0'));
    }
    const qsizetype nNumber = pdf.indexOf('\n', nStart) + 1;
    const qsizetype nNumberEnd = pdf.indexOf('\n', nNumber);
    const qlonglong nXrefAt = pdf.mid(nNumber, nNumberEnd - nNumber).trimmed().toLongLong(&bOk);
    if (!bOk)
        return false;
    // The number after startxref may grow by a digit, so it is replaced after the table entries.
    // The subject goes in last: inserted earlier, it would shift the positions used by the other
    // replacements.
    byOut.replace(nNumber, nNumberEnd - nNumber, QByteArray::number(nXrefAt + nShift));
    byOut.insert(nAt, byEntry);
    pdf = byOut;
    return true;
}

// Changes U+0001 to U+0020 in the maps from glyphs to characters, so that copied or searched text
// yields a space there. The replacement is as long as the original, which keeps stream lengths and
// file offsets valid. The search reads plain bytes, so a compressed map would not be found.
// Returns the number of replacements.
int CRoomReport::MendSpaces(QByteArray& pdf)
{
    int nMended = 0;
    for (qsizetype nMap = pdf.indexOf("/CMapName /Adobe-Identity-UCS"); nMap >= 0;
         nMap = pdf.indexOf("/CMapName /Adobe-Identity-UCS", nMap + 1))
    {
        const qsizetype nEnd = pdf.indexOf("endcmap", nMap);
        if (nEnd < 0)
            break;
        // Only the characters a range's array gives, never the glyph codes before it.
        for (qsizetype nOpen = pdf.indexOf('[', nMap); nOpen >= 0 && nOpen < nEnd;
             nOpen = pdf.indexOf('[', nOpen + 1))
        {
            const qsizetype nClose = pdf.indexOf(']', nOpen);
            if (nClose < 0 || nClose > nEnd)
                break;
            for (qsizetype n = pdf.indexOf("<0001>", nOpen); n >= 0 && n < nClose;
                 n = pdf.indexOf("<0001>", n + 6))
            {
                pdf.replace(n, 6, "<0020>");
                ++nMended;
            }
        }
    }
    return nMended;
}

// fnDone may run before Start returns: at once when nothing is connected, or after the whole
// report when neither projector command can be sent. The caller must have its state ready
// beforehand.
void CRoomReport::Start(const QString& strFile, std::function<void(int, const QString&)> fnDone)
{
    m_strFile = strFile;
    m_fnDone = std::move(fnDone);
    m_anLampHours = {};
    CKordexFunc& func = m_form.App().Func();
    if (!func.IsReady())
    {
        Finish(0, LangText::Text("IDS_COMPARE_NOCONTROLLER"));
        return;
    }
    // A file edited offline has no projectors to ask.
    if (m_form.Link().IsLocalAttached())
    {
        // Put off to the event loop, so that Start returns first; the lamp hours stay empty.
        QTimer::singleShot(0, this, &CRoomReport::Render);
        return;
    }
    m_connRx =
        connect(&m_form, &CMainForm::RxData, this,
                [this](int nMsg, int32_t)
                {
                    // Status reports that arrive while no query is open are not taken for an
                    // answer. The -1 set below also covers a second report that comes in before
                    // the next query has started.
                    if (m_nQuerying <= 0 || nMsg != s_nMsgStatusReport)
                        return;
                    CKordexFunc& f = m_form.App().Func();
                    {
                        // The lock is confined to this block and is released before the timer and
                        // the next query are handled.
                        auto lock = f.LockInfo();
                        if (const stKORDEXCONFIG* pConfig = f.GetConfig())
                            m_anLampHours[size_t(m_nQuerying - 1)] =
                                LiveStatus::Decode(*pConfig).awLampHours[size_t(m_nQuerying - 1)];
                    }
                    m_timerLamp.stop();
                    const int nNext = m_nQuerying + 1;
                    // The next query, and possibly the whole rendering, waits until the handlers
                    // of this message have returned. The number is captured by value because
                    // m_nQuerying is overwritten right after.
                    QTimer::singleShot(0, this, [this, nNext] { QueryLamp(nNext); });
                    m_nQuerying = -1;
                });
    QueryLamp(1);
}

// Asks one projector, and goes on to the next at once if the command is not accepted. A number
// above 2 ends the exchange: the receive handler is disconnected before Render, so later reports
// no longer reach it.
void CRoomReport::QueryLamp(int nProjector)
{
    if (nProjector > 2)
    {
        m_nQuerying = 0;
        disconnect(m_connRx);
        Render();
        return;
    }
    // Set before the command goes out, since the receive handler and the timeout both depend on
    // it.
    m_nQuerying = nProjector;
    if (m_form.App().Func().ProjectorCommand(uint8_t(nProjector), LiveStatus::s_byQueryLamp) != 1)
    {
        QueryLamp(nProjector + 1);
        return;
    }
    m_timerLamp.start(s_nLampWaitMs);
}

// The callback is moved to a local before the call, so it may start another report and store a new
// callback without destroying the one that is running.
void CRoomReport::Finish(int nResult, const QString& strReason)
{
    if (auto fn = std::move(m_fnDone))
        fn(nResult, strReason);
}

void CRoomReport::Render()
{
    CKordexFunc& func = m_form.App().Func();
    auto pConfig = std::make_unique<stKORDEXCONFIG>();
    stKORDEXIDENT ident{};
    {
        // Configuration and identity are copied under one lock so that they belong together. The
        // lock is then released, because taking pictures and drawing are long work that should not
        // hold it.
        auto lock = func.LockInfo();
        const stKORDEXCONFIG* pHeld = func.IsReady() ? func.GetConfig() : nullptr;
        const stKORDEXIDENT* pIdent = func.GetIdentity();
        if (pHeld == nullptr || pIdent == nullptr)
        {
            Finish(0, LangText::Text("IDS_COMPARE_NOCONTROLLER"));
            return;
        }
        *pConfig = *pHeld;
        ident = *pIdent;
    }
    auto pFactory = std::make_unique<stKORDEXCONFIG>();
    FactoryDefaults::ToConfig(pFactory.get());
    // Must live until the end of the drawing: the lists of differing settings hold pointers to its
    // rows.
    const CSettingIndex index = CSettingIndex::Build(m_form);

    // The pictures are the export's, taken the way it takes them.
    QTemporaryDir dirPictures;
    if (!dirPictures.isValid())
    {
        Finish(0, QStringLiteral("no temporary folder for the page pictures"));
        return;
    }
    const QString strPictureBase = dirPictures.filePath(QStringLiteral("report.cfg"));
    QStringList lstPictures; // those that hold their page
    CConfigTransfer(m_form).WriteExport(strPictureBase, ident, *pConfig, &lstPictures);

    const QString strName = QString::fromStdString(ConfigFile::DeviceNameUtf8(ident));
    const QString strRoom = RoomOf(m_form.Controllers()->currentText());
    // Dates follow the program's language, whereas the paper size below follows the default
    // locale.
    const QLocale locale = CMainApp::LocaleOf(m_form.App().Language());
    const QString strWhen = locale.toString(QDateTime::currentDateTime(), QLocale::LongFormat);

    // Opened before the drawing, so that a path that cannot be written ends the run early. Until
    // commit, a report already at that path stays untouched.
    QSaveFile file(m_strFile);
    if (!file.open(QIODevice::WriteOnly))
    {
        Finish(0, file.errorString());
        return;
    }
    // The PDF is first built in memory, since its bytes are changed once more before they go to
    // the file.
    QByteArray byPdf;
    {
        QBuffer buffer(&byPdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Resolution, page size and margins come before the CFlow is made, which measures the page
        // from them. On A4, 180 mm remain between the margins, about 2126 dots at 300 dpi.
        writer.setResolution(300);
        writer.setPageSize(PageSizeFor(QLocale()));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(
            LangText::Format("IDS_REPORT_TITLE", strRoom.isEmpty() ? strName : strRoom));
        writer.setCreator(m_form.App().Title() + QStringLiteral(" V") + m_form.App().Version());
        QPainter painter(&writer);
        CFlow flow(writer, painter);
        const QFont fontText = flow.Font(s_dTextPt);
        const QFont fontBold = flow.Font(s_dTextPt, true);
        const QFont fontSmall = flow.Font(s_dSmallPt);

        // --- the first page ---
        flow.Text(LangText::Format("IDS_REPORT_TITLE", strRoom.isEmpty() ? strName : strRoom),
                  flow.Font(s_dTitlePt, true), s_clrHeading);
        flow.Rule();
        const std::vector<std::pair<const char*, QString>> vFacts = {
            {"IDS_REPORT_ROOM", strRoom},
            {"IDS_REPORT_CONTROLLER", strName},
            {"IDS_REPORT_FIRMWARE", FirmwareText(ident)},
            {"IDS_REPORT_HDMI", QString::fromStdString(ConfigFile::HdmiModelUtf8(ident))},
            {"IDS_REPORT_DATE", strWhen},
            {"IDS_REPORT_LAMP1", LampText(m_anLampHours[0])},
            {"IDS_REPORT_LAMP2", LampText(m_anLampHours[1])},
        };
        for (const auto& [pszKey, strValue] : vFacts)
            flow.Row({{LangText::Text(pszKey), 0.3, fontBold}, {strValue, 0.7, fontText}});
        flow.Space(10);
        const std::vector<const CSettingIndex::stROW*> vChanged =
            index.Differing(*pFactory, *pConfig);
        flow.Text(LangText::Format("IDS_REPORT_CHANGED", int(vChanged.size())),
                  flow.Font(s_dHeadingPt, true), s_clrHeading);
        flow.Row({{LangText::Text("IDS_COMPARE_COL_SETTING"), 0.42, fontBold},
                  {LangText::Text("IDS_REPORT_COL_VALUE"), 0.2, fontBold},
                  {LangText::Text("IDS_REPORT_COL_FACTORY"), 0.2, fontBold},
                  {LangText::Text("IDS_COMPARE_COL_NAME"), 0.18, fontBold}});
        QString strPage;
        for (const CSettingIndex::stROW* pRow : vChanged)
        {
            // A heading is written when the page name changes from one row to the next, so the
            // rows have to come grouped by page or headings would repeat.
            if (pRow->strPage != strPage)
            {
                strPage = pRow->strPage;
                flow.Space(2);
                flow.Text(strPage, fontBold, s_clrHeading);
            }
            flow.Row({{pRow->strLabel, 0.42, fontText},
                      {CSettingIndex::ValueText(*pRow, *pConfig), 0.2, fontText},
                      {CSettingIndex::ValueText(*pRow, *pFactory), 0.2, fontText},
                      {QString::fromStdString(pRow->pField->strName), 0.18, fontSmall, s_clrName}});
        }

        // --- every page picture with its settings ---
        auto settingsOf = [&](int nTab)
        {
            for (const CSettingIndex::stROW& row : index.Rows())
            {
                if (row.nTab != nTab)
                    continue;
                // Compares addresses, not contents: this works because the differing rows are
                // pointers into the same index that is walked here.
                const bool bMarked =
                    std::find(vChanged.begin(), vChanged.end(), &row) != vChanged.end();
                flow.Row(
                    {{bMarked ? QString::fromLatin1(s_pszMark) : QString(), 0.03, fontBold,
                      s_clrMarked},
                     {row.strLabel, 0.45, bMarked ? fontBold : fontText,
                      bMarked ? s_clrMarked : Qt::black},
                     {CSettingIndex::ValueText(row, *pConfig), 0.27, bMarked ? fontBold : fontText,
                      bMarked ? s_clrMarked : Qt::black},
                     {QString::fromStdString(row.pField->strName), 0.25, fontSmall, s_clrName}});
            }
        };
        for (int nNumber = 1; nNumber <= CConfigTransfer::s_nPictures; ++nNumber)
        {
            const int nTab = TabOfPicture(nNumber);
            // Pictures of one tab form a block: the heading stands before the first and the
            // settings after the last. For the sound tab that is the heading at picture 9 and the
            // settings after 14.
            const bool bFirstOfTab = nNumber == 1 || TabOfPicture(nNumber - 1) != nTab;
            const bool bLastOfTab =
                nNumber == CConfigTransfer::s_nPictures || TabOfPicture(nNumber + 1) != nTab;
            if (bFirstOfTab)
            {
                flow.NewPage();
                flow.Text(LangText::Format("IDS_REPORT_PAGE", nNumber,
                                           m_form.Tabs()->tabText(nTab).remove(u'&')),
                          flow.Font(s_dHeadingPt, true), s_clrHeading);
                flow.Text(LangText::Format("IDS_REPORT_MARKED", s_pszMark), fontSmall, s_clrName);
            }
            const QString strPicture = CConfigTransfer::PictureName(strPictureBase, nNumber);
            // A picture that is not in the export's list of good ones is not loaded, even if its
            // file exists; a note takes its place.
            const QImage image = lstPictures.contains(strPicture) ? QImage(strPicture) : QImage();
            if (image.isNull())
                flow.Text(LangText::Format("IDS_REPORT_NOPICTURE", nNumber), fontText, s_clrMarked);
            else
                flow.Picture(image, bLastOfTab ? 0.5 : 0.42);
            if (bLastOfTab)
                settingsOf(nTab);
        }

        // --- the last changes of this unit ---
        const std::string strDir = BackupSource::Resolve(BackupSource::Repository(m_form.App()));
        if (!strDir.empty())
        {
            flow.NewPage();
            flow.Text(LangText::Text("IDS_REPORT_HISTORY"), flow.Font(s_dHeadingPt, true),
                      s_clrHeading);
            std::string strError;
            std::vector<BackupHistory::stUNIT> vUnits;
            std::vector<BackupHistory::stREVISION> vRevisions;
            const BackupHistory::RepoPtr pRepo = BackupHistory::OpenRepo(strDir, false, &strError);
            // Stays empty if the repository does not open, its units cannot be read or none
            // matches this controller. The test below then skips UnitRevisions, so a null
            // repository is not passed on and the loop over the revisions has nothing to do.
            const std::string strUnit =
                pRepo != nullptr && BackupHistory::Units(pRepo.get(), &vUnits, &strError)
                    ? BackupHistory::UnitOfController(
                          vUnits, BackupSource::PlaceUnit(m_form.Controllers()->currentText()),
                          ConfigFile::DeviceNameUtf8(ident))
                    : std::string();
            if (strUnit.empty() || !BackupHistory::UnitRevisions(pRepo.get(), strUnit, s_nHistory,
                                                                 true, &vRevisions, &strError))
                flow.Text(LangText::Format("IDS_REPORT_NOHISTORY", QString::fromStdString(strDir),
                                           QString::fromStdString(strError)),
                          fontText);
            else
                flow.Text(LangText::Format("IDS_REPORT_UNIT", QString::fromStdString(strUnit),
                                           QString::fromStdString(strDir)),
                          fontSmall, s_clrName);
            for (const BackupHistory::stREVISION& rev : vRevisions)
            {
                flow.Space(4);
                flow.Text(QString::fromStdString(rev.strTime + "  " + rev.strSubject), fontBold);
                // Without an earlier state there is nothing to compare with, so this is tested
                // before pBefore is dereferenced.
                if (rev.bFirst || rev.pBefore == nullptr)
                {
                    flow.Text(LangText::Text("IDS_REPORT_FIRSTBACKUP"), fontText);
                    continue;
                }
                const auto vRows = index.Differing(*rev.pBefore, *rev.pAfter);
                // A revision can differ without touching an indexed setting; its header lines
                // before and after are then shown instead.
                if (vRows.empty())
                    flow.Text(QString::fromStdString(rev.strHeaderBefore + " -> " + rev.strHeader),
                              fontText);
                for (const CSettingIndex::stROW* pRow : vRows)
                    flow.Row(
                        {{pRow->strPage + QStringLiteral(": ") + pRow->strLabel, 0.45, fontText},
                         {CSettingIndex::ValueText(*pRow, *rev.pBefore) + QStringLiteral(" -> ") +
                              CSettingIndex::ValueText(*pRow, *rev.pAfter),
                          0.35, fontText},
                         {QString::fromStdString(pRow->pField->strName), 0.2, fontSmall,
                          s_clrName}});
            }
        }
        // Ending the painter completes the document with its cross-reference table and trailer,
        // which AddSubject needs to find in byPdf.
        painter.end();
    }
    // Neither result is checked: if the subject cannot be added, the report is saved without it.
    MendSpaces(byPdf);
    AddSubject(byPdf, LangText::Format("IDS_REPORT_SUBJECT", strName, FirmwareText(ident)));
    // The target is replaced by commit alone, so a short write leaves an earlier report in place.
    if (file.write(byPdf) != byPdf.size() || !file.commit())
    {
        Finish(0, file.errorString());
        return;
    }
    Finish(1, {});
}
