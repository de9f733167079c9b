// Game paths and file utilities. A game path may begin with a path key
// such as <STATIC>, which stands for a configured directory. Files are
// opened with retries that upper-case the last 1, 2, ... path components,
// for data copied from case-insensitive media.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// ---- Path keys ----

// An empty value removes the key.
void add_path_key(const std::string &key, const std::string &value);
// new_key takes existing_key's value, or is removed when that is undefined.
void clone_path_key(const std::string &new_key, const std::string &existing_key);
void clear_path_key(const std::string &key);
bool is_path_key_defined(const std::string &key);
// Keeps a copy of the whole table; reset_path_keys brings it back.
void store_path_keys();
void reset_path_keys();
// The whole table, and one put in its place (tests run several starts in
// one process and put back what each found).
std::map<std::string, std::string> path_key_table();
void set_path_key_table(const std::map<std::string, std::string> &table);
// The path with a leading defined key replaced by its directory; any other
// path comes back unchanged.
std::string resolve_path_key(const std::string &path);

// Upper-cases the last n components of path in place ('/', '\\' and ':'
// separate them). False when the path has fewer than n components.
bool uppercase_path_tail(std::string &path, int n);

// ---- Files by game path ----

// fopen with the case retries. Modes that write ("w", "a") open the path
// that game_output_path gives, so they never create an upper-cased sibling
// of a file that exists.
// Throws file_open_exception naming the resolved path.
std::FILE *open_game_file(const std::string &name, const char *mode);
// Binary unless is_text. Return true or throw file_open_exception.
bool open_game_istream(std::ifstream &in, const std::string &name, bool is_text = false);
// Writes with truncation; same rule for case variants as open_game_file.
bool open_game_ostream(std::ofstream &out, const std::string &name, bool is_text = false);

// The resolved path that an output open of name would write: the first
// case variant that exists as a file; else the first one that exists at all
// or whose directory exists (the directories may be upper case on disk);
// else the path as given.
std::string game_output_path(const std::string &name);

// Writes the whole block to a descriptor, carrying on after short writes
// and interruptions; false on any error (errno tells which).
bool write_fully(int fd, const void *data, std::size_t len);

// The directory part of a resolved path ("." when it has none).
std::string directory_of(const std::string &path);
// Flushes a directory's entries (after a rename into it); errors ignored.
void sync_directory(const std::string &dir);

// The whole file, opened as open_game_file opens it. Throws
// file_open_exception when it cannot be opened and file_read_exception
// when it is not a regular file, is longer than max_size or cannot be read
// whole.
std::unique_ptr<unsigned char[]> read_game_file(const std::string &name, std::size_t &len,
                                                uint64_t max_size = UINT32_MAX);
// The length bytes at offset of the file, checked against the file as it
// is on disk now: a range that does not lie wholly inside the file, or a
// short read, throws file_read_exception. Length 0 gives an empty array.
std::unique_ptr<unsigned char[]> read_game_file_range(const std::string &name, uint64_t offset,
                                                      uint32_t length);
// "<PATCH>/" + name when that key is defined and the file exists there,
// else "<STATIC>/" + name.
std::string patch_or_static(const std::string &name);
// "<PATCH>/" + name when that key is defined and the file exists there,
// else an empty text.
std::string patch_file(const std::string &name);

// True when the path or one of its case variants exists (file or directory).
bool game_path_exists(const std::string &name);
// Removes every case variant that exists as a regular file; never touches
// a directory. Reports nothing.
void remove_game_file(const std::string &name);
// mkdir of the resolved path, no case retries: 0, or -1 with errno set
// (EEXIST for a directory that is already there, which callers take as
// no error).
int make_game_dir(const std::string &name, int mode = 0755);
// Appends every match of the pattern (full paths, directory order) to
// names. 0 on success or no match; other glob codes are printed as
// "Glob error N" and returned.
int list_game_files(const std::string &mask, std::vector<std::string> &names);
// Reflected CRC-32 (polynomial 0xEDB88320) of the whole file, register
// starting at 0 with no final inversion. 0 when the file cannot be opened.
uint32_t compute_file_crc32(const std::string &name);
// The same checksum over a block of memory, continuing from crc.
uint32_t crc32_update(uint32_t crc, const unsigned char *data, std::size_t len);

// ---- Strings ----

// A copy allocated with new[]; throws std::invalid_argument for null.
char *newstrdup(const char *s);
void to_uppercase(std::string &s);
void to_uppercase(char *s);
std::string to_uppercase_copy(const std::string &s);
// Largest k with 2^k <= n; 0 for 0 and 1.
int floor_log2(uint32_t n);
