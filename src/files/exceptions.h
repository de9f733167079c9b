// The engine's exception family. Each carries its full message and the C
// library's errno as it was when the exception was made, so a top-level
// handler can print both.
#pragma once

#include <exception>
#include <string>

class quarn_exception : public std::exception {
public:
    // errno is read after the message is built, so an exception made right
    // after a failed call carries that call's error number.
    explicit quarn_exception(std::string message);
    const char *what() const noexcept override { return message_.c_str(); }
    int get_errno() const { return saved_errno_; }

private:
    std::string message_;
    int saved_errno_;
};

class file_exception : public quarn_exception {
public:
    explicit file_exception(std::string message) : quarn_exception(std::move(message)) {}
};

class file_open_exception : public file_exception {
public:
    explicit file_open_exception(const std::string &file)
        : file_exception("Error opening file " + file) {}
};

class file_read_exception : public file_exception {
public:
    explicit file_read_exception(const std::string &file)
        : file_exception("Error reading from file " + file) {}
};

class file_write_exception : public file_exception {
public:
    explicit file_write_exception(const std::string &file)
        : file_exception("Error writing to file " + file) {}
};

class wrong_file_type_exception : public file_exception {
public:
    wrong_file_type_exception(const std::string &file, const std::string &type)
        : file_exception("File " + file + " is not of type " + type) {}
};

// Thrown to leave play: 0 the player quit, 1 no game data, -1 fatal error.
class quit_exception : public quarn_exception {
public:
    explicit quit_exception(int code = 0) : quarn_exception("Quit"), code_(code) {}
    int get_code() const { return code_; }

private:
    int code_;
};
