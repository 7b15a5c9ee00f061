/*
 * Builds the row and grid layouts that pages are composed of. Each function returns a new layout
 * without a parent, so the caller has to install it in a widget or another layout, which then owns
 * it. Spare width goes to a stretch item or a stretched column, which keeps the contents at the
 * left.
 */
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
        // The stretched column would widen a spin box too; left alignment keeps it at its size
        // hint.
        if (bWide && qobject_cast<QAbstractSpinBox*>(pControl) != nullptr)
            pGrid->addWidget(pControl, nRow, 1, Qt::AlignLeft);
        else
            pGrid->addWidget(pControl, nRow, 1);
        ++nRow;
    }
    // Wide grids stretch the control column itself; otherwise the empty column 2 absorbs the spare
    // width.
    pGrid->setColumnStretch(bWide ? 1 : 2, 1);
    return pGrid;
}
QGridLayout* ChoicesAndFields(std::initializer_list<std::pair<QWidget*, QWidget*>> rows)
{
    constexpr int s_nSpacing = 8;
    auto* pGrid = new QGridLayout;
    pGrid->setContentsMargins(s_nIndent, 0, 0, 0);
    pGrid->setVerticalSpacing(3);
    // 36 - 16 - 8 = 12: margin 16, column 12 and spacing 8 put the labels at 36.
    pGrid->setHorizontalSpacing(s_nSpacing);
    // An empty first column puts the labels at the fields' indentation.
    pGrid->setColumnMinimumWidth(0, s_nChoiceIndent - s_nIndent - s_nSpacing);
    int nRow = 0;
    for (auto [pLabel, pControl] : rows)
    {
        // A choice spans all four columns, so its long text does not widen the label column.
        if (pLabel == nullptr)
            pGrid->addWidget(pControl, nRow, 0, 1, 4);
        else
        {
            pGrid->addWidget(pLabel, nRow, 1);
            pGrid->addWidget(pControl, nRow, 2);
        }
        ++nRow;
    }
    pGrid->setColumnStretch(3, 1);
    return pGrid;
}
} // namespace PageLayout
