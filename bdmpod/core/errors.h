// The library's failures. A failed exchange with the pod raises
// CommandException (no message); a file that cannot be read raises
// FileInputError. Both derive from PodError; every export catches them.
#pragma once

#include <stdexcept>
#include <string>

namespace bdmpod {

class PodError : public std::runtime_error {
public:
    explicit PodError(const std::string& message) : std::runtime_error(message) {}
};

class CommandException : public PodError {
public:
    CommandException() : PodError("") {}
};

class FileInputError : public PodError {
public:
    explicit FileInputError(const std::string& message) : PodError(message) {}
};

}  // namespace bdmpod
