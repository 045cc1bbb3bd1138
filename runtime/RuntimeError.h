#pragma once
// A run-time error: an operation of the run time that could not be carried out.
// what() is a reason a person can read (UTF-8, Japanese where the user sees it).
#include <stdexcept>
#include <string>

namespace rt {

class RuntimeError : public std::runtime_error {
public:
    explicit RuntimeError(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace rt
