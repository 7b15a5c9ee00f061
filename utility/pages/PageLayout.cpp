#include "utility/pages/PageLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace PageLayout
{
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, int nIndent, int nSpacing)
{
    auto* pRow = new QHBoxLayout;
    pRow->setContentsMargins(nIndent, 0, 0, 0);
    pRow->setSpacing(nSpacing);
    for (QWidget* pWidget : widgets)
        pRow->addWidget(pWidget);
    pRow->addStretch(1);
    return pRow;
}

QGridLayout* Grid(int nColumnSpacing)
{
    auto* pGrid = new QGridLayout;
    pGrid->setContentsMargins(s_nIndent, 0, 0, 0);
    pGrid->setHorizontalSpacing(nColumnSpacing);
    pGrid->setVerticalSpacing(4);
    return pGrid;
}
} // namespace PageLayout
