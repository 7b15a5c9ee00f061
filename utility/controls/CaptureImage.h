#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

// A picture of a window or screen area, saved as a file; the configuration export keeps one of
// each page beside the configuration file.
class CCaptureImage
{
public:
    enum ESaveResult
    {
        SaveOk = 0,
        SaveNoImage = 1,
        SaveUnknownFormat = 2,
        SaveWriteFailed = 3,
    };

    // Renders the widget with its children into a new 32-bit picture (works without a display).
    // Returns non-zero on success.
    int Capture(QWidget* pWidget);
    // Copies a screen area, with whatever windows lie over it.
    int Capture(const QRect& rcScreen);
    // Writes the picture in the format of the file name's extension (".png" gives PNG).
    // Returns SaveOk or a failure code. Written whole or not at all (AtomicFile), not yet
    // forced to the disk (AtomicFile::SyncFolder does that for many pictures at once).
    int Save(const QString& strFile) const;

    const QImage& Image() const { return m_image; }

    // The share (0 to 1) of an area's pixels that differ clearly from the area's most common
    // colour: none for an empty page, a few hundredths for a page of controls and texts. Parts of
    // the area outside the picture count as empty.
    static double InkShare(const QImage& image, const QRect& rcArea);

private:
    QImage m_image;
};
