#include "shapes/items.h"

#include <cstdint>
#include <cstring>
#include <iostream>
#include <istream>
#include <memory>
#include <utility>
#include <vector>

#include "files/exceptions.h"
#include "files/msgfile.h"

char **item_names = nullptr;
int num_item_names = 0;

namespace {

// The texts, and the table of pointers into them that item_names shows.
std::vector<std::unique_ptr<char[]>> item_texts;
std::vector<char *> item_table;

constexpr std::uint32_t flex_count_pos = 84;
constexpr std::uint32_t flex_table_pos = 128;

[[noreturn]] void bad_text_file() {
    throw file_read_exception("text.flx");
}

std::uint32_t read_u32(std::istream &in, std::uint64_t pos) {
    unsigned char b[4];
    in.clear();
    in.seekg(static_cast<std::streamoff>(pos));
    if (!in.read(reinterpret_cast<char *>(b), 4))
        bad_text_file();
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}

std::uint64_t stream_size(std::istream &in) {
    in.clear();
    in.seekg(0, std::ios::end);
    std::streamoff end = in.tellg();
    if (end < 0)
        bad_text_file();
    return static_cast<std::uint64_t>(end);
}

} // namespace

void free_item_text() {
    item_texts.clear();
    item_table.clear();
    item_names = nullptr;
    num_item_names = 0;
}

void setup_item_text(std::istream &txtfile, std::istream &msgfile) {
    // Check the whole index against the file before anything is allocated.
    const std::uint64_t size = stream_size(txtfile);
    if (size < flex_table_pos)
        bad_text_file();
    const std::uint32_t count = read_u32(txtfile, flex_count_pos);
    if (count > (size - flex_table_pos) / 8)
        bad_text_file();
    struct Slot {
        std::uint32_t offset, length;
    };
    std::vector<Slot> slots(count);
    // The index in one read: a seek per entry costs the stream its buffer.
    std::vector<unsigned char> index(8ull * count);
    txtfile.clear();
    txtfile.seekg(static_cast<std::streamoff>(flex_table_pos));
    if (count && !txtfile.read(reinterpret_cast<char *>(index.data()),
                               static_cast<std::streamsize>(index.size())))
        bad_text_file();
    auto u32_at = [&index](std::size_t pos) {
        return std::uint32_t(index[pos]) | (std::uint32_t(index[pos + 1]) << 8) |
               (std::uint32_t(index[pos + 2]) << 16) | (std::uint32_t(index[pos + 3]) << 24);
    };
    for (std::uint32_t i = 0; i < count; i++) {
        slots[i].offset = u32_at(8ull * i);
        slots[i].length = slots[i].offset ? u32_at(8ull * i + 4) : 0;
        if (slots[i].offset && std::uint64_t(slots[i].offset) + slots[i].length > size)
            bad_text_file();
    }
    // Item names fit in an int table: the count is bounded by the file size.
    const int n = static_cast<int>(count);
    int first_msg = n;
    int total = n;

    Text_msg_table msglist;
    if (msgfile.good()) {
        int first = read_text_msg_file(msgfile, msglist);
        if (first >= 0) {
            if (first < n)
                std::cerr << "Quarn msg. # " << first << " conflicts with 'text.flx'" << std::endl;
            else
                first_msg = first;
        }
        if (!msglist.empty() && static_cast<int>(msglist.size()) > total)
            total = static_cast<int>(msglist.size());
    }

    // Built whole before the table in use is replaced.
    std::vector<std::unique_ptr<char[]>> texts(total);
    // Texts mostly follow one another: a seek only where one does not.
    std::uint64_t at = ~0ull;
    for (int i = 0; i < n; i++) {
        if (!slots[i].offset)
            continue;
        std::uint32_t len = slots[i].length;
        texts[i].reset(new char[len + 1]);
        if (slots[i].offset != at) {
            txtfile.clear();
            txtfile.seekg(static_cast<std::streamoff>(slots[i].offset));
        }
        if (!txtfile.read(texts[i].get(), len))
            bad_text_file();
        at = std::uint64_t(slots[i].offset) + len;
        texts[i][len] = 0; // ends at its first NUL, or after its last byte
    }
    for (int k = first_msg; k < total && k < static_cast<int>(msglist.size()); k++)
        texts[k] = std::move(msglist[k]);
    // Messages numbered inside the item-name range are dropped with the list.
    set_item_text(std::move(texts));
}

void set_item_text(std::vector<std::unique_ptr<char[]>> texts) {
    free_item_text();
    item_texts = std::move(texts);
    for (const auto &t : item_texts)
        item_table.push_back(t.get());
    item_names = item_table.empty() ? nullptr : item_table.data();
    num_item_names = static_cast<int>(item_table.size());
}
