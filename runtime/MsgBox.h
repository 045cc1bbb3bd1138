#pragma once
// Modal message boxes with one OK button.
#include <functional>
#include <string>

namespace rt {

constexpr int vbCritical = 16;
constexpr int vbInformation = 64;
constexpr int vbOK = 1;

// Shows text with the icon the style names, titled title; returns when the user
// has closed it. The answer is always OK.
int rtcMsgBox(const std::string& text, int style, const std::string& title);

// Tests answer message boxes themselves: while a handler is set, no box is
// shown and the handler receives what would have been.
using MessageBoxHandler = std::function<void(const std::string& text, int style, const std::string& title)>;
void SetMessageBoxHandlerForTests(MessageBoxHandler handler);

}  // namespace rt
