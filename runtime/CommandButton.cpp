#include "runtime/CommandButton.h"

#include "runtime/Twips.h"

namespace rt {

CommandButton::CommandButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (onClick) onClick();
    });
}

std::string CommandButton::Caption() const { return text().toStdString(); }
void CommandButton::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

void CommandButton::Move(float left, float top, float width, float height) {
    setGeometry(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
}

float CommandButton::Left() const { return ToTwips(x()); }
float CommandButton::Top() const { return ToTwips(y()); }
float CommandButton::Width() const { return ToTwips(width()); }
float CommandButton::Height() const { return ToTwips(height()); }

}  // namespace rt
