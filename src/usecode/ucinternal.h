// The interpreter behind the script machine: the function table, the call
// stack of frames, the value stack and the opcodes, and intrinsic calls
// through the running game part's table.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "base/tiles.h"
#include "usecode/ucmachine.h"
#include "usecode/ucrefs.h"
#include "usecode/uctable.h"
#include "usecode/useval.h"

class Actor;
class Shape_info;

// One active call of a function.
struct Usecode_frame {
    Usecode_function *function;
    int64_t ip;    // next instruction, as an offset into the body
    uint32_t data; // data segment
    uint32_t data_end;
    uint32_t externs;
    uint32_t code;
    uint32_t end;
    int line_number = -1;
    int call_chain;
    int call_depth;
    int num_externs, num_args, num_vars;
    std::vector<Usecode_value> locals; // the arguments first
    int eventid;
    uint32_t caller_item; // an object reference
    int save_sp;

    Usecode_frame(Usecode_function *f, int event, uint32_t item, int chain, int depth) {
        reset(f, event, item, chain, depth);
    }
    // Makes this the frame of a new call (frames are kept for reuse).
    void reset(Usecode_function *f, int event, uint32_t item, int chain, int depth);
};

class Usecode_internal : public Usecode_machine {
public:
    static constexpr int c_stack_size = 1024;
    static constexpr int c_max_call_depth = 256;
    static constexpr int c_max_nested_calls = 32;
    static constexpr long c_default_opcode_budget = 50000000;
    static constexpr int c_max_intrinsic = 255;
    static constexpr int c_num_intrinsic_args = 12;

    using Intrinsic = Usecode_value (Usecode_internal::*)(int event, int intrinsic, int num_parms,
                                                          Usecode_value parms[12]);
    struct Intrinsic_entry {
        Intrinsic func;
        const char *name;
    };

    // Reads "<STATIC>/usecode" and, when there is one, "<PATCH>/usecode".
    Usecode_internal();
    // A machine without files, for scripts read by hand.
    struct No_files {};
    explicit Usecode_internal(No_files);
    ~Usecode_internal() override;

    void read_usecode(std::istream &file, bool patch) override;
    void do_speech(int num) override;
    bool in_usecode() const override { return !call_stack.empty(); }
    int call_usecode(int id, Game_object *item, int event) override;
    void intercept_click_on_item(Game_object *obj) override { intercept_item = refs.ref_of(obj); }

    // Pushes a frame for the function; false when there is none.
    bool call_function(int id, int event, Game_object *item, bool top_level, bool orig = false);
    void return_from_procedure();
    void return_from_function(Usecode_value &retval);
    void abort_function();
    int run();

    void push(const Usecode_value &v) {
        if (sp >= c_stack_size) {
            stack_full();
            return;
        }
        // Copying an array costs as much as its values.
        budget_left -= v.count_values() - 1;
        stack[sp++] = v;
    }
    Usecode_value pop() {
        if (sp <= 0)
            return stack_empty();
        return std::move(stack[--sp]);
    }
    int get_stack_depth() const { return sp; }

    Usecode_value call_intrinsic(int event, int intrinsic, int num_parms);
    Game_object *get_item(const Usecode_value &v);
    Usecode_value object_value(Game_object *obj) {
        return Usecode_value(Usecode_ref{refs.ref_of(obj)});
    }
    Actor *as_actor(Game_object *obj);
    // The reading rules of intrinsic arguments: an integer argument is the
    // payload of an integer and 0 for any other kind; a number in any form
    // is the integer view.
    static int32_t int_arg(const Usecode_value &v) { return v.get_int_payload(); }
    static int32_t number_arg(const Usecode_value &v) { return v.get_int_value(); }
    // The scripts' tile distance: the larger wrapped axis difference.
    static int tile_distance(const Tile_position &a, const Tile_position &b) {
        return a.distance(b);
    }
    // The shape data scripts read for a shape (the added body shapes borrow
    // the avatar's); null for a shape without any, which the operation
    // answers as a missing object.
    static const Shape_info *shape_info_of(int shapenum);
    // The intrinsic tables: the second part's, and the first part's for
    // every other game type.
    static const Intrinsic_entry *intrinsic_table(int game_type);

    // The frame's text form: depth, ip, function, item, event, arguments.
    void print_frame(std::ostream &out, const Usecode_frame &f) const;
    void dump_stack(std::ostream &out) const;

