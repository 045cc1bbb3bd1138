#pragma once
// Why something failed, as one Japanese sentence a message box can show after
// its first line. The system's own texts (strerror, Qt's errorString) are
// English and never reach the user; every reason goes through here.
#include <string>

namespace rt {

// What the program was doing when the system said no: the same error reads
// differently for a file being opened and one being written.
enum class FileAccess { Read, Write };

// The reason for a system error number (errno), for example
// ReasonForError(EACCES, FileAccess::Write) == "書き込み権限がありません。".
// A number the program does not know gives UnknownReason(error).
std::string ReasonForError(int error, FileAccess access = FileAccess::Read);

// The one sentence for an error the program has no words for; it names the
// number so that a report can still tell which one it was.
std::string UnknownReason(int error);

}  // namespace rt
