// The engine's exception family. Each carries its full message and an
// error number: for the file errors the C library's errno as it was when
// the exception was made (right after the call that failed), for the errors
// of the data or the engine itself 0, so a top-level handler prints no
// stale system error beside them. A file error names the file with its path
// key resolved.
#pragma once

#include <exception>
#include <string>

class quarn_exception : public std::exception {
public:
    // A problem of the data or of the engine: no system call failed.
    explicit quarn_exception(std::string message) : quarn_exception(std::move(message), 0) {}
    // A copy of another exception, or one for a known error number.
    quarn_exception(std::string message, int error_number);
    const char *what() const noexcept override { return message_.c_str(); }
    int get_errno() const { return saved_errno_; }

private:
    std::string message_;
    int saved_errno_;
};

class file_exception : public quarn_exception {
public:
    // errno is read after the message is built, so an exception made right
    // after a failed call carries that call's error number.
    explicit file_exception(std::string message);
    file_exception(std::string message, int error_number)
        : quarn_exception(std::move(message), error_number) {}

protected:
    // "prefix" followed by the file's name with its path key resolved.
    static std::string naming(const char *prefix, const std::string &file);
};

class file_open_exception : public file_exception {
public:
    explicit file_open_exception(const std::string &file)
        : file_exception(naming("Error opening file ", file)) {}
};

class file_read_exception : public file_exception {
public:
    explicit file_read_exception(const std::string &file)
        : file_exception(naming("Error reading from file ", file)) {}
};

class file_write_exception : public file_exception {
public:
    explicit file_write_exception(const std::string &file)
        : file_exception(naming("Error writing to file ", file)) {}
};

// A file of the wrong form: the data's fault, not the system's.
class wrong_file_type_exception : public file_exception {
public:
    wrong_file_type_exception(const std::string &file, const std::string &type)
        : file_exception(naming("File ", file) + " is not of type " + type, 0) {}
};

// Thrown to leave play: 0 the player quit, 1 no game data, -1 fatal error.
class quit_exception : public quarn_exception {
public:
    explicit quit_exception(int code = 0) : quarn_exception("Quit"), code_(code) {}
    int get_code() const { return code_; }

private:
    int code_;
};
