// Message boxes answered without being shown.
#include "runtime/MsgBox.h"
#include "support/TestSeams.h"
#include "support/seams/Wrap.h"

namespace rt {
namespace {
MessageBoxHandler messageBoxHandler;
}  // namespace

// Stored without a lock, so set it while no other thread can be opening a box.
void SetMessageBoxHandlerForTests(MessageBoxHandler handler) { messageBoxHandler = std::move(handler); }

}  // namespace rt

// rt::rtcMsgBox(const std::string&, int, const std::string&)
TESSALY_WRAP(int, _ZN2rt9rtcMsgBoxERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEiS7_,
             (const std::string& text, int style, const std::string& title)) {
    if (!rt::messageBoxHandler)
        return TESSALY_REAL(_ZN2rt9rtcMsgBoxERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEiS7_)(text, style, title);
    // The handler sees the call's arguments, but nothing it returns is used.
    rt::messageBoxHandler(text, style, title);
    // The caller gets vbOK whatever style it passed, so paths taken on another answer are not
    // reached this way.
    return rt::vbOK;
}
