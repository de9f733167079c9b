// Replacing a file so that a failed write never destroys the previous
// version. The new contents go to a temporary file with a unique name,
// created exclusively in the target's directory; commit flushes and
// fsyncs it, renames it over the target and fsyncs the directory. Every
// failure throws file_write_exception (or file_open_exception when the
// temporary file cannot be created) and leaves the target as it was and
// no temporary file behind.
//
//     Atomic_file out("<GAMEDAT>/j4ireg00");
//     out.stream().write(data, len);   // or a StreamDataSource, a Flex_writer
//     out.commit();                    // throws on any failed write
//
// An Atomic_file destroyed without commit removes its temporary file.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

class Atomic_file {
public:
    // The target is the file an output open of the game path would write
    // (game_output_path: an existing case variant is replaced where it is).
    // Throws file_open_exception naming the path asked for (its key
    // resolved) when the temporary file cannot be created.
    explicit Atomic_file(const std::string &name);
    ~Atomic_file();
    Atomic_file(const Atomic_file &) = delete;
    Atomic_file &operator=(const Atomic_file &) = delete;

    // Where the new contents go. A failed write sets the stream's bad bit;
    // commit reports it.
    std::ostream &stream();
    // The temporary file, for writers that can only write a file by name
    // (the zip library). They must close it before commit; commit then
    // fsyncs what they wrote.
    const std::string &temp_path() const;
    // The resolved target path.
    const std::string &target_path() const;

    // Flushes, fsyncs and closes the temporary file, renames it over the
    // target and fsyncs the directory. Throws file_write_exception naming
    // the game path as given when any step fails (the temporary file is then
    // removed). Calling it a second time is an error and throws too.
    void commit();

private:
    class Buffer;
    void discard() noexcept;

    std::string name_;
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
};

// Replaces the file with the given bytes in one call, as Atomic_file does.
void replace_game_file(const std::string &name, const void *data, std::size_t len);
void replace_game_file(const std::string &name, const std::string &bytes);

// ---- Fault injection for tests ----
// The system calls an Atomic_file makes, and those of the other writers
// that replace game files or directories (the saved games' work-directory
// swaps), can be made to fail, so the failure paths of every writer built on
// them can be tested. The counts run across all writers from the moment a
// fault is armed.
enum class File_op {
    write,  // each write of a buffered block
    fsync,  // the file's fsync (the flush to disk)
    close,  // the file's close(2)
    rename, // the rename over the target (or of a directory)
    create, // making a new file or directory of a staged write
    link,   // carrying a file over into a staged directory
    remove, // removing a file of a staged directory
};

// Makes the n-th call of op from now fail (n >= 1) with errno EIO; n = 0
// disarms it. The other operations keep their own settings.
void fail_file_op(File_op op, int n);
// Disarms every injected fault and removes the step hook.
void clear_file_faults();
// Runs before every operation above, failing or not: a test can stop the
// process there and see what a kill at that moment leaves behind. Null
// removes it.
void set_file_op_hook(void (*hook)(File_op));
// For the writers beside Atomic_file: runs the hook, then true (errno EIO)
// when an armed fault makes this call of op fail.
bool injected_file_failure(File_op op);
