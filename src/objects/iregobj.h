// A movable object: items, containers, eggs, barges, spellbooks, actors.
#pragma once

#include "objects/gameobj.h"
#include "objects/objrecords.h"

class Ireg_game_object : public Game_object {
public:
    using Game_object::Game_object;

    void move(int newtx, int newty, int newlift) override;
    void paint() override;
    void paint_terrain() override {}
    void remove_this(bool keep = false) override;
    Container_game_object *get_owner() const override { return owner; }
    void set_owner(Container_game_object *o) override { owner = o; }
    bool is_draggable() const override;
    void set_flag(int flag) override;
    void clear_flag(int flag) override;
    bool get_flag(int flag) const override;
    void set_flag_recursively(int flag) override { set_flag(flag); }
    void write_ireg(DataSource *out) override;
    int get_ireg_size() override;

    // The four position and shape bytes of every movable record; a frame
    // below 0 means the object's own.
    Ireg_common common_record(int frame = -1) const;
    // The plain entry, for the given frame.
    Plain_record plain_record(int frame = -1) const;
    // -1 while the object must not be written out: shown in an open gump or
    // with a scheduled script.
    bool must_not_write_now();

    // The raw flag words, for the object-file readers.
    uint32_t get_flags_low() const { return flags_low; }
    uint32_t get_flags_high() const { return flags_high; }
    void set_flags_low(uint32_t f) { flags_low = f; }
    void set_flags_high(uint32_t f) { flags_high = f; }

private:
    Container_game_object *owner = nullptr;
    uint32_t flags_low = 0;  // flags 0-31
    uint32_t flags_high = 0; // flags 32-63
};
