/*
 * Builds three kinds of layout: fixed-size tables that grow in place as shapes are set, record
 * lists that get their count byte when the file is asked for, and a weapon-in-hand file whose
 * offsets are worked out at that same moment. bytes() produces the contents of a file by name, and
 * write() and write_file() both go through it. Setters can therefore be called in any order before
 * that.
 */
#include "shapeinfo_builder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "shapes/ammoinf.h"
#include "shapes/weaponinf.h"

using Bytes = Shapeinfo_builder::Bytes;

// The record size fixes the position, so one file must always be given records of the same size.
// Index 5 with 3-byte records fills bytes 15-17 and grows the file to 18; records skipped below it
// are zero. Setting an index again overwrites it.
static void put_fixed(Bytes &file, int index, const Bytes &rec) {
    const std::size_t end = (index + 1) * rec.size();
    if (file.size() < end)
        file.resize(end, 0);
    std::copy(rec.begin(), rec.end(), file.begin() + index * rec.size());
}

Bytes Shapeinfo_builder::record(int shapenum, int size) {
    // A size below 2 makes put_u16() throw, as the shape number would not fit.
    Bytes b(size, 0);
    put_u16(b, 0, shapenum);
    return b;
}

Bytes Shapeinfo_builder::weapon_record(int shapenum, const Weapon_data &rec, bool first_part) {
    unsigned char buf[Weapon_data::record_size];
    rec.write(shapenum, buf, first_part);
    return Bytes(buf, buf + sizeof(buf));
}

Bytes Shapeinfo_builder::ammo_record(int shapenum, const Ammo_data &rec) {
    unsigned char buf[Ammo_data::record_size];
    rec.write(shapenum, buf);
    return Bytes(buf, buf + sizeof(buf));
}

// Low byte first: 1000 becomes e8 03. The bytes must already exist, since at() throws instead of
// growing the vector.
void Shapeinfo_builder::put_u16(Bytes &b, int pos, int value) {
    b.at(pos) = value & 0xff;
    b.at(pos + 1) = (value >> 8) & 0xff;
}

Shapeinfo_builder &Shapeinfo_builder::tfa(int shapenum, int b0, int b1, int b2) {
    put_fixed(tfa_bytes, shapenum,
              Bytes{static_cast<unsigned char>(b0), static_cast<unsigned char>(b1),
                    static_cast<unsigned char>(b2)});
    return *this;
}

Shapeinfo_builder &Shapeinfo_builder::wgtvol(int shapenum, int weight, int volume) {
    put_fixed(wgtvol_bytes, shapenum,
              Bytes{static_cast<unsigned char>(weight), static_cast<unsigned char>(volume)});
    return *this;
}

Shapeinfo_builder &Shapeinfo_builder::shpdims(int shapenum, int a, int b) {
    if (shapenum < 150)
        throw std::invalid_argument("shpdims.dat starts at shape 150");
    // The table has no room for the first 150 shapes, so shape 152 is record 2, at bytes 4-5.
    put_fixed(shpdims_bytes, shapenum - 150,
              Bytes{static_cast<unsigned char>(a), static_cast<unsigned char>(b)});
    return *this;
}

Shapeinfo_builder &Shapeinfo_builder::ready(int shapenum, int type) {
    Bytes rec = record(shapenum, 9);
    rec[2] = static_cast<unsigned char>(type);
    return add(ready_recs, rec);
}

Shapeinfo_builder &Shapeinfo_builder::equip_set(const std::vector<Equip> &elems) {
    if (elems.size() > 10)
        throw std::invalid_argument("an equipment set has 10 elements");
    // Ten elements of 6 bytes each; the third starts at byte 12. Unused elements and the last two
    // bytes of each one stay zero.
    Bytes set(60, 0);
    for (std::size_t i = 0; i < elems.size(); i++) {
        put_u16(set, 6 * i, elems[i].shapenum);
        set[6 * i + 2] = static_cast<unsigned char>(elems[i].probability);
        set[6 * i + 3] = static_cast<unsigned char>(elems[i].quantity);
    }
    return add(equip_sets, set);
}

