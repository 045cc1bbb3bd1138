/*
 * Splits a URI list into lines and turns each one that names a local file into a path, in list
 * order and with duplicates kept. LocalFileOf checks scheme, host and leading slash on the encoded
 * text and decodes only what is left, so an encoded character cannot pass for a separator. An
 * entry it rejects is skipped without ending the list.
 */
#include "runtime/UriList.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace rt {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%" and two hex digits become that byte; a "%" without them stays as it is.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: in "a%4" the "%" is at 1, 1 + 2 is not below 3,
        // and it is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                // Steps over the digits, so decoded text is not decoded again: "%2541" becomes
                // "%41".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for a negative char, which bytes above 0x7f can be, hence
               // the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> LocalFileOf(std::string_view uri, std::string_view hostName) {
    constexpr std::string_view kScheme = "file:";
    if (uri.size() < kScheme.size() || !EqualsIgnoringCase(uri.substr(0, kScheme.size()), kScheme)) return {};
    std::string_view rest = uri.substr(kScheme.size());
    // A query or fragment is no part of a file's name, which writes "?" and "#" encoded.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return {};
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !EqualsIgnoringCase(host, "localhost") && !EqualsIgnoringCase(host, hostName)) return {};
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest[0] != '/') return {};
    std::string path = PercentDecoded(rest);
    // Looked for after decoding, since "%00" becomes a NUL only there.
    if (path.find('\0') != std::string::npos) return {};
    return path;
}

}  // namespace

std::vector<std::string> LocalFilesOfUriList(std::string_view uriList, std::string_view hostName) {
    std::vector<std::string> files;
    while (!uriList.empty()) {
        const size_t end = uriList.find('\n');
        std::string_view line = uriList.substr(0, end);
        // A last line without a newline uses up the list; end + 1 would wrap to 0 there and the
        // loop would never finish.
        uriList.remove_prefix(end == std::string_view::npos ? uriList.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line[0] == '#') continue;
        if (std::optional<std::string> file = LocalFileOf(line, hostName)) files.push_back(std::move(*file));
    }
    return files;
}

std::vector<std::string> LocalFilesOfUriList(std::string_view uriList) {
    char host[256] = {};
    // The last byte stays zero, so even a cut name is terminated. If the call fails the name is
    // empty, and only an empty host or localhost matches.
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return LocalFilesOfUriList(uriList, host);
}

}  // namespace rt
