#pragma once

#include <map>
#include <string>
#include <vector>

class Ammo_data;
class Weapon_data;

// Lays out the eleven shape data files byte by byte for tests. Every file
// is written, empty ones included, so a full read finds all of them.
class Shapeinfo_builder {
public:
    using Bytes = std::vector<unsigned char>;

    // A zeroed record of the given size with its owner shape in bytes 0-1.
    static Bytes record(int shapenum, int size);
    static void put_u16(Bytes &b, int pos, int value);
    // Records laid out by the records' own writers.
    static Bytes weapon_record(int shapenum, const Weapon_data &rec, bool first_part);
    static Bytes ammo_record(int shapenum, const Ammo_data &rec);

    // Fixed-size files: the records up to the highest shape set.
    Shapeinfo_builder &tfa(int shapenum, int b0, int b1, int b2);
    Shapeinfo_builder &wgtvol(int shapenum, int weight, int volume);
    Shapeinfo_builder &shpdims(int shapenum, int a, int b); // shapenum >= 150
    // Record files: a u8 count and the records in the order added.
    Shapeinfo_builder &ready(int shapenum, int type);
    Shapeinfo_builder &armor(const Bytes &rec) { return add(armor_recs, rec); }
    Shapeinfo_builder &weapon(const Bytes &rec) { return add(weapon_recs, rec); }
    Shapeinfo_builder &ammo(const Bytes &rec) { return add(ammo_recs, rec); }
    Shapeinfo_builder &monster(const Bytes &rec) { return add(monster_recs, rec); }
    // One equipment set of up to 10 {shape, probability, quantity}.
    struct Equip {
        int shapenum, probability, quantity;
    };
    Shapeinfo_builder &equip_set(const std::vector<Equip> &elems);
    // 32 (x, y) pairs; the file gets one offset per shape below wihh_shapes.
    Shapeinfo_builder &wihh(int shapenum, const Bytes &pairs);
    Shapeinfo_builder &wihh_shapes(int n) {
        num_wihh = n;
        return *this;
    }
    Shapeinfo_builder &occlude(int shapenum);
    // Replaces a whole file by the given bytes.
    Shapeinfo_builder &raw(const std::string &name, const Bytes &bytes);
    // Leaves a file out of write().
    Shapeinfo_builder &omit(const std::string &name);

    // The bytes of one file, by name ("tfa.dat").
    Bytes bytes(const std::string &name) const;
    // Writes the files into dir (which must exist).
    void write(const std::string &dir) const;
    // Writes one file into dir.
    void write_file(const std::string &dir, const std::string &name) const;

private:
    Shapeinfo_builder &add(std::vector<Bytes> &list, const Bytes &rec) {
        list.push_back(rec);
        return *this;
    }
    static Bytes counted(const std::vector<Bytes> &recs);

    Bytes tfa_bytes, wgtvol_bytes, shpdims_bytes;
    std::vector<Bytes> ready_recs, armor_recs, weapon_recs, ammo_recs, monster_recs, equip_sets;
    std::map<int, Bytes> wihh_tables;
    int num_wihh = -1;
    Bytes occlude_bytes = Bytes(128, 0);
    std::map<std::string, Bytes> raws;
    std::vector<std::string> omitted;
};
