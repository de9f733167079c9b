// World shape numbers the engine itself tests against. A comment names the
// game part where a number means something in one part only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

// Shapes added after 1023 borrow the information of two older ones.
constexpr int c_first_borrowing_shape = 1024;
constexpr int c_last_borrowing_shape = 1035;
constexpr int c_odd_lender_shape = 989;
constexpr int c_even_lender_shape = 721;

// Objects the map makes as their own kinds.
constexpr int c_shape_virtue_stone = 330;
constexpr int c_shape_barge = 961;
constexpr int c_shape_jawbone = 555; // second part
constexpr int c_shape_spellbook = 761;
constexpr int c_shape_path_marker = 607;
constexpr int c_shape_mirror = 268;
constexpr int c_shape_wide_mirror = 848;

// Fields.
constexpr int c_shape_fire_field = 561;
constexpr int c_shape_small_fire_field = 895;
constexpr int c_shape_poison_field = 900;
constexpr int c_shape_sleep_field = 902;
constexpr int c_shape_hazard_field = 756;

// Dead bodies; c_shape_body is also the body of NPC 149 in the second part.
constexpr int c_shape_body = 400;
constexpr int c_body_shapes[] = {400, 414, 762, 778, 892};
constexpr int c_second_part_body_shape = 402;

// Chunk markers: the objects' footprints are marked in their chunk.
constexpr int c_marker_shapes[] = {180, 182, 183, 324, 969, 983};
constexpr int c_second_part_marker_shapes[] = {394, 941};
// Frame 0 of this one marks its whole chunk (second part).
constexpr int c_whole_chunk_marker_shape = 941;
// These set a quadrant bit of their chunk (second part).
constexpr int c_quadrant_marker_shapes[] = {436, 437, 444, 448, 466, 477};

// Containers that refuse what is put into them.
constexpr int c_shape_refusing_container = 522;
constexpr int c_shape_first_part_refusing_container = 798;
constexpr int c_shape_npc_token = 914; // second part: its quality names an NPC

// Quantity shapes.
// A tenth of the weight per piece (the second part adds its own).
constexpr int c_light_quantity_shapes[] = {644, 842};
constexpr int c_second_part_light_quantity_shapes[] = {948, 951, 952};
// Frame 0 whatever the quantity.
constexpr int c_single_frame_quantity_shapes[] = {636, 565};
// Keeps its frame; only equal frames combine.
constexpr int c_shape_framed_quantity = 842;

// Shapes with their own use.
constexpr int c_shape_chair = 292;           // frames rotate within groups of four
constexpr int c_shape_quality_usecode = 642; // its script depends on the quality
constexpr int c_shape_book = 705;
constexpr int c_shape_gump_object = 715; // second part: opens its own gump
constexpr int c_gump_object_gump = 65;   // the gump it opens

// Objects that a blow affects although they have no hit points.
constexpr int c_breakable_door_shapes[] = {432, 433};
constexpr int c_breakable_portcullis_shapes[] = {376, 270};
constexpr int c_shape_one_blow_object = 743; // second part: one hit point
constexpr int c_shape_powder_keg = 704;      // explodes when struck by another
constexpr int c_shape_target_dummy = 735;    // its frame shows the hits
constexpr int c_shape_target_ammo = 722;

// An object of the second part's data placed one tile off in superchunk 131.
constexpr int c_shape_misplaced = 787;

template <std::size_t N>
inline bool is_one_of(int shapenum, const int (&shapes)[N]) {
    return std::find(std::begin(shapes), std::end(shapes), shapenum) != std::end(shapes);
}
