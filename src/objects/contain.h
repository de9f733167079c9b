// An object that holds other objects: chests, bags, bodies, actors.
#pragma once

#include "objects/iregobj.h"
#include "objects/objlist.h"

class Container_game_object : public Ireg_game_object {
public:
    Container_game_object(int shapenum, int framenum, unsigned tilex, unsigned tiley,
                          unsigned lft = 0, unsigned char own_quality = 0)
        : Ireg_game_object(shapenum, framenum, tilex, tiley, lft), own_quality(own_quality) {}
    // Deletes every object still held.
    ~Container_game_object() override;

    // The container's own quality byte, not the object's quality field.
    int get_quality() const override { return own_quality; }
    bool set_quality(int q) override {
        own_quality = static_cast<unsigned char>(q);
        return true;
    }
    // Opens the container's gump, or runs its shape's script.
    void activate(int event = 1) override;
    // Without keep the contents are dropped on the container's tile when it
    // lies on the map and deleted otherwise.
    void remove_this(bool keep = false) override;
    // Its own weight and that of everything held.
    int get_weight() override;
    // Only a held container takes an object offered to it.
    bool combine_with(Game_object *obj) override;
    void set_flag_recursively(int flag) override;
    Container_game_object *as_container() override { return this; }
    int count_objects(int shapenum, int qual = c_any, int framenum = c_any) override;
    int get_objects(Object_vector &vec, int shapenum, int qual = c_any,
                    int framenum = c_any) override;
    // Appends the object to the contents unless refused; with combine its
    // quantity first goes into the piles held.
    bool add(Game_object *obj, bool dont_check = false, bool combine = false) override;
    // Answers the part of the count that found no room.
    int add_quantity(int delta, int shapenum, int qual = c_any, int framenum = c_any,
                     bool dontcreate = false, bool temporary = false) override;
    int create_quantity(int delta, int shapenum, int qual, int framenum,
                        bool temporary = false) override;
    // Answers the part of the count that was not found.
    int remove_quantity(int delta, int shapenum, int qual, int framenum) override;
    // Depth first, in list order.
    Game_object *find_item(int shapenum, int qual, int framenum) override;
    void write_ireg(DataSource *out) override;
    int get_ireg_size() override;
    void delete_contents() override;

    using Ireg_game_object::get_objects;
    Object_list &get_objects() { return objects; }
    // Takes an object out of the contents.
    virtual void remove(Game_object *obj);
    // Gives a held object another shape, keeping the volume count right.
    virtual void change_member_shape(Game_object *obj, int newshape);
    // Ready spots; plain containers have none.
    virtual int find_readied(Game_object *obj) { return -1; }
    virtual Game_object *get_readied(int spot) const { return nullptr; }
    virtual void call_readied_usecode(int index, Game_object *obj, int eventid) {}
    // Each object's record in list order, then the end byte 1; nothing
    // when empty.
    virtual void write_contents(DataSource *out);

    int get_resistance() const { return own_quality; }
    int get_volume_used() const { return volume_used; }

private:
    // Takes every object out before the container goes: onto its tile when
    // it lies on the map, else into deletion.
    void empty_contents();

    int volume_used = 0;
    unsigned char own_quality;
    Object_list objects;
};
