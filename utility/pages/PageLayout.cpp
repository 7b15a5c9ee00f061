#include "utility/pages/PageLayout.h"

#include <QGridLayout>
#include <QAbstractSpinBox>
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

QGridLayout* Labelled(std::initializer_list<std::pair<QWidget*, QWidget*>> rows, bool bWide,
                      int nIndent)
{
    auto* pGrid = new QGridLayout;
    pGrid->setContentsMargins(nIndent, 0, 0, 0);
    pGrid->setVerticalSpacing(3);
    int nRow = 0;
    for (auto [pLabel, pControl] : rows)
    {
        pGrid->addWidget(pLabel, nRow, 0);
        if (bWide && qobject_cast<QAbstractSpinBox*>(pControl) != nullptr)
            pGrid->addWidget(pControl, nRow, 1, Qt::AlignLeft);
        else
            pGrid->addWidget(pControl, nRow, 1);
        ++nRow;
    }
    pGrid->setColumnStretch(bWide ? 1 : 2, 1);
    return pGrid;
}
} // namespace PageLayout
