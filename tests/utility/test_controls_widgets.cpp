// The custom controls as widgets: the spin box's edit and arrows, the progress bar's repaint
// rule and drawing, the background picture and the capture saved as a file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "tests/utility/test_pages_support.h"
#include "utility/controls/BitmapII.h"
#include "utility/controls/CaptureImage.h"
#include "utility/controls/ListBox.h"
#include "utility/controls/NumSpinCtrl.h"
#include "utility/controls/ProgTextCtrl.h"

namespace
{
class Controls : public ::testing::Test
{
protected:
    void SetUp() override { TestApp(); }
};

// A kit list is as wide as a list that adjusts to its entries, for any entries, and follows
// entries that change (another language) without building its pop-up.
TEST_F(Controls, ListBoxIsAsWideAsItsEntries)
{
    const QStringList aEntries[] = {
        {},
        {QStringLiteral("8"), QStringLiteral("9")},
        {QStringLiteral("600"), QStringLiteral("115200"), QStringLiteral("256000")},
        {QStringLiteral("사용 안 함"), QStringLiteral("입력선택 #1")},
        {QStringLiteral("A much longer entry than the others"), QStringLiteral("B")},
    };
    for (const QStringList& lstEntries : aEntries)
    {
        SCOPED_TRACE(lstEntries.join(u'|').toStdString());
        QComboBox reference;
        reference.setSizeAdjustPolicy(QComboBox::AdjustToContents);
        reference.addItems(lstEntries);
        CListBox list;
        list.addItems(lstEntries);
        EXPECT_EQ(list.sizeHint(), reference.sizeHint());
        EXPECT_EQ(list.minimumSizeHint(), reference.minimumSizeHint());
    }
    CListBox list;
    list.addItems({QStringLiteral("ON"), QStringLiteral("OFF")});
    const int nNarrow = list.sizeHint().width();
    list.setItemText(1, QStringLiteral("Switched off at the panel"));
    EXPECT_GT(list.sizeHint().width(), nNarrow);
}

TEST_F(Controls, NumSpinStepsTheNumberInItsEdit)
{
    CNumSpinCtrl spin;
    spin.SetPrecision(1);
    spin.SetTrimZeros(false);
    spin.SetRangeAndStep(0.0, 10.0, 0.1);
    EXPECT_EQ(spin.StepCount(), 100);
    QSignalSpy spyText(&spin, &CNumSpinCtrl::TextChanged);

    spin.SetValue(10.0);
    EXPECT_EQ(spin.Edit()->text(), "10.0");
    EXPECT_EQ(spin.Position(), 100);
    spin.stepBy(1);
    EXPECT_EQ(spin.Edit()->text(), "10.0");
    spin.setWrapping(true);
    spin.stepBy(1);
    EXPECT_EQ(spin.Edit()->text(), "0.0");
    EXPECT_EQ(spin.Position(), 0);
    spin.setWrapping(false);

    // A typed value is the value: 9.95 clicked up shows the top of the range.
    spin.Edit()->setText("9.95");
    EXPECT_DOUBLE_EQ(spin.GetValue(), 9.95);
    spin.stepBy(1);
    EXPECT_EQ(spin.Edit()->text(), "10.0");

    // Keyboard arrows step too; a text that is no number counts as 0.
    spin.Edit()->setText("junk");
    EXPECT_DOUBLE_EQ(spin.GetValue(), 0.0);
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.Edit()->text(), "0.1");
    EXPECT_GT(spyText.count(), 0);
}

TEST_F(Controls, NumSpinPositionOnlyMirrorsTheValue)
{
    CNumSpinCtrl spin;
    spin.SetRangeAndStep(0.0, 1e6, 1.0);
    EXPECT_EQ(spin.StepCount(), NumSpin::s_nMaxSteps);
    spin.SetValue(123457.0);
    EXPECT_EQ(spin.Edit()->text(), "123457");
    EXPECT_EQ(spin.Position(), static_cast<int>(123457.0 / 1e6 * 32767 + 0.5));

    // Equal limits: the position never moves.
    CNumSpinCtrl flat;
    flat.SetRangeAndStep(0.0, 10.0, 1.0);
    flat.SetValue(4.0);
    flat.SetRangeAndStep(5.0, 5.0, 1.0);
    flat.SetValue(5.0);
    EXPECT_EQ(flat.Position(), 4);
}

TEST_F(Controls, ProgressRepaintsOnlyWhenTheBarChanges)
{
    CProgTextCtrl bar;
    bar.resize(200, 20);
    bar.show();
    bar.SetRange(0, 100);
    bar.SetTemplate("%d");

    struct stSTEP
    {
        int nPosition;
        bool bRedraw;
    };
    const stSTEP aSteps[] = {
        {0, true},             // 0 % always repaints
        {0, true},  {1, true}, // width 2
        {1, false},            // same width, not 0 %
        {50, true}, {50, false}, {100, true},
    };
    int nPrevious = bar.Pos();
    for (const stSTEP& step : aSteps)
    {
        const int nBefore = bar.RedrawCount();
        EXPECT_EQ(bar.SetPos(step.nPosition), nPrevious);
        nPrevious = step.nPosition;
        EXPECT_EQ(bar.RedrawCount() - nBefore, step.bRedraw ? 1 : 0)
            << "position " << step.nPosition;
    }
    // A resize forgets the last width, so the same position repaints.
    bar.resize(300, 20);
    const int nBefore = bar.RedrawCount();
    bar.SetPos(100);
    EXPECT_EQ(bar.RedrawCount(), nBefore + 1);
}

