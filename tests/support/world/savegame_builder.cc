/*
 * Helpers that look at directories and build save archives in memory for tests. Two functions read
 * the disk, one taking the contents of a directory's files and one the names of a whole tree. The
 * other two turn a list of named entries into bytes, either as a titled zip archive or as plain
 * records one after another.
 */
#include "support/world/savegame_builder.h"

#include <dirent.h>
#include <minizip/zip.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Takes regular files only and does not descend. A directory that cannot be opened gives an empty
// snapshot.
Dir_snapshot snapshot_dir(const std::string &dir) {
    Dir_snapshot out;
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return out;
    while (struct dirent *e = ::readdir(d)) {
        std::string p = dir + "/" + e->d_name;
        struct stat st;
        if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            out[e->d_name] = read_bytes_file(p);
    }
    ::closedir(d);
    return out;
}

namespace {

void list_into(const std::string &dir, const std::string &prefix, std::vector<std::string> &out) {
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (struct dirent *e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        out.push_back(prefix + n);
        struct stat st;
        std::string p = dir + "/" + n;
        // lstat does not follow links, so a link to a directory is listed but not entered, and a
        // link cycle cannot cause endless recursion.
        if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            list_into(p, prefix + n + "/", out);
    }
    ::closedir(d);
}

} // namespace

std::vector<std::string> list_tree(const std::string &dir) {
    std::vector<std::string> out;
    list_into(dir, "", out);
    // readdir promises no order; sorting makes two listings comparable.
    std::sort(out.begin(), out.end());
    return out;
}

Byte_vector zip_bytes(const std::vector<Zip_entry> &entries, const std::string &title,
                      const std::string &comment) {
    Temp_dir dir;
    std::string path = dir.file("archive.zip");
    // The title field is always 80 bytes: a longer title is cut, a shorter one padded with zeros.
    Byte_vector prefix(80, 0);
    std::copy_n(title.begin(), std::min<size_t>(title.size(), 80), prefix.begin());
    write_bytes_file(path, prefix);
    // CREATEAFTER puts the archive behind the title already in the file instead of overwriting it.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATEAFTER);
    if (!zip)
        throw std::runtime_error("zipOpen64 failed");
    for (const Zip_entry &e : entries) {
        if (zipOpenNewFileInZip(zip, e.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, 9) != ZIP_OK ||
            zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) !=
                ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            throw std::runtime_error("zip entry failed");
    }
    // Closing writes the zip's central directory, so the file can be read back only after this.
    if (zipClose(zip, comment.empty() ? nullptr : comment.c_str()) != ZIP_OK)
        throw std::runtime_error("zipClose failed");
    return read_bytes_file(path);
}

Byte_vector level2_records(const std::vector<Zip_entry> &files, bool terminated) {
    Byte_vector out;
    for (const Zip_entry &f : files) {
        // A name of 12 or more characters fills the field with no closing zero; "npc.dat" is
        // followed by five.
        char field[12] = {};
        std::memcpy(field, f.name.data(), std::min(f.name.size(), sizeof(field)));
        out.insert(out.end(), field, field + sizeof(field));
        put_u32le(out, static_cast<uint32_t>(f.data.size()));
        out.insert(out.end(), f.data.begin(), f.data.end());
    }
    if (terminated)
        out.insert(out.end(), 12, 0);
    return out;
}