Shapeinfo_builder &Shapeinfo_builder::wihh(int shapenum, const Bytes &pairs) {
    if (pairs.size() != 64)
        throw std::invalid_argument("a weapon-in-hand table has 32 pairs");
    // Keyed by shape, so a second call replaces the table and the file is laid out in shape order,
    // whatever the order of calls.
    wihh_tables[shapenum] = pairs;
    return *this;
}

Shapeinfo_builder &Shapeinfo_builder::occlude(int shapenum) {
    // One bit per shape, lowest bit first: shape 10 is bit 2 of byte 1. The 128 bytes cover shapes
    // 0-1023, and at() throws beyond them.
    occlude_bytes.at(shapenum / 8) |= 1 << (shapenum % 8);
    return *this;
}

Shapeinfo_builder &Shapeinfo_builder::raw(const std::string &name, const Bytes &bytes) {
    raws[name] = bytes;
    return *this;
}

Shapeinfo_builder &Shapeinfo_builder::omit(const std::string &name) {
    omitted.push_back(name);
    return *this;
}

Bytes Shapeinfo_builder::counted(const std::vector<Bytes> &recs) {
    // The count is a single byte, in which 256 would wrap to 0.
    if (recs.size() > 255)
        throw std::invalid_argument("a record file holds at most 255 records");
    Bytes out{static_cast<unsigned char>(recs.size())};
    for (const Bytes &r : recs)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

Bytes Shapeinfo_builder::bytes(const std::string &name) const {
    // Raw bytes win over anything the setters built. They are also found under a name not listed
    // below, though write() visits just its own eleven names.
    auto r = raws.find(name);
    if (r != raws.end())
        return r->second;
    if (name == "shpdims.dat")
        return shpdims_bytes;
    if (name == "wgtvol.dat")
        return wgtvol_bytes;
    if (name == "tfa.dat")
        return tfa_bytes;
    if (name == "ready.dat")
        return counted(ready_recs);
    if (name == "armor.dat")
        return counted(armor_recs);
    if (name == "weapons.dat")
        return counted(weapon_recs);
    if (name == "ammo.dat")
        return counted(ammo_recs);
    if (name == "monsters.dat")
        return counted(monster_recs);
    if (name == "equip.dat")
        return counted(equip_sets);
    if (name == "occlude.dat")
        return occlude_bytes;
    if (name == "wihh.dat") {
        int n = num_wihh;
        // A negative count means that wihh_shapes() was not called; the offsets then run up to the
        // highest shape with a table.
        if (n < 0)
            n = wihh_tables.empty() ? 0 : wihh_tables.rbegin()->first + 1;
        // Offsets come first, two bytes each, and stay 0 for shapes without a table.
        Bytes out(2 * n, 0);
        for (const auto &t : wihh_tables) {
            // A table at or above the count has no offset slot, so it is left out.
            if (t.first >= n)
                continue;
            // The offset is the current end of the file, so it must be stored before the table is
            // appended. With n = 3 and tables for shapes 1 and 2, the offsets are 6 and 70.
            put_u16(out, 2 * t.first, static_cast<int>(out.size()));
            out.insert(out.end(), t.second.begin(), t.second.end());
        }
        return out;
    }
    throw std::invalid_argument("not a shape data file: " + name);
}

void Shapeinfo_builder::write_file(const std::string &dir, const std::string &name) const {
    // Fetched before the file is opened, so an unknown name throws without creating or emptying a
    // file.
    const Bytes b = bytes(name);
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(b.data()), b.size());
    if (!out)
        throw std::runtime_error("cannot write " + dir + "/" + name);
}

void Shapeinfo_builder::write(const std::string &dir) const {
    static const char *const names[] = {
        "shpdims.dat", "wgtvol.dat", "tfa.dat",      "ready.dat", "armor.dat",   "weapons.dat",
        "ammo.dat",    "wihh.dat",   "monsters.dat", "equip.dat", "occlude.dat",
    };
    for (const char *name : names) {
        // Omission counts only here: bytes() and write_file() still deliver an omitted file.
        if (std::find(omitted.begin(), omitted.end(), name) != omitted.end())
            continue;
        write_file(dir, name);
    }
}
