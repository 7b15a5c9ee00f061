/*
 * Takes a picture of a widget or a screen area and writes it to a file; each Capture drops the
 * previous picture first, so Save after a failed one returns SaveNoImage instead of writing an old
 * picture.
 */
#include "utility/controls/CaptureImage.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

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
    // grabWindow counts from the screen's own corner: on a screen starting at x = 1920, an area at
    // x = 2000 is grabbed from x = 80.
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
    // The supported formats are listed in lower case, so the extension is lowered to let "PNG"
    // match.
    const QByteArray byFormat = QFileInfo(strFile).suffix().toLower().toLatin1();
    if (byFormat.isEmpty() || !QImageWriter::supportedImageFormats().contains(byFormat))
        return SaveUnknownFormat;
    QImageWriter writer(strFile, byFormat);
    return writer.write(m_image) ? SaveOk : SaveWriteFailed;
}
