#pragma once
// Modal message boxes with one OK button.
#include <string>

namespace rt {

constexpr int vbCritical = 16;
constexpr int vbInformation = 64;
constexpr int vbOK = 1;

// Shows text with the icon the style names, titled title; returns when the user
// has closed it. The answer is always OK.
int rtcMsgBox(const std::string& text, int style, const std::string& title);

}  // namespace rt