    const Usecode_function_table &get_functions() const { return functions; }
    Usecode_frame *get_current_frame() const { return frame; }
    // Opcodes one top-level call may run before it is aborted; a push of a
    // value holding n values counts as n opcodes.
    void set_opcode_budget(long n) { opcode_budget = n; }
    const std::string *get_say_buffer() const { return has_say ? &say_buffer : nullptr; }
    void append_string(const char *s);
    const char *get_user_choice_text() const { return has_choice ? user_choice.c_str() : nullptr; }

    // Repaints, takes a click or key and marks the shown text read.
    void click_to_continue();
    // Lets the player pick one of the answers; answers its index.
    int get_user_choice_num();
    // The speaker's portrait in the slot (-1 the next free one).
    void show_npc_face(const Usecode_value &arg1, const Usecode_value &arg2, int slot = -1);
    void remove_npc_face(const Usecode_value &arg1);
    // The text above the object; answers the object.
    Usecode_value item_say(const Usecode_value &objval, const Usecode_value &strval);
    int get_speech_track() const { return speech_track; }

protected:
    // Text and answers: the conversation's side; tests may stand in for
    // them.
    virtual void say_string();
    virtual void show_pending_text();
    // The chosen answer's text, or null when there are no answers.
    virtual const char *get_user_choice();

    void set_user_choice(const char *s) {
        has_choice = s != nullptr;
        user_choice = s ? s : "";
    }
    void clear_say_buffer() {
        say_buffer.clear();
        has_say = false;
    }

public:
#define USECODE_INTRINSIC(n)                                                                       \
    Usecode_value UI_##n(int event, int intrinsic, int num_parms, Usecode_value parms[12])
    // The operation of every number that has none of its own.
    USECODE_INTRINSIC(unknown);
    // Conversation, menu and text.
    USECODE_INTRINSIC(show_npc_face);
    USECODE_INTRINSIC(show_npc_face0);
    USECODE_INTRINSIC(show_npc_face1);
    USECODE_INTRINSIC(remove_npc_face);
    USECODE_INTRINSIC(remove_npc_face0);
    USECODE_INTRINSIC(remove_npc_face1);
    USECODE_INTRINSIC(set_conversation_slot);
    USECODE_INTRINSIC(init_conversation);
    USECODE_INTRINSIC(end_conversation);
    USECODE_INTRINSIC(add_answer);
    USECODE_INTRINSIC(remove_answer);
    USECODE_INTRINSIC(push_answers);
    USECODE_INTRINSIC(pop_answers);
    USECODE_INTRINSIC(clear_answers);
    USECODE_INTRINSIC(select_from_menu);
    USECODE_INTRINSIC(select_from_menu2);
    USECODE_INTRINSIC(input_numeric_value);
    USECODE_INTRINSIC(start_speech);
    USECODE_INTRINSIC(get_speech_track);
    USECODE_INTRINSIC(item_say);
    USECODE_INTRINSIC(clear_item_say);
    USECODE_INTRINSIC(a_or_an);
    USECODE_INTRINSIC(error_message);
    USECODE_INTRINSIC(printf);
#undef USECODE_INTRINSIC

private:
    void read_files();
    void pop_frame();
    void stack_full();
    Usecode_value stack_empty();
    // Location suffix of interpreter messages.
    std::string location() const;

    Usecode_function_table functions;
    std::vector<Usecode_value> statics;
    // The running frame at the back; a null entry ends each top-level call.
    std::vector<std::unique_ptr<Usecode_frame>> call_stack;
    std::vector<std::unique_ptr<Usecode_frame>> spare_frames;
    Usecode_frame *frame = nullptr;
    bool modified_map = false;
    int32_t timers[20] = {};
    int speech_track = 0;
    uint32_t caller_item = 0;
    uint32_t intercept_item = 0;
    std::string user_choice;
    bool has_choice = false;
    bool found_answer = false;
    std::string say_buffer;
    bool has_say = false;
    int telekenesis_fun = -1;
    Usecode_value stack[c_stack_size];
    int sp = 0;
    Usecode_refs refs;

    int64_t current_op = 0; // the running instruction, for messages
    long opcode_budget = c_default_opcode_budget;
    long budget_left = c_default_opcode_budget;
    int nested_calls = 0;
    // Set when a push found the stack full or a call nested too deep: the
    // running top-level call is aborted.
    bool overflow = false;
    static int call_chain_count;
};
