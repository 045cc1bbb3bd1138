#pragma once
// File attributes the tests use to make a place unwritable, for root too.
#include <QString>

namespace testfiles {

// Sets or clears the immutable attribute (chattr +i), which even root cannot
// write through. False where the file system has no such attribute or the
// process may not change it.
bool SetImmutable(const QString& path, bool on);

}  // namespace testfiles
