#pragma once

class DataSource;

// What a wielded shape does in combat: one record of "weapons.dat".
class Weapon_data {
public:
    enum {
        record_size = 21
    };
    // How the weapon reaches its target.
    enum {
        melee = 0,      // struck within half its range
        thrown = 1,     // struck, or thrown from up to 20 tiles
        thrown_too = 2, // the same reach as a thrown weapon
        ranged = 3      // only shot, from its range
    };

    // Fills the record from the next file record and returns its owner
    // shape, or -1 when the file ended before the owner number.
    int read(DataSource &in, bool first_part);
    // The file record of the fields, for the given owner: what read takes
    // back, apart from values the reader folds (a projectile naming the
    // owner, the second part's hit sound 123). Unnamed bytes are zero.
    void write(int shapenum, unsigned char (&buf)[record_size], bool first_part) const;

    int get_ammo() const { return ammo; }
    int get_projectile() const { return projectile; }
    int get_damage() const { return damage; }
    // A hit may set off an explosion at the target.
    bool get_explodes() const { return explodes; }
    int get_byte7_high() const { return byte7_high; }
    // 0-3, see above.
    int get_uses() const { return uses; }
    // In tiles, 0-31.
    int get_range() const { return range; }
    int get_actor_frames() const { return actor_frames; }
    // What a hit does beyond damage: the Actor::Special_effect bits.
    int get_special() const { return special; }
    // The script function run for the target of a hit; 0 for none.
    int get_usecode() const { return usecode; }
    int get_sfx() const { return sfx; }
    // The sound of a hit; negative for none.
    int get_hitsfx() const { return hitsfx; }
    // A thrown weapon that comes back to the thrower.
    bool get_returns() const { return returns; }
    // Its missiles pass obstacles.
    bool get_no_blocking() const { return no_blocking; }

    // Editing and test fixtures; values are cut to their fields' sizes.
    void set_ammo(int v) { ammo = static_cast<short>(v); }
    void set_projectile(int v) { projectile = static_cast<short>(v); }
    void set_damage(int v) { damage = static_cast<unsigned char>(v); }
    void set_uses(int v) { uses = static_cast<unsigned char>(v & 3); }
    void set_range(int v) { range = static_cast<unsigned char>(v & 31); }
    void set_actor_frames(int v) { actor_frames = static_cast<unsigned char>(v & 15); }
    void set_explodes(bool tf) { explodes = tf; }
    void set_special(int v) { special = static_cast<unsigned char>(v); }
    void set_usecode(int v) { usecode = static_cast<short>(v); }
    void set_sfx(int v) { sfx = static_cast<short>(v); }
    void set_hitsfx(int v) { hitsfx = static_cast<short>(v); }
    void set_returns(bool tf) { returns = tf; }
    void set_no_blocking(bool tf) { no_blocking = tf; }

private:
    short ammo = 0;
    short projectile = 0;
    unsigned char damage = 0;
    bool explodes = false;
    unsigned char byte7_high = 0;
    unsigned char uses = melee;
    unsigned char range = 0;
    unsigned char actor_frames = 0;
    unsigned char special = 0;
    short usecode = 0;
    short sfx = 0;
    short hitsfx = 0;
    bool returns = false;
    bool no_blocking = false;
};
