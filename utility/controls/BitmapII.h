#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace BitmapII
{
// Where the picture goes: the given rectangle, or, when it has no width or no height, a
// rectangle of the picture's own size at the given rectangle's top-left corner.
QRect TargetRect(const QRect& rcWanted, const QSize& sizeImage);
} // namespace BitmapII

// A background picture copied unscaled into a rectangle of a window, such as the grid behind the
// equaliser curve.
class CBitmapII
{
public:
    // Drops any earlier picture and loads one (a file or a ":/" resource), for the rectangle.
    // Returns 1, or 0 when the picture cannot be loaded (no picture is held then).
    int Load(const QString& strImage, const QRect& rcTarget);
    // The same with a picture already in memory.
    int Load(const QImage& image, const QRect& rcTarget);
    // Copies the picture from its top-left corner to the rectangle's top-left corner with the
    // rectangle's size, pixels unchanged. Returns 0 when there is nothing to draw or no device.
    int Draw(QPainter& painter) const;

    bool IsLoaded() const { return !m_image.isNull(); }
    QRect Target() const { return m_rcTarget; }
    QSize Size() const { return m_image.size(); }

private:
    QImage m_image;
    QRect m_rcTarget;
};
