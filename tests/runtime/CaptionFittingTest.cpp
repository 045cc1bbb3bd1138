// Captions that do not fit their control: every caption of the window takes the
// design's 9 points, or less, half a point at a time, but never below 6.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include "runtime/CaptionFitting.h"

namespace {

// The width the style gives a push button's caption.
int Room(QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

int Advance(const QString& text, double points) {
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    return QFontMetrics(font).horizontalAdvance(text);
}

struct FitCase {
    const char* name;
    double desktopPoints;
    // The button is made just wide enough for the caption at this size (0: far too narrow for any).
    double roomFor;
    double expected;  // the caption's size after fitting
};

class CaptionFittingTest : public testing::TestWithParam<FitCase> {
protected:
    void SetUp() override { desktop_ = QApplication::font(); }
    void TearDown() override { QApplication::setFont(desktop_); }
    QFont desktop_;
};

TEST_P(CaptionFittingTest, GivesEveryCaptionOneSizeThatFitsOrTheSmallest) {
    const FitCase& c = GetParam();
    QFont font = desktop_;
    font.setPointSizeF(c.desktopPoints);
    QApplication::setFont(font);

    QWidget window;
    const QString caption = QString("キャンセル Cancel ").repeated(3);
    auto* wide = new QPushButton(caption, &window);
    auto* narrow = new QPushButton("OK", &window);
    narrow->resize(200, 30);
    wide->resize(40, 30);
    if (c.roomFor > 0) {
        // Just wide enough at roomFor, and too narrow half a point above it.
        while (Room(*wide) < Advance(caption, c.roomFor)) wide->resize(wide->width() + 1, 30);
        ASSERT_GT(Advance(caption, c.roomFor + 0.5), Room(*wide)) << "the caption's sizes are too close to tell apart";
    }

    rt::CaptionFitting().Fit(window);
    EXPECT_EQ(wide->font().pointSizeF(), c.expected);
    // The caption that fits anyway takes the same size: the window's captions stay alike.
    EXPECT_EQ(narrow->font().pointSizeF(), c.expected);
    EXPECT_EQ(wide->font().family(), font.family());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CaptionFittingTest,
    testing::Values(FitCase{"FitsAtTheDesktopsSize", 12, 12, 12}, FitCase{"FitsAtTheDesignsSize", 12, 9, 9},
                    FitCase{"FitsAtSevenAndAHalf", 10, 7.5, 7.5}, FitCase{"FitsAtTheSmallest", 10, 6, 6},
                    FitCase{"FitsAtNoSizeAndTakesTheSmallest", 10, 0, 6}),
    [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

}  // namespace
