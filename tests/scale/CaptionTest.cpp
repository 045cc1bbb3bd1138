// Captions stay whole whatever font size the desktop uses, from 9 to 12 points,
// in the desktop's font family, at the scale CTest gives in QT_SCALE_FACTOR.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <memory>

#include "app/vizOdeRodid.h"
#include "dialog/frmSelImage.h"
#include "runtime/QtWidget.h"

namespace {

// The caption as shown: "&&" is one "&", a single "&" marks the access key.
QString Shown(const QString& caption) {
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        // Steps over the marker and takes the next character unexamined, so "&&" gives "&" and
        // "&Save" gives "Save"; an "&" at the very end has nothing to mark and stays.
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

// Where the style draws the caption inside the control.
QRect TextArea(QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // A check box has its own sub-element, which leaves out the room its indicator takes.
    if (qobject_cast<QCheckBox*>(&button))
        return button.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &button);
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

class Captions : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The application font is shared by the whole process, so it is kept here and put back in
        // TearDown; otherwise the next size would start from this one.
        desktop_ = QApplication::font();
        QFont font = desktop_;
        font.setPointSize(GetParam());
        QApplication::setFont(font);
    }
    void TearDown() override { QApplication::setFont(desktop_); }

    void ExpectWhole(QWidget& form) {
        // A widget not yet shown may not have its final font and style; polishing settles them
        // before anything is measured.
        form.ensurePolished();
        const QList<QAbstractButton*> buttons = form.findChildren<QAbstractButton*>();
        // Without a button the loop would check nothing and the test would pass.
        ASSERT_FALSE(buttons.isEmpty());
        for (QAbstractButton* button : buttons) {
            SCOPED_TRACE(button->text().toStdString());
            const QFont used = button->font();
            EXPECT_EQ(used.family(), desktop_.family());
            // The caption may shrink below the desktop size but not below 9 points; at the 9-point
            // parameter the two bounds leave exactly 9.
            EXPECT_LE(used.pointSizeF(), GetParam());
            EXPECT_GE(used.pointSizeF(), 9.0) << "smaller than the design's own size";
            const int text = QFontMetrics(used).horizontalAdvance(Shown(button->text()));
            const QRect area = TextArea(*button);
            EXPECT_LE(text, area.width()) << "at " << used.pointSizeF() << " pt the caption needs " << text
                                          << " px; the control gives it " << area.width() << " of "
                                          << button->width();
        }
    }

private:
    QFont desktop_;
};

TEST_P(Captions, FitTheMainWindowsButtons) {
    vizOdeRodid w;
    w.Load();
    ExpectWhole(rt::WidgetOf(w));
}

TEST_P(Captions, FitTheSelectionDialog) {
    // Declared before the dialog, which is built on it, and so destroyed after it.
    vizOdeRodid w;
    frmSelImage dialog(w);
    ExpectWhole(rt::WidgetOf(dialog));
}

// A size that fits is the desktop's own: nothing is made smaller than it must be.
TEST_P(Captions, KeepTheDesktopSizeWhereItFits) {
    vizOdeRodid w;
    w.Load();
    rt::WidgetOf(w).ensurePolished();
    for (QAbstractButton* button : rt::WidgetOf(w).findChildren<QAbstractButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        // Measures at the full desktop size, not the button's present font, which may already be
        // reduced. Captions too wide at that size are passed over here; the two Fit tests cover
        // them.
        QFont desktop = QApplication::font();
        const int text = QFontMetrics(desktop).horizontalAdvance(Shown(button->text()));
        if (text <= TextArea(*button).width()) {
            EXPECT_EQ(button->font().pointSizeF(), GetParam());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DesktopSizes, Captions, testing::Values(9, 10, 11, 12),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "pt"; });

}  // namespace
