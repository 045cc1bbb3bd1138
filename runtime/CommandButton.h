#pragma once
// A push button. "&" in the caption marks its access key (Alt+letter).
#include <QPushButton>
#include <functional>
#include <string>

namespace rt {

class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(QWidget* parent);

    // The control's name in its form's design, "picZoom(2)" for instance.
    std::string Name() const { return objectName().toStdString(); }
    void SetName(const std::string& name) { setObjectName(QString::fromStdString(name)); }

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // A disabled button takes no clicks, nor its access key.
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }

    void Move(float left, float top, float width, float height);
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;

    std::function<void()> onClick;
};

}  // namespace rt
