#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QLocale>
#include <QObject>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <QTimer>

class CMainForm;

// The room report: a PDF a school can file. The first page names the room, the controller, its
// firmware and HDMI model, the date and time, both projectors' lamp hours and what differs from
// the factory settings; then every page picture with that page's settings by name (those that
// are not the factory's marked); then, where a backup history is set, the last changes of this
// unit. Text is text (searchable), in the language shown; drawn with Qt.
class CRoomReport : public QObject
{
    Q_OBJECT

public:
    // How long a projector may take to report its lamp hours.
    static constexpr int s_nLampWaitMs = 3000;
    // Changes of the backup history shown.
    static constexpr size_t s_nHistory = 8;
    // The mark of a setting that is not the factory's.
    static constexpr const char* s_pszMark = "*";

    explicit CRoomReport(CMainForm& form, QObject* pParent = nullptr);
    ~CRoomReport() override;

    // Asks the projectors for their lamp hours, takes the page pictures and writes the PDF.
    // fnDone(1, {}) once written, fnDone(0, reason) when it could not be.
    void Start(const QString& strFile, std::function<void(int, const QString&)> fnDone);

    // --- plain arithmetic, for tests ---
    // A4, or Letter where the locale measures in inches (the United States).
    static QPageSize PageSizeFor(const QLocale& locale);
    // "[Hall::204] 10.0.4.21" -> "Hall 204"; an entry without a place is its address.
    static QString RoomOf(const QString& strControllerEntry);
    // Puts a Subject into a PDF's document information (Qt's writer has no call for it): the
    // entry goes into the Info dictionary and every offset after it moves by its length.
    // False, leaving the bytes as they were, when the file is not laid out as expected.
    static bool AddSubject(QByteArray& pdf, const QString& strSubject);
    // The interface face maps a control character to the glyph of the space, and Qt's writer
    // names the space by it in the text's character map, so copied or searched text loses its
    // spaces. The map's entries for it become the space again (same length: nothing moves).
    // Returns the entries mended.
    static int MendSpaces(QByteArray& pdf);

private:
    void QueryLamp(int nProjector);
    void Render();
    void Finish(int nResult, const QString& strReason);

    CMainForm& m_form;
    QString m_strFile;
    std::function<void(int, const QString&)> m_fnDone;
    std::array<std::optional<uint16_t>, 2> m_anLampHours{};
    int m_nQuerying = 0; // projector 1 or 2 while its answer is awaited
    QTimer m_timerLamp;
    QMetaObject::Connection m_connRx;
};
