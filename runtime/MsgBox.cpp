#include "runtime/MsgBox.h"

#include <QMessageBox>

namespace rt {
namespace {
MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}
}  // namespace

void SetMessageBoxHandlerForTests(MessageBoxHandler handler) { Handler() = std::move(handler); }

int rtcMsgBox(const std::string& text, int style, const std::string& title) {
    if (Handler()) {
        Handler()(text, style, title);
        return vbOK;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if ((style & 0x70) == vbCritical) icon = QMessageBox::Critical;
    if ((style & 0x70) == vbInformation) icon = QMessageBox::Information;
    QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
    return vbOK;
}

}  // namespace rt
