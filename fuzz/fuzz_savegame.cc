// Saved games over arbitrary bytes. The first byte picks what reads them
// (low two bits): 0 unpacking into the work directory, 1 the readers of
// the slot list (identity, title, comment, thumbnail and information
// entries), 2 and 3 the save information's records. An unpacking either
// fails or swaps in a work directory; nothing is ever written beside it
// but the archive itself. A work directory unpacked is packed again at the
// level of bits 2-3 and unpacked: every game file comes back byte for byte,
// and packing it once more gives the same archive.
#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "files/exceptions.h"
#include "files/utils.h"
#include "map/savegame.h"
#include "scratch.h"
#include "support/archive_builder.h"

namespace {

volatile unsigned records_sink; // keeps the reads of the party records

std::string dir;

void setup() {
    if (!dir.empty())
        return;
    dir = fuzz_scratch_dir("savegame");
    add_path_key("<GAMEDAT>", dir + "/gamedat");
}

// Only the archive and the work directory may be in the scratch directory.
void check_scratch() {
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        std::abort();
    while (struct dirent *e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != ".." && n != "archive" && n != "gamedat")
            std::abort();
    }
    ::closedir(d);
}

using Files = std::map<std::string, std::vector<unsigned char>>;

// Every file of the work directory by name.
Files work_files() {
    Files files;
    const std::string gamedat = dir + "/gamedat";
    DIR *d = ::opendir(gamedat.c_str());
    if (!d)
        return files;
    while (struct dirent *e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            files[n] = read_bytes_file(gamedat + "/" + n);
    }
    ::closedir(d);
    return files;
}

void write_archive(const std::string &bytes) {
    std::ofstream out(dir + "/archive", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The game files of the work directory packed and unpacked again.
void round_trip(int level) {
    const Files before = work_files();
    std::vector<std::string> present;
    for (const std::string &f : Savegame::file_list())
        if (before.count(Savegame::base_name(f)))
            present.push_back(f);
    // Packing what was unpacked, and unpacking the engine's own archive,
    // must not fail.
    try {
        const std::string packed = Savegame::pack(present, "round trip", level);
        write_archive(packed);
        Savegame::unpack(dir + "/archive");
        if (work_files() != before || Savegame::pack(present, "round trip", level) != packed)
            std::abort();
    } catch (const quarn_exception &) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    setup();
    const int mode = data[0] & 3;
    const int level = (data[0] >> 2 & 3) % 3;
    ++data;
    --size;
    if (mode >= 2) {
        std::unique_ptr<Savegame_details> details;
        std::unique_ptr<Savegame_party[]> party;
        if (read_saveinfo_records(data, size, details, party)) {
            // Every record is read, so a record read past its data shows.
            unsigned sum = 0;
            for (int i = 0; i < details->party_size; i++)
                sum += party[i].shape + static_cast<unsigned char>(party[i].name[17]);
            records_sink = sum;
        }
        return 0;
    }
    const std::string archive = dir + "/archive";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    try {
        if (mode == 0) {
            Savegame::unpack(archive);
            round_trip(level);
        } else {
            std::string text;
            Savegame::read_identity(archive, text);
            Savegame::read_title(archive, text);
            Savegame::read_zip_comment(archive, text);
            std::vector<unsigned char> bytes;
            Savegame::read_entry(archive, "scrnshot.shp", bytes, 2);
            if (Savegame::read_entry(archive, "saveinfo.dat", bytes, 2, 1 << 20)) {
                std::unique_ptr<Savegame_details> details;
                std::unique_ptr<Savegame_party[]> party;
                read_saveinfo_records(bytes.data(), bytes.size(), details, party);
            }
        }
    } catch (const quarn_exception &) {
    }
    check_scratch();
    return 0;
}
