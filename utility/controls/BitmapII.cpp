/*
 * Holds one picture together with its target rectangle and paints it without scaling.
 */
#include "utility/controls/BitmapII.h"

#include <QPainter>

namespace BitmapII
{
QRect TargetRect(const QRect& rcWanted, const QSize& sizeImage)
{
    // One zero side is enough to drop both: 0x50 at (10, 20) with a 300x100 picture gives 300x100
    // at (10, 20).
    if (rcWanted.width() == 0 || rcWanted.height() == 0)
        return QRect(rcWanted.topLeft(), sizeImage);
    return rcWanted;
}
} // namespace BitmapII

int CBitmapII::Load(const QString& strImage, const QRect& rcTarget)
{
    return Load(QImage(strImage), rcTarget);
}

int CBitmapII::Load(const QImage& image, const QRect& rcTarget)
{
    m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    if (m_image.isNull())
    {
        m_rcTarget = QRect();
        return 0;
    }
    m_rcTarget = BitmapII::TargetRect(rcTarget, m_image.size());
    return 1;
}

int CBitmapII::Draw(QPainter& painter) const
{
    if (m_image.isNull() || !painter.isActive())
        return 0;
    // Drawing at a point does not scale, so a rectangle smaller than the picture cuts it off at
    // the right and bottom.
    painter.drawImage(m_rcTarget.topLeft(), m_image,
                      QRect(0, 0, m_rcTarget.width(), m_rcTarget.height()));
    return 1;
}
