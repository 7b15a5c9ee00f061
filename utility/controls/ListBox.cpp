#include "utility/controls/ListBox.h"

#include <algorithm>
#include <cmath>

#include <QHash>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace
{
// Lists are made and measured on the interface thread only.
QHash<QString, QSize>& Hints()
{
    static QHash<QString, QSize> s_mapHints;
    return s_mapHints;
}
} // namespace

CListBox::CListBox(QWidget* pParent) : QComboBox(pParent)
{
    // Entries taken from another language change the width.
    QAbstractItemModel* pModel = model();
    connect(pModel, &QAbstractItemModel::rowsInserted, this, [this] { updateGeometry(); });
    connect(pModel, &QAbstractItemModel::rowsRemoved, this, [this] { updateGeometry(); });
    connect(pModel, &QAbstractItemModel::dataChanged, this, [this] { updateGeometry(); });
    connect(pModel, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

QString CListBox::HintKey() const
{
    QString strKey = QStringLiteral("%1|%2|%3|%4%5|")
                         .arg(font().key(), style()->name())
                         .arg(logicalDpiX())
                         .arg(isEditable() ? 1 : 0)
                         .arg(hasFrame() ? 1 : 0);
    for (int i = 0; i < count(); ++i)
    {
        strKey += itemText(i);
        strKey += QChar(u'\n');
    }
    return strKey;
}

QSize CListBox::Measure() const
{
    // As a list that adjusts to its contents works it out: the widest entry (room for seven
    // letters when it has none) and a line's height, grown by the style's frame and arrow.
    const QFontMetrics fm = fontMetrics();
    int nWidth = count() == 0 ? 7 * fm.horizontalAdvance(QLatin1Char('x')) : 0;
    for (int i = 0; i < count(); ++i)
        nWidth = std::max(nWidth, fm.boundingRect(itemText(i)).width());
    const QSize text(nWidth, std::max(int(std::ceil(QFontMetricsF(fm).height())), 14) + 2);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
}

QSize CListBox::sizeHint() const
{
    const QString strKey = HintKey();
    auto it = Hints().constFind(strKey);
    if (it == Hints().constEnd())
        it = Hints().insert(strKey, Measure());
    return *it;
}

QSize CListBox::minimumSizeHint() const
{
    return sizeHint();
}
