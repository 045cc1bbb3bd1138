#include "runtime/CaptionFitting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace rt {
namespace {

// The forms were laid out for captions of this size.
constexpr double kDesignPointSize = 9;
// Below this a caption is no longer read comfortably; nothing goes smaller.
constexpr double kSmallestPointSize = 6;

// The caption as drawn: "&&" shows one "&", a single "&" only marks the access key.
QString ShownCaption(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    return shown;
}

// The width the style leaves for the caption inside the control.
int CaptionRoom(QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const bool check = qobject_cast<QCheckBox*>(&button) != nullptr;
    return button.style()
        ->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, &button)
        .width();
}

double PointSize(const QFont& font) {
    if (font.pointSizeF() > 0) return font.pointSizeF();
    return font.pixelSize() > 0 ? font.pixelSize() * 72.0 / 96.0 : kDesignPointSize;
}

QFont AtSize(QFont font, double points) {
    font.setPointSizeF(points);
    return font;
}

}  // namespace

void CaptionFitting::Fit(QWidget& window) {
    if (fitting_) return;
    fitting_ = true;
    const QList<QAbstractButton*> captioned = window.findChildren<QAbstractButton*>();
    // Each control's own desktop font: what it shows when no size is forced on it.
    std::vector<QFont> desktop;
    for (QAbstractButton* button : captioned) desktop.push_back(QApplication::font(button));
    auto fitsAt = [&](double points) {
        for (size_t i = 0; i < desktop.size(); ++i) {
            const QFont font = points > 0 ? AtSize(desktop[i], points) : desktop[i];
            if (QFontMetrics(font).horizontalAdvance(ShownCaption(captioned[i]->text())) > CaptionRoom(*captioned[i]))
                return false;
        }
        return true;
    };
    // 0 keeps the desktop's size; else the design's, then half a point less at a time.
    double points = 0;
    if (!fitsAt(0)) {
        double largest = kDesignPointSize;
        for (const QFont& font : desktop) largest = std::min(largest, PointSize(font));
        points = largest;
        while (points > kSmallestPointSize && !fitsAt(points)) points -= 0.5;
    }
    for (size_t i = 0; i < desktop.size(); ++i) {
        const QFont font = points > 0 ? AtSize(desktop[i], points) : desktop[i];
        if (captioned[i]->font() != font || captioned[i]->testAttribute(Qt::WA_SetFont) != (points > 0))
            captioned[i]->setFont(points > 0 ? font : QFont());
    }
    fitting_ = false;
}

}  // namespace rt
