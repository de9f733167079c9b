#pragma once

#include <memory>

#include "shapes/ammoinf.h"
#include "shapes/armorinf.h"
#include "shapes/monsters.h"
#include "shapes/weaponinf.h"

// What the engine knows about one world shape beyond its pictures.
class Shape_info {
public:
    enum {
        num_weapon_frames = 32,
        no_weapon = 255
    };

    Shape_info() = default;
    virtual ~Shape_info();
    Shape_info(const Shape_info &) = delete;
    Shape_info &operator=(const Shape_info &) = delete;

    unsigned char get_tfa(int i) const { return (i >= 0 && i < 3) ? tfa[i] : 0; }
    // Footprint in tiles; frames with the rotation bit swap x and y.
    int get_3d_xtiles(unsigned framenum = 0) const { return (framenum & 32) ? ytiles : xtiles; }
    int get_3d_ytiles(unsigned framenum = 0) const { return (framenum & 32) ? xtiles : ytiles; }
    int get_3d_height() const { return ztiles; }
    int get_weight() const { return weight; }
    int get_volume() const { return volume; }
    unsigned char get_shpdims(int i) const { return (i >= 0 && i < 2) ? shpdims[i] : 0; }
    int get_ready_type() const { return ready_type; }
    // The ready type of an object held in both hands.
    static constexpr int two_handed_ready_type = 160;
    bool is_two_handed() const { return ready_type == two_handed_ready_type; }
    bool get_occludes() const { return occludes; }

    // Kinds of object (the low four bits of tfa byte 1) that the engine
    // treats apart.
    enum Shape_class {
        unusable_class = 0,
        quantity_class = 3,      // quality bits 0-6 are a count
        hp_class = 4,            // quality is hit points
        quality_flags_class = 5, // flags kept in the quality byte
        container_class = 6,
        egg_class = 7,
        spellbook_class = 8,
        barge_class = 9,
        virtue_stone_class = 11,
        monster_class = 12,
        human_class = 13,
        building_class = 14
    };

    int get_shape_class() const { return tfa[1] & 15; }
    bool has_quantity() const { return get_shape_class() == quantity_class; }
    bool has_quality() const {
        return get_shape_class() == hp_class || get_shape_class() == container_class;
    }
    bool has_quality_flags() const { return get_shape_class() == quality_flags_class; }
    bool is_container_class() const { return get_shape_class() == container_class; }
    bool is_egg_class() const { return get_shape_class() == egg_class; }
    bool is_barge_class() const { return get_shape_class() == barge_class; }
    bool is_building_class() const { return get_shape_class() == building_class; }

    bool has_sfx() const { return tfa_bit(0, 0); }
    bool is_animated() const { return tfa_bit(0, 2); }
    // Animated or sounding shapes get an animator.
    bool needs_animator() const { return is_animated() || has_sfx(); }
    bool is_solid() const { return tfa_bit(0, 3); }
    // Whether objects of the shape stand in the way: solid, with height.
    bool blocks() const { return ztiles && is_solid(); }
    bool is_water() const { return tfa_bit(0, 4); }
    bool is_poisonous() const { return tfa_bit(1, 4); }
    // The same bit marks fields for the object maker.
    bool is_field() const { return tfa_bit(1, 4); }
    bool is_door() const { return tfa_bit(1, 5); }
    bool is_barge_part() const { return tfa_bit(1, 6); }
    // Passed over by a plain object search.
    bool is_hidden_from_search() const { return tfa_bit(1, 7); }
    bool is_light_source() const { return tfa_bit(2, 6); }
    // The light-source bit also marks roofs for the chunks' roof counts.
    bool is_roof() const { return tfa_bit(2, 6); }
    bool is_translucent() const { return tfa_bit(2, 7); }

    // Offset of a held weapon in frame 0-31; (255, 255) when none is
    // shown. Answers whether one is shown.
    bool get_weapon_offset(int frame, unsigned char &x, unsigned char &y) const;
    // The 64-byte table, or null.
    const unsigned char *get_weapon_offsets() const { return weapon_offsets.get(); }

    Armor_data *get_armor_info() const { return armor.get(); }
    Weapon_data *get_weapon_info() const { return weapon.get(); }
    Ammo_data *get_ammo_info() const { return ammo.get(); }
    Monster_data *get_monster_info() const { return monster.get(); }

    // Editing operations.
    void set_3d(int x, int y, int z);
    void set_weapon_offset(int frame, unsigned char x, unsigned char y);
    Weapon_data *set_weapon_info(bool tf);
    Ammo_data *set_ammo_info(bool tf);
    Armor_data *set_armor_info(bool tf);
    Monster_data *set_monster_info(bool tf);

    // Used by the data-file readers.
    void set_tfa(const unsigned char bytes[3]);
    void set_weight_volume(unsigned char w, unsigned char v) {
        weight = w;
        volume = v;
    }
    void set_shpdims(unsigned char a, unsigned char b) {
        shpdims[0] = a;
        shpdims[1] = b;
    }
    void set_ready_type(unsigned char t) { ready_type = t; }
    void set_occludes(bool tf) { occludes = tf; }
    // Takes a 64-byte table (null clears it).
    void set_weapon_offsets(std::unique_ptr<unsigned char[]> table) {
        weapon_offsets = std::move(table);
    }
    void attach_armor_info(std::unique_ptr<Armor_data> rec) { armor = std::move(rec); }
    void attach_weapon_info(std::unique_ptr<Weapon_data> rec) { weapon = std::move(rec); }
    void attach_ammo_info(std::unique_ptr<Ammo_data> rec) { ammo = std::move(rec); }
    void attach_monster_info(std::unique_ptr<Monster_data> rec) { monster = std::move(rec); }

private:
    bool tfa_bit(int byte, int bit) const { return (tfa[byte] & (1 << bit)) != 0; }

    unsigned char tfa[3] = {0, 0, 0};
    unsigned char xtiles = 0, ytiles = 0, ztiles = 0;
    unsigned char weight = 0, volume = 0;
    unsigned char shpdims[2] = {0, 0};
    unsigned char ready_type = 255;
    bool occludes = false;
    std::unique_ptr<unsigned char[]> weapon_offsets;
    std::unique_ptr<Armor_data> armor;
    std::unique_ptr<Weapon_data> weapon;
    std::unique_ptr<Ammo_data> ammo;
    std::unique_ptr<Monster_data> monster;
};
