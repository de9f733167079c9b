// Intrinsic calls: the arguments off the value stack, the operation by
// number from the running game part's table.
#include <array>
#include <cstring>
#include <iostream>

#include "engine/game.h"
#include "usecode/ucinternal.h"

namespace {

// One row ties the number a script uses to the name under which make_table looks up the operation.
// The number must lie between 0 and c_max_intrinsic, since make_table uses it as an array index
// without a check.
struct Intrinsic_name {
    int number;
    const char *name;
};

// Rows are placed by number, so their order has no effect, but a number listed twice would keep
// its later row. Gaps are allowed: 0x2d is absent between 0x2c and 0x2e, and its entry stays
// "UNKNOWN". One name may serve several numbers; "item_say" stands at 0x40 and 0x7f, and both
// reach the same operation.
constexpr Intrinsic_name first_part_names[] = {
    {0x00, "get_random"},
    {0x01, "execute_usecode_array"},
    {0x02, "delayed_execute_usecode_array"},
    {0x03, "show_npc_face"},
    {0x04, "remove_npc_face"},
    {0x05, "add_answer"},
    {0x06, "remove_answer"},
    {0x07, "push_answers"},
    {0x08, "pop_answers"},
    {0x09, "clear_answers"},
    {0x0a, "select_from_menu"},
    {0x0b, "select_from_menu2"},
    {0x0c, "input_numeric_value"},
    {0x0d, "set_item_shape"},
    {0x0e, "find_nearest"},
    {0x0f, "play_sound_effect"},
    {0x10, "die_roll"},
    {0x11, "get_item_shape"},
    {0x12, "get_item_frame"},
    {0x13, "set_item_frame"},
    {0x14, "get_item_quality"},
    {0x15, "set_item_quality"},
    {0x16, "get_item_quantity"},
    {0x17, "set_item_quantity"},
    {0x18, "get_object_position"},
    {0x19, "get_distance"},
    {0x1a, "find_direction"},
    {0x1b, "get_npc_object"},
    {0x1c, "get_schedule_type"},
    {0x1d, "set_schedule_type"},
    {0x1e, "add_to_party"},
    {0x1f, "remove_from_party"},
    {0x20, "get_npc_prop"},
    {0x21, "set_npc_prop"},
    {0x22, "get_avatar_ref"},
    {0x23, "get_party_list"},
    {0x24, "create_new_object"},
    {0x25, "set_last_created"},
    {0x26, "update_last_created"},
    {0x27, "get_npc_name"},
    {0x28, "count_objects"},
    {0x29, "find_object"},
    {0x2a, "get_cont_items"},
    {0x2b, "remove_party_items"},
    {0x2c, "add_party_items"},
    {0x2e, "play_music"},
    {0x2f, "npc_nearby"},
    {0x30, "find_nearby_avatar"},
    {0x31, "is_npc"},
    {0x32, "display_runes"},
    {0x33, "click_on_item"},
    {0x35, "find_nearby"},
    {0x36, "give_last_created"},
    {0x37, "is_dead"},
    {0x38, "game_hour"},
    {0x39, "game_minute"},
    {0x3a, "get_npc_number"},
    {0x3b, "part_of_day"},
    {0x3c, "get_alignment"},
    {0x3d, "set_alignment"},
    {0x3e, "move_object"},
    {0x3f, "remove_npc"},
    {0x40, "item_say"},
    {0x41, "projectile_effect"},
    {0x42, "get_lift"},
    {0x43, "set_lift"},
    {0x44, "get_weather"},
    {0x45, "set_weather"},
    {0x46, "sit_down"},
    {0x47, "summon"},
    {0x48, "display_map"},
    {0x49, "kill_npc"},
    {0x4a, "roll_to_win"},
    {0x4b, "set_attack_mode"},
    {0x4c, "set_opponent"},
    {0x4d, "clone"},
    {0x4f, "display_area"},
    {0x50, "wizard_eye"},
    {0x51, "resurrect"},
    {0x52, "add_spell"},
    {0x53, "sprite_effect"},
    {0x54, "explode"},
    {0x55, "book_mode"},
    {0x56, "stop_time"},
    {0x57, "cause_light"},
    {0x58, "get_barge"},
    {0x59, "earthquake"},
    {0x5a, "is_pc_female"},
    {0x5b, "armageddon"},
    {0x5c, "halt_scheduled"},
    {0x5d, "lightning"},
    {0x5e, "get_array_size"},
    {0x5f, "mark_virtue_stone"},
    {0x60, "recall_virtue_stone"},
    {0x61, "apply_damage"},
    {0x62, "is_pc_inside"},
    {0x65, "get_timer"},
    {0x66, "set_timer"},
    {0x67, "wearing_orvane"},
    {0x68, "mouse_exists"},
    {0x69, "get_speech_track"},
    {0x6a, "flash_mouse"},
    {0x6b, "get_item_frame_rot"},
    {0x6c, "set_item_frame_rot"},
    {0x6d, "on_barge"},
    {0x6e, "get_container"},
    {0x6f, "remove_item"},
    {0x71, "reduce_health"},
    {0x72, "is_readied"},
    {0x73, "restart_game"},
    {0x74, "start_speech"},
    {0x75, "run_endgame"},
    {0x76, "fire_cannon"},
    {0x77, "nap_time"},
    {0x78, "advance_time"},
    {0x79, "in_usecode"},
    {0x7a, "call_guards"},
    {0x7b, "obj_sprite_effect"},
    {0x7c, "attack_avatar"},
    {0x7d, "path_run_usecode"},
    {0x7e, "close_gumps"},
    {0x7f, "item_say"},
    {0x81, "in_gump_mode"},
    {0x85, "is_not_blocked"},
    {0x86, "play_sound_effect2"},
    {0x87, "direction_from"},
    {0x88, "get_item_flag"},
    {0x89, "set_item_flag"},
    {0x8a, "clear_item_flag"},
    {0x8b, "set_path_failure"},
    {0x8c, "fade_palette"},
    {0x8d, "get_party_list2"},
    {0x8e, "in_combat"},
    {0x8f, "start_speech"},
    {0x90, "is_water"},
    {0x92, "center_view"},
    {0x93, "get_dead_party"},
    {0x94, "center_view"},
    {0x95, "telekenesis"},
    {0x96, "a_or_an"},
};
// The same operation often has another number here than in the first part: "add_answer" is 0x05
// there and 0x0c here, while 0x05 here is "show_npc_face0". A number therefore means nothing until
// the game part is known. Names must be spelled exactly as in operations; a misspelled one raises
// no error and quietly becomes an operation that does nothing.
constexpr Intrinsic_name second_part_names[] = {
    {0x00, "get_random"},
    {0x01, "execute_usecode_array"},
    {0x02, "delayed_execute_usecode_array"},
    {0x03, "show_npc_face"},
    {0x04, "remove_npc_face"},
    {0x05, "show_npc_face0"},
    {0x06, "show_npc_face1"},
    {0x07, "remove_npc_face0"},
    {0x08, "remove_npc_face1"},
    {0x09, "set_conversation_slot"},
    {0x0c, "add_answer"},
    {0x0d, "remove_answer"},
    {0x0e, "push_answers"},
    {0x0f, "pop_answers"},
    {0x10, "clear_answers"},
    {0x11, "select_from_menu"},
    {0x12, "select_from_menu2"},
    {0x13, "input_numeric_value"},
    {0x14, "set_item_shape"},
    {0x15, "find_nearest"},
    {0x16, "play_sound_effect"},
    {0x17, "die_roll"},
    {0x18, "get_item_shape"},
    {0x19, "get_item_usability"},
    {0x1a, "get_item_frame"},
    {0x1b, "set_item_frame"},
    {0x1c, "get_item_quality"},
    {0x1d, "set_item_quality"},
    {0x1e, "get_item_quantity"},
    {0x1f, "set_item_quantity"},
    {0x20, "get_object_position"},
    {0x21, "get_distance"},
    {0x22, "find_direction"},
    {0x23, "get_npc_object"},
    {0x24, "get_schedule_type"},
    {0x25, "set_schedule_type"},
    {0x26, "add_to_party"},
    {0x27, "remove_from_party"},
    {0x28, "get_npc_prop"},
    {0x29, "set_npc_prop"},
    {0x2a, "get_avatar_ref"},
    {0x2b, "get_party_list"},
    {0x2c, "create_new_object"},
    {0x2d, "create_new_object2"},
    {0x2e, "set_last_created"},
    {0x2f, "update_last_created"},
    {0x30, "get_npc_name"},
    {0x31, "count_objects"},
    {0x32, "find_object"},
    {0x33, "get_cont_items"},
    {0x34, "remove_party_items"},
    {0x35, "add_party_items"},
    {0x36, "add_cont_items"},
    {0x37, "remove_cont_items"},
    {0x39, "play_music"},
    {0x3a, "npc_nearby"},
    {0x3b, "npc_nearby2"},
    {0x3c, "find_nearby_avatar"},
    {0x3d, "is_npc"},
    {0x3e, "display_runes"},
    {0x3f, "click_on_item"},
    {0x40, "error_message"},
    {0x41, "find_nearby"},
    {0x42, "give_last_created"},
    {0x43, "give_last_created"},
    {0x44, "is_dead"},
    {0x45, "game_hour"},
    {0x46, "game_minute"},
    {0x47, "get_npc_number"},
    {0x48, "part_of_day"},
    {0x49, "get_alignment"},
    {0x4a, "set_alignment"},
    {0x4b, "move_object"},
    {0x4c, "remove_npc"},
    {0x4d, "item_say"},
    {0x4e, "clear_item_say"},
    {0x4f, "projectile_effect"},
    {0x50, "get_lift"},
    {0x51, "set_lift"},
    {0x52, "get_weather"},
    {0x53, "set_weather"},
    {0x54, "sit_down"},
    {0x55, "summon"},
    {0x56, "qm_display_map"},
    {0x57, "kill_npc"},
    {0x59, "set_attack_mode"},
    {0x5a, "get_attack_mode"},
    {0x5b, "set_opponent"},
    {0x5c, "get_oppressor"},
    {0x5d, "get_weapon"},
    {0x5e, "set_oppressor"},
    {0x63, "resurrect"},
    {0x65, "get_body_npc"},
    {0x66, "add_spell"},
    {0x68, "sprite_effect"},
    {0x69, "explode"},
    {0x6a, "book_mode"},
    {0x6c, "cause_light"},
    {0x6d, "get_barge"},
    {0x6e, "earthquake"},
    {0x6f, "is_pc_female"},
    {0x71, "halt_scheduled"},
    {0x73, "get_array_size"},
    {0x74, "save_pos"},
    {0x75, "teleport_to_saved_pos"},
    {0x76, "apply_damage"},
    {0x77, "is_pc_inside"},
    {0x7a, "get_timer"},
    {0x7b, "set_timer"},
    {0x7c, "wearing_orvane"},
    {0x7d, "mouse_exists"},
    {0x7e, "get_speech_track"},
    {0x7f, "flash_mouse"},
    {0x80, "get_item_frame_rot"},
    {0x81, "set_item_frame_rot"},
    {0x82, "on_barge"},
    {0x83, "get_container"},
    {0x84, "remove_item"},
    {0x85, "init_conversation"},
    {0x86, "end_conversation"},
    {0x87, "reduce_health"},
    {0x88, "is_readied"},
    {0x89, "restart_game"},
    {0x8a, "start_speech"},
    {0x8b, "run_endgame"},
    {0x8d, "nap_time"},
    {0x8e, "advance_time"},
    {0x8f, "in_usecode"},
    {0x91, "obj_sprite_effect"},
    {0x92, "attack_avatar"},
    {0x94, "path_run_usecode"},
    {0x98, "close_gumps"},
    {0x99, "item_say"},
    {0x9b, "in_gump_mode"},
    {0xa0, "is_not_blocked"},
    {0xa1, "play_sound_effect2"},
    {0xa2, "direction_from"},
    {0xa3, "get_item_flag"},
    {0xa4, "set_item_flag"},
    {0xa5, "clear_item_flag"},
    {0xa6, "get_skin_colour"},
    {0xa7, "set_path_failure"},
    {0xa8, "fade_palette"},
    {0xa9, "fade_palette"},
    {0xaa, "get_party_list2"},
    {0xab, "in_combat"},
    {0xac, "is_water"},
    {0xae, "set_camera"},
    {0xb1, "telekenesis"},
    {0xb2, "a_or_an"},
    {0xb3, "set_polymorph"},
    {0xb4, "revert_schedule"},
    {0xb5, "modify_schedule"},
    {0xb6, "set_new_schedules"},
    {0xb7, "run_schedule"},
    {0xb8, "get_temperature"},
    {0xba, "set_temperature"},
    {0xbc, "get_npc_id"},
    {0xbd, "set_npc_id"},
    {0xbe, "get_readied"},
    {0xbf, "approach_avatar"},
    {0xc0, "set_barge_dir"},
    {0xc1, "qm_path_run_usecode"},
    {0xc2, "is_on_keyring"},
    {0xc3, "add_to_keyring"},
    {0xc4, "remove_from_area"},
    {0xc5, "infravision"},
    {0xc6, "set_intercept_item"},
    {0xc7, "printf"},
};

// The operations built so far, by name; both tables take them from here.
struct Intrinsic_operation {
    // Compared character by character with the names in the two number lists, so case and
    // underscores count.
    const char *name;
    // A pointer to a member function, which needs a machine object to run on; call_intrinsic
    // supplies its own.
    Usecode_internal::Intrinsic func;
};

// Builds the name and the function from one word, so the two cannot drift apart:
// OPERATION(add_answer) becomes { "add_answer", &Usecode_internal::UI_add_answer }. Arguments of #
// and ## are not macro-expanded first, so OPERATION(printf) works even where a library header
// defines printf as a macro.
#define OPERATION(n)                                                                               \
    { #n, &Usecode_internal::UI_##n }
// Adding a UI_ member and one row here makes it run under each number that bears its name, in both
// game parts, with no change to the number lists. A row whose name is in neither list is never
// reached, and one named in a single list, such as show_npc_face0, works only in that part. The
// order of rows does not matter as long as no name is repeated, because the first match is taken.
constexpr Intrinsic_operation operations[] = {
    OPERATION(show_npc_face),         OPERATION(show_npc_face0),
    OPERATION(show_npc_face1),        OPERATION(remove_npc_face),
    OPERATION(remove_npc_face0),      OPERATION(remove_npc_face1),
    OPERATION(set_conversation_slot), OPERATION(init_conversation),
    OPERATION(end_conversation),      OPERATION(add_answer),
    OPERATION(remove_answer),         OPERATION(push_answers),
    OPERATION(pop_answers),           OPERATION(clear_answers),
    OPERATION(select_from_menu),      OPERATION(select_from_menu2),
    OPERATION(input_numeric_value),   OPERATION(start_speech),
    OPERATION(get_speech_track),      OPERATION(item_say),
    OPERATION(clear_item_say),        OPERATION(a_or_an),
    OPERATION(error_message),         OPERATION(printf),
};
#undef OPERATION

// A plain linear search is enough, since it runs once for each row while a table is built and not
// when a script makes a call. "get_random", for example, has no row in operations, so the search
// runs off the end and hands back the caller's fallback.
Usecode_internal::Intrinsic operation_of(const char *name, Usecode_internal::Intrinsic unknown) {
    for (const Intrinsic_operation &op : operations)
        if (std::strcmp(op.name, name) == 0)
            return op.func;
    return unknown;
}

using Table = std::array<Usecode_internal::Intrinsic_entry, Usecode_internal::c_max_intrinsic + 1>;

// Taking the list by reference to an array lets the compiler deduce its length N, so a list can
// grow without a count to keep in step. The fallback is passed in and used twice: for numbers with
// no row, and for rows whose name has no operation. The second kind still keeps its own name in
// the entry.
template <size_t N>
Table make_table(const Intrinsic_name (&names)[N], Usecode_internal::Intrinsic unknown) {
    Table t;
    // Filling comes before the rows are placed, so that gaps and the numbers past the last row
    // hold a callable function too. call_intrinsic calls through the entry without testing for
    // null and relies on this.
    t.fill({unknown, "UNKNOWN"});
    // TODO(usecode): the named numbers without an operation yet do what an
    // unnamed number does.
    for (const Intrinsic_name &n : names)
        t[static_cast<size_t>(n.number)] = {operation_of(n.name, unknown), n.name};
    return t;
}

} // namespace

// Holds one table for each game part, built only when that part's table is first asked for. A run
// that stays in one part never builds the other.
struct Usecode_intrinsic_tables {
    static const Table &first() {
        // A local static is initialised once, on the first call, and lives until the program ends.
        // That keeps the pointer given out by intrinsic_table valid between calls.
        static const Table t = make_table(first_part_names, &Usecode_internal::UI_unknown);
        return t;
    }
    static const Table &second() {
        static const Table t = make_table(second_part_names, &Usecode_internal::UI_unknown);
        return t;
    }
};

// Any game type other than SECOND_GAME_PART gets the first part's table. The result points at
// c_max_intrinsic + 1 entries and carries no length, so the caller must check the number before
// indexing.
const Usecode_internal::Intrinsic_entry *Usecode_internal::intrinsic_table(int game_type) {
    return game_type == SECOND_GAME_PART ? Usecode_intrinsic_tables::second().data()
                                         : Usecode_intrinsic_tables::first().data();
}

// Needs no cleanup of the stack, because call_intrinsic has already popped the arguments. The
// script gets a default value, the same answer as for a number outside the table.
Usecode_value Usecode_internal::UI_unknown(int, int, int, Usecode_value[12]) {
    return Usecode_value();
}

// Arguments come off the stack last pushed first, so parms[0] is the one pushed last. If a script
// pushes B and then A and calls with two arguments, the operation finds A in parms[0] and B in
// parms[1].
Usecode_value Usecode_internal::call_intrinsic(int event, int intrinsic, int num_parms) {
    // Slots beyond the supplied arguments keep default values. Operations such as UI_show_npc_face
    // read parms[1] without looking at num_parms, so a call with too few arguments gives them a
    // default value there.
    Usecode_value parms[c_num_intrinsic_args];
    // Each declared argument is popped, even those past the end of parms, which are dropped.
    // Stopping at c_num_intrinsic_args would leave the extras on the stack, where later code would
    // take them for its own values. A count of zero pops nothing.
    for (int i = 0; i < num_parms; ++i) {
        Usecode_value v = pop();
        if (i < c_num_intrinsic_args)
            parms[i] = std::move(v);
    }
    // Tested after the pops on purpose: a number outside the table must still use up its
    // arguments, or the stack would be out of step afterwards. c_max_intrinsic itself is a valid
    // number, as the table has one entry more than that.
    if (intrinsic < 0 || intrinsic > c_max_intrinsic)
        return Usecode_value();
    // The game part is asked for at each call, so the numbers follow the part that is running now.
    const Intrinsic_entry &e = intrinsic_table(Game::get_game_type())[intrinsic];
    // num_parms goes on as the script gave it and may be larger than parms. An operation that
    // loops over its arguments has to limit the count itself, as UI_error_message does.
    return (this->*e.func)(event, intrinsic, num_parms, parms);
}
