#pragma once
// The files a text/uri-list names (what a file manager offers when files are
// dragged from it): one URI a line, "#" lines are comments. Only local files
// count: file:///path, file://localhost/path, file:/path, or a file:// URI whose
// host is this machine's name. The path is percent-decoded byte for byte, so a
// name that is not UTF-8 comes out as the very bytes on the disk. Entries that
// name another host, another scheme, a NUL byte or no absolute path are left out.
#include <string>
#include <string_view>
#include <vector>

namespace rt {

std::vector<std::string> LocalFilesOfUriList(std::string_view uriList, std::string_view hostName);

// The same, with this machine's host name.
std::vector<std::string> LocalFilesOfUriList(std::string_view uriList);

}  // namespace rt
