#include "runtime/AccessibleRoles.h"

#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QComboBox>
#include <QWidget>

namespace rt {
namespace {

class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window)
        : QAccessibleWidget(window, window->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // A window shown modal takes all input: a screen reader stays inside it.
        state.modal = widget()->isModal();
        return state;
    }
};

// Qt names a drop-down list by the entry it shows, which leaves a screen reader
// nothing to say what the list is for: this one goes by its name, and the
// entry shown is its value.
class DropDownAccessible : public QAccessibleWidget {
public:
    explicit DropDownAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return List()->currentText();
        if (t == QAccessible::Name && List()->accessibleName().isEmpty()) return List()->currentText();
        return QAccessibleWidget::text(t);
    }

    // The drop-down's entries, as Qt's own drop-down gives them: its list is the one child.
    int childCount() const override { return List()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && List()->view() ? QAccessible::queryAccessibleInterface(List()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && List()->view() && child->object() == List()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << showMenuAction() << pressAction();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) List()->showPopup();
        else QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* RoleFor(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("rt::FormWindow") && widget->isWindow()) return new WindowAccessible(widget);
    if (className == QLatin1String("rt::PictureBoxWidget")) return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("rt::DriveListBoxWidget")) return new DropDownAccessible(static_cast<QComboBox*>(widget));
    return nullptr;
}

}  // namespace

void UseAccessibleRoles() {
    static const bool installed = [] {
        QAccessible::installFactory(RoleFor);
        return true;
    }();
    (void)installed;
}

}  // namespace rt
