#pragma once
// File names as Linux keeps them: strings of bytes, not always valid UTF-8
// (Shift_JIS archives, names from other machines), and paths that may be longer
// than the 4,096 bytes one system call accepts. Every path the program gets from
// the file system goes back to it as the same bytes; only what is shown to a
// person is turned into text, by DisplayName.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "runtime/Result.h"

namespace rt {

// The name as a person can read it, in UTF-8: valid UTF-8 is kept as it is; each
// byte that is not part of a valid UTF-8 sequence, and each control character
// (a newline in a name), is written as \xHH, so names that differ in such bytes
// still look different.
std::string DisplayName(const std::string& bytes);

// The order of names in the lists: by name regardless of case (ASCII letters;
// other bytes as they are), names that differ only in case by their bytes.
bool NameBefore(const std::string& a, const std::string& b);

// Absolute and lexically clean: "." and ".." resolved, repeated separators
// folded, no trailing separator except for "/". A relative path is taken from
// the working folder. Works on bytes; touches the disk only to read the
// working folder.
std::string CleanPath(const std::string& path);

// The last part of a clean path ("/" for the root).
std::string BaseName(const std::string& path);
// The folder of a clean path ("/" for the root and for its entries).
std::string ParentPath(const std::string& path);

// The working folder as bytes, however long; "/" when it cannot be read.
std::string WorkingFolder();

// open(2) and stat(2) for paths of any length: a path too long for one call is
// opened one run of folders at a time. Both set errno and return -1 on failure.
int OpenPath(const std::string& path, int flags, mode_t mode = 0);
int StatPath(const std::string& path, struct stat* st);

// Whether the path names a folder (links followed).
bool IsFolder(const std::string& path);

// The entries of a folder, "." and ".." left out, in the order the file system
// gives them. Each has its name as bytes and its type (DT_REG, DT_DIR, ... or
// DT_UNKNOWN where the file system does not tell).
struct FolderEntry {
    std::string name;
    unsigned char type;
};
// Fails with the system's reason when the folder cannot be opened or read to its end.
Result<std::vector<FolderEntry>> ReadFolder(const std::string& path);
// The type of an entry of that folder as a link leads to it: DT_REG, DT_DIR,
// another DT_ value, or DT_UNKNOWN when nothing is there (a dangling link).
unsigned char EntryType(const std::string& folder, const std::string& name);

}  // namespace rt
