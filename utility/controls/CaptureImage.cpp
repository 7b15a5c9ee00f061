/*
 * Takes a picture of a widget or a screen area, encodes it to a file, and measures how much of a
 * picture stands out from its background. A capture replaces the one held picture, which saving
 * then reads; a failed capture leaves it null, and saving reports that. The ink measure does not
 * use the held picture but works on the image it is given.
 */
#include "utility/controls/CaptureImage.h"

#include <algorithm>
#include <cstdlib>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "common/AtomicFile.h"

int CCaptureImage::Capture(QWidget* pWidget)
{
    m_image = QImage();
    if (pWidget == nullptr)
        return 0;
    m_image = pWidget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    return m_image.isNull() ? 0 : 1;
}

int CCaptureImage::Capture(const QRect& rcScreen)
{
    m_image = QImage();
    QScreen* pScreen = QGuiApplication::screenAt(rcScreen.center());
    if (pScreen == nullptr)
        pScreen = QGuiApplication::primaryScreen();
    if (pScreen == nullptr || rcScreen.isEmpty())
        return 0;
    // The grab takes coordinates relative to its screen: on a screen starting at x 1920, an area
    // at x 2000 becomes 80.
    const QRect rcLocal = rcScreen.translated(-pScreen->geometry().topLeft());
    m_image = pScreen->grabWindow(0, rcLocal.x(), rcLocal.y(), rcLocal.width(), rcLocal.height())
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32);
    return m_image.isNull() ? 0 : 1;
}

int CCaptureImage::Save(const QString& strFile) const
{
    if (m_image.isNull())
        return SaveNoImage;
    const QByteArray byFormat = QFileInfo(strFile).suffix().toLower().toLatin1();
    if (byFormat.isEmpty() || !QImageWriter::supportedImageFormats().contains(byFormat))
        return SaveUnknownFormat;
    // Encoded in memory first, so a failed encoding never touches the file.
    QByteArray byData;
    QBuffer buffer(&byData);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, byFormat);
    if (!writer.write(m_image))
        return SaveWriteFailed;
    // Not forced to the disk one by one: a caller saving many syncs their folder once.
    return AtomicFile::Write(QFile::encodeName(strFile).toStdString(),
                             std::string_view(byData.constData(), size_t(byData.size())), false)
               ? SaveOk
               : SaveWriteFailed;
}

double CCaptureImage::InkShare(const QImage& image, const QRect& rcArea)
{
    if (rcArea.isEmpty())
        return 0.0;
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    const QRect rcInside = rcArea.intersected(picture.rect());
    if (rcInside.isEmpty())
        return 0.0;
    // The most common colour is found while counting; on a tie, the colour that reached the count
    // first stays.
    QHash<QRgb, int> mapCount;
    QRgb rgbCommon = 0;
    int nCommon = 0;
    for (int y = rcInside.top(); y <= rcInside.bottom(); ++y)
    {
        const auto* pLine = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = rcInside.left(); x <= rcInside.right(); ++x)
            if (const int n = ++mapCount[pLine[x]]; n > nCommon)
            {
                nCommon = n;
                rgbCommon = pLine[x];
            }
    }
    // Anti-aliased edges and shades of the background are not ink.
    constexpr int s_nClearly = 32;
    auto differs = [rgbCommon](QRgb rgb)
    {
        // The channel that differs most decides: 32 away still counts as background, 33 as ink.
        return std::max({std::abs(qRed(rgb) - qRed(rgbCommon)),
                         std::abs(qGreen(rgb) - qGreen(rgbCommon)),
                         std::abs(qBlue(rgb) - qBlue(rgbCommon))}) > s_nClearly;
    };
    long long nInk = 0;
    for (auto it = mapCount.cbegin(); it != mapCount.cend(); ++it)
        if (differs(it.key()))
            nInk += it.value();
    // Divided by the whole area asked for, not the part inside: 10 ink pixels in a 10 x 10 area
    // give 0.1 even when half of it lies outside.
    return double(nInk) / (double(rcArea.width()) * double(rcArea.height()));
}