// Before a range is set (no package loaded) the band is still painted whole: nothing of what
// was drawn there before shows through.
TEST_F(Controls, ProgressWithoutRangePaintsTheEmptyBand)
{
    CProgTextCtrl bar;
    bar.resize(200, 24);
    bar.SetColours(Qt::red, Qt::white, Qt::blue, Qt::yellow);
    QImage image(bar.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta); // leftovers of another page
    bar.render(&image);
    for (const QPoint& pt : {QPoint(5, 12), QPoint(100, 12), QPoint(190, 20)})
        EXPECT_EQ(image.pixelColor(pt), QColor(Qt::white)) << pt.x() << "," << pt.y();
    EXPECT_NE(image.pixelColor(0, 0), QColor(Qt::magenta));
}

TEST_F(Controls, ProgressTextAndColours)
{
    CProgTextCtrl bar;
    bar.resize(200, 24);
    bar.SetRange(0, 100);
    EXPECT_EQ(bar.ShownText(), "");
    bar.SetPos(50);
    EXPECT_EQ(bar.ShownText(), "") << "an empty template shows nothing";
    bar.SetTemplate("%d");
    EXPECT_EQ(bar.ShownText(), "50%");
    bar.SetCustomText("Writing block 7");
    EXPECT_EQ(bar.ShownText(), "Writing block 7");
    bar.SetPos(60);
    EXPECT_EQ(bar.CustomText(), "") << "a position empties the custom text";

    QFont font = bar.font();
    font.setBold(true);
    bar.SetTextFont(font);

    bar.SetColours(Qt::red, Qt::white, Qt::blue, Qt::yellow);
    bar.SetTemplate("");
    QImage image(bar.size(), QImage::Format_RGB32);
    bar.render(&image);
    // Inner rectangle starts 2 pixels in; 60 % of its 196 pixels is filled.
    EXPECT_EQ(image.pixelColor(5, 12), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(2 + 116, 12), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(2 + 117, 12), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(190, 12), QColor(Qt::white));
}

TEST_F(Controls, BitmapIsCopiedUnscaledToItsRectangle)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    CBitmapII bitmap;
    ASSERT_EQ(bitmap.Load(picture, QRect(26, 5, 0, 0)), 1);
    EXPECT_EQ(bitmap.Target(), QRect(26, 5, 40, 30));

    QImage canvas(100, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        EXPECT_EQ(bitmap.Draw(painter), 1);
    }
    EXPECT_EQ(canvas.pixelColor(26, 5), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(65, 34), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(66, 35), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(25, 5), QColor(Qt::white));

    // A smaller rectangle shows the picture's top-left part only.
    ASSERT_EQ(bitmap.Load(picture, QRect(0, 0, 10, 10)), 1);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        bitmap.Draw(painter);
    }
    EXPECT_EQ(canvas.pixelColor(9, 9), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::white));

    // A picture that cannot be loaded leaves nothing to draw.
    EXPECT_EQ(bitmap.Load(QString("/nonexistent/314.bmp"), QRect(0, 0, 10, 10)), 0);
    EXPECT_FALSE(bitmap.IsLoaded());
    QPainter painter(&canvas);
    EXPECT_EQ(bitmap.Draw(painter), 0);
}

TEST_F(Controls, CaptureOfAWidgetIsSavedAsPng)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CCaptureImage capture;
    EXPECT_EQ(capture.Save(dir.filePath("empty.png")), CCaptureImage::SaveNoImage);

    QLabel label("KORDEX");
    label.resize(120, 40);
    ASSERT_NE(capture.Capture(&label), 0);
    EXPECT_EQ(capture.Image().depth(), 32);

    const QString strFile = dir.filePath("page (01).png");
    ASSERT_EQ(capture.Save(strFile), CCaptureImage::SaveOk);
    QImage saved(strFile, "PNG");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), capture.Image().size());

    EXPECT_EQ(capture.Save(dir.filePath("page.xyz")), CCaptureImage::SaveUnknownFormat);
    EXPECT_EQ(capture.Save(dir.filePath("missing/folder/page.png")),
              CCaptureImage::SaveWriteFailed);
    EXPECT_EQ(capture.Capture(static_cast<QWidget*>(nullptr)), 0);
}

// The ink of an area: none on an even background, whatever its colour, nor in faint shades of it;
// a page of boxes and texts has plenty; an area beyond the picture is empty.
TEST_F(Controls, InkShareTellsAnEmptyPageFromAFullOne)
{
    QImage page(200, 100, QImage::Format_ARGB32);
    page.fill(QColor(250, 250, 250));
    const QRect rcAll = page.rect();
    EXPECT_EQ(CCaptureImage::InkShare(page, rcAll), 0.0);
    {
        QPainter painter(&page);
        painter.fillRect(QRect(0, 0, 200, 50), QColor(240, 240, 245)); // a frame's shade
    }
    EXPECT_EQ(CCaptureImage::InkShare(page, rcAll), 0.0);
    {
        QPainter painter(&page);
        painter.setPen(Qt::black);
        painter.drawText(QRect(10, 10, 180, 30), Qt::AlignLeft, QStringLiteral("Amplifier 27 s"));
        painter.drawRect(QRect(10, 50, 80, 30));
    }
    EXPECT_GE(CCaptureImage::InkShare(page, rcAll), 0.01);
    // Only what lies inside the area counts.
    EXPECT_EQ(CCaptureImage::InkShare(page, QRect(120, 60, 70, 30)), 0.0);
    EXPECT_EQ(CCaptureImage::InkShare(page, QRect(300, 300, 50, 50)), 0.0);
    EXPECT_EQ(CCaptureImage::InkShare(page, QRect()), 0.0);
}
} // namespace
