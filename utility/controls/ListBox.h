#pragma once

#include <QComboBox>

// A drop-down list as wide as its longest entry in the language shown (it follows a change of
// its entries), made cheaply: a list that adjusts to its contents builds its pop-up at once, and
// measuring every entry of every list is most of the cost of a page of many lists (an external
// protocol page has 112, whose rows repeat the same entries). The size hints are worked out
// once for each set of entries in a font and kept.
class CListBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CListBox(QWidget* pParent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    // What the hint depends on: the entries and their look.
    QString HintKey() const;
    QSize Measure() const;
};
