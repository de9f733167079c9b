// An object that holds other objects: chests, bags, bodies, actors.
#pragma once

#include "objects/iregobj.h"
#include "objects/objlist.h"

class Container_game_object : public Ireg_game_object {
public:
    Container_game_object(int shapenum, int framenum, unsigned tilex, unsigned tiley,
                          unsigned lft = 0, signed char res = 0)
        : Ireg_game_object(shapenum, framenum, tilex, tiley, lft), resistance(res) {}
    // Deletes every object still held.
    ~Container_game_object() override;
    Container_game_object *as_container() override { return this; }
    // Appends the object to the contents unless refused. Combining with
    // piles comes with the quantity operations.
    bool add(Game_object *obj, bool dont_check = false, bool combine = false) override;
    void delete_contents() override;
    void write_ireg(DataSource *out) override;
    int get_ireg_size() override;
    using Ireg_game_object::get_objects;
    Object_list &get_objects() { return objects; }
    // Takes an object out of the contents.
    virtual void remove(Game_object *obj) {
        if (objects.is_empty())
            return;
        volume_used -= obj->get_volume();
        obj->set_owner(nullptr);
        objects.remove(obj);
        obj->set_invalid();
    }
    // The object in a ready spot; plain containers have none.
    virtual Game_object *get_readied(int spot) const { return nullptr; }
    // Each object's record in list order, then the end byte 1; nothing
    // when empty.
    virtual void write_contents(DataSource *out);
    // The container's own quality byte.
    int get_resistance() const { return resistance; }
    int get_volume_used() const { return volume_used; }

private:
    int volume_used = 0;
    Object_list objects;
    signed char resistance;
};
