/*
 * Joins the bracketed display name, a fixed sentence and the caller's reason.
 */
#include "app/LoadFailureText.h"

#include "runtime/FileNames.h"

std::string LoadFailureText(const std::string& path, const std::string& reason) {
    std::string text = "[";
    text += rt::DisplayName(path);
    text += "]を画像として読み込めませんでした。\n" + reason;
    return text;
}
