// The local files a text/uri-list names, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/UriList.h"

namespace {

struct UriCase {
    const char* what;
    // Raw bytes in std::string, not QString: names that are not valid UTF-8 must come through
    // unchanged.
    std::string list;
    std::vector<std::string> files;
};

TEST(UriList, LocalFilesComeOutAsTheBytesOnTheDisk) {
    // Two cases together fix the order of work: "a%23b" keeps its # while "a.jpg#frag" loses
    // everything from it, so the fragment has to be cut off before the percent codes are decoded.
    // Likewise "%4" at the end of a name lacks its second digit and stays as written. An empty
    // expected list means that no line names a usable local file.
    const UriCase cases[] = {
        {"one file, CRLF as the format has it", "file:///home/a/photo.jpg\r\n", {"/home/a/photo.jpg"}},
        {"several, in order, LF only, no final newline", "file:///a.bmp\nfile:///b.gif\nfile:///c.jpg",
         {"/a.bmp", "/b.gif", "/c.jpg"}},
        {"percent-encoded UTF-8 and spaces", "file:///tmp/%E5%86%99%E7%9C%9F%201.jpg\r\n", {"/tmp/写真 1.jpg"}},
        {"bytes that are not UTF-8 stay bytes", "file:///tmp/%FF%FE.jpg\r\nfile:///%89%E6%91%9C\r\n",
         {"/tmp/\xFF\xFE.jpg", "/\x89\xE6\x91\x9C"}},
        {"upper and lower case hex digits", "file:///%e3%81%82%E3%81%82\r\n", {"/ああ"}},
        {"an encoded # ? and %", "file:///a%23b%3Fc%25d\r\n", {"/a#b?c%d"}},
        {"a % without two hex digits stays", "file:///50%.bmp\r\nfile:///x%4\r\nfile:///%zz\r\n",
         {"/50%.bmp", "/x%4", "/%zz"}},
        {"localhost and this machine's name are local", "file://localhost/a\r\nfile://LocalHost/b\r\nfile://myhost/c\r\n",
         {"/a", "/b", "/c"}},
        {"file:/path without authority", "file:/home/a/b.jpg\r\n", {"/home/a/b.jpg"}},
        {"scheme in any case", "FILE:///a\r\nFile:///b\r\n", {"/a", "/b"}},
        {"comments and blank lines are skipped", "# from a file manager\r\n\r\nfile:///a\r\n  \r\n", {"/a"}},
        {"a fragment or query is no part of the name", "file:///a.jpg#frag\r\nfile:///b.jpg?x=1\r\n",
         {"/a.jpg", "/b.jpg"}},
        {"other hosts and schemes are left out",
         "file://otherhost/a\r\nhttp://example.org/b.jpg\r\nsmb://srv/c.jpg\r\nfile:///d\r\n", {"/d"}},
        {"no absolute path, or a NUL byte: left out", "file://\r\nfile:relative.jpg\r\nfile:///a%00b\r\nfile:\r\n", {}},
        {"empty list", "", {}},
    };
    for (const UriCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rt::LocalFilesOfUriList(c.list, "myhost"), c.files);
    }
}

}  // namespace
