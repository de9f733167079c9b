#include "files/exceptions.h"

#include <cerrno>
#include <utility>

#include "files/utils.h"

quarn_exception::quarn_exception(std::string message, int error_number)
    : message_(std::move(message)), saved_errno_(error_number) {}

file_exception::file_exception(std::string message) : file_exception(std::move(message), errno) {}

std::string file_exception::naming(const char *prefix, const std::string &file) {
    // Resolving makes no system call, so errno is still the failed call's.
    return prefix + resolve_path_key(file);
}
