// Saved games: the work directory <GAMEDAT> packed into one archive, a
// Flex at compression level 0 or a zip after an 80-byte title at levels 1
// and 2, and unpacked again. A save is written beside the slot and renamed
// over it only when every byte is written; a restore unpacks and checks the
// whole archive in a staging directory beside <GAMEDAT> and only then swaps
// it in, so a damaged archive leaves the work directory as it was. Writing
// the live game into the work directory is staged the same way
// (Gamedat_update). Names from an archive never leave the work directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The save information's header; the layout in memory is the file's.
struct Savegame_details {
    uint8_t real_minute;
    uint8_t real_hour;
    uint8_t real_day;
    uint8_t real_month; // 1 to 12
    uint16_t real_year; // full
    uint8_t game_minute;
    uint8_t game_hour;
    uint16_t game_day;
    uint16_t save_count;
    uint8_t party_size; // records that follow, avatar included
    uint8_t unused;
    uint8_t real_second;
    uint8_t reserved[49];
};
static_assert(sizeof(Savegame_details) == 64, "the header is 64 bytes");

// One party member in the save information; the layout is the file's.
struct Savegame_party {
    char name[18]; // no terminator for a name of 18 characters
    uint16_t shape;
    uint32_t exp;
    uint32_t flags;
    uint32_t flags2;
    uint8_t food;
    uint8_t str;
    uint8_t combat;
    uint8_t dext;
    uint8_t intel;
    uint8_t magic;
    uint8_t mana;
    uint8_t training;
    uint16_t health;
    uint16_t shape_file;
    uint8_t reserved[20];
};
static_assert(sizeof(Savegame_party) == 64, "a party record is 64 bytes");

namespace Savegame {

constexpr int title_size = 80;
constexpr int flex_name_size = 13;
constexpr int zip_name_size = 12;
// No game file comes near these; larger sizes in an archive are damage.
constexpr uint64_t max_file_size = 64u << 20;
constexpr uint64_t max_unpacked_size = 512u << 20;

// "<SAVEGAME>/quarn%02d%s.sav" with "tq" in the first game part, "qm"
// otherwise.
std::string slot_file_name(int slot);
// The files of a saved game in archive order: the game files (keyring.dat
// in the second game part only), then the 144 movable-object files.
std::vector<std::string> file_list();
// How many of file_list() go into the level-2 zip as separate entries.
constexpr std::size_t level2_separate = 3;
// The work directory's files that a restore does not keep from before.
const std::vector<std::string> &replaced_files();

// The base name of a game path: after the last '/', else after the last
// '\\', else the whole name.
std::string base_name(const std::string &path);
// The file name an archive gives in a field of up to width bytes: up to
// the first zero, with a final '.' dropped. Empty, with a message, when the
// name may not be written: empty, or holding '/', '\\' or "..".
std::string entry_name(const char *field, std::size_t width);

// The identity cut at its first 0x1A, 0x0D or zero byte.
std::string cut_identity(const unsigned char *data, std::size_t len);

// Packs the files in the Flex or zip form (level 0, 1 or 2). A file that
// cannot be read throws, except in editing mode where it is left out.
std::string pack(const std::vector<std::string> &files, const std::string &title, int level);

// Makes the n-th read (n >= 1) of a saved game from now fail; 0 disarms.
void fail_read(int n);

// Unpacks an archive (either form) into a new staging directory beside
// <GAMEDAT> and swaps it in when the whole archive unpacked cleanly; the
// work directory's files that no archive entry replaced and that are not
// in replaced_files() are kept. after_file runs after each file. Throws
// file_exception (the work directory untouched) on any failure.
void unpack(const std::string &archive, const std::function<void()> &after_file = {});

// The identity of an archive: "*" for a zip without one; false for a Flex
// without one (or a file of neither form). Throws file_open_exception when
// the file cannot be opened and file_read_exception when the identity
// cannot be read.
bool read_identity(const std::string &archive, std::string &identity);

// ---- The work directory as one unit ----

// The work directory's real path (its directory's real path and its name
// while it is missing).
std::string work_directory();

// A temporary file of an unfinished write: NAME.tmpPID_N; pid gets PID.
bool is_temporary_name(const std::string &name, long *pid = nullptr);

// Writing the live game into the work directory as one step. While the
// update exists, <GAMEDAT> names a new directory beside the work directory
// ("gamedat.savePID_N") that starts with the work directory's files
// (temporary files left out); commit flushes it to disk and puts it in the
// work directory's place by one rename. Destroyed without commit (a failed
// write), it is removed and the work directory stays as it was. Throws
// file_exception when the new directory cannot be made or swapped in.
class Gamedat_update {
public:
    Gamedat_update();
    ~Gamedat_update();
    Gamedat_update(const Gamedat_update &) = delete;
    Gamedat_update &operator=(const Gamedat_update &) = delete;
    void commit();

private:
    void restore_key();
    std::string gamedat_; // the work directory
    std::string key_;     // <GAMEDAT> as it was
    bool had_key_ = false;
    std::string path_; // the new directory; empty once done
};

// Start-up's repair of what killed processes of the engine left: a swap of
// the work directory stopped between its two renames is finished (or
// undone when the new directory is gone), the staging directories beside
// the work directory ("gamedat.savePID_N", "gamedat.restorePID_N") and the
// temporary files in the work, saved-game and patch directories of
// processes that no longer run are removed. Each is reported.
void recover_work_directory();

// Tests: false plays a system without the atomic exchange of directories.
void set_directory_exchange(bool allowed);

// The first 79 bytes of the file as a text; false when it cannot be read.
bool read_title(const std::string &archive, std::string &title);

// The form of an archive file. Throws file_open_exception when it cannot
// be opened.
enum class Form {
    flex,
    zip,
    neither
};
Form archive_form(const std::string &archive);

// One entry of an archive, found by name without regard to case; false
// when it is missing, damaged or larger than max_size. Flex archives are
// searched in their first `flex_entries` objects only.
bool read_entry(const std::string &archive, const std::string &name,
                std::vector<unsigned char> &out, std::size_t flex_entries = SIZE_MAX,
                uint64_t max_size = max_file_size);
// The zip's global comment; false for a Flex or when there is none.
bool read_zip_comment(const std::string &archive, std::string &comment);

} // namespace Savegame

// The save information's readers, from a file's bytes. The party array has
// room for every record the header counts; all records are zeroed and every
// one present is read. False for a header cut short.
bool read_saveinfo_records(const unsigned char *data, std::size_t len,
                           std::unique_ptr<Savegame_details> &details,
                           std::unique_ptr<Savegame_party[]> &party);
