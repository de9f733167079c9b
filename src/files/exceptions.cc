#include "files/exceptions.h"

#include <cerrno>
#include <utility>

quarn_exception::quarn_exception(std::string message)
    : message_(std::move(message)), saved_errno_(errno) {}
