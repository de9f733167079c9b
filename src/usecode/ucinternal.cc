/*
 * Loads the script functions and keeps the books for calling them. The game enters through
 * call_usecode, which has call_function build a frame, hands control to run and afterwards
 * restores the outer call's state. Calls between script functions share one value stack:
 * call_function moves the arguments from it into the new frame, and pop_frame cuts it back when
 * the function ends. The other methods resolve script values to game objects and report errors
 * with the place where they arose.
 */
#include "usecode/ucinternal.h"

#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "actors/actors.h"
#include "audio/audio.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "files/utils.h"
#include "objects/barge.h"
#include "objects/gameobj.h"
#include "shapes/shapeman.h"

// Shared by all machines; each top-level call takes the next number and the calls below it inherit
// that number.
int Usecode_internal::call_chain_count = 0;

// Frames are recycled, so every field is set again here. Clearing locals before the resize gives
// each slot a fresh value instead of one left by an earlier call. Arguments come first: with 2
// arguments and 3 locals, slots 0 and 1 are the arguments.
void Usecode_frame::reset(Usecode_function *f, int event, uint32_t item, int chain, int depth) {
    function = f;
    line_number = -1;
    call_chain = chain;
    call_depth = depth;
    eventid = event;
    caller_item = item;
    save_sp = 0;
    const Usecode_function::Layout &l = f->get_layout();
    data = l.data;
    data_end = l.data + l.data_size;
    externs = l.externs;
    code = l.code;
    end = f->get_length();
    ip = code;
    num_externs = static_cast<int>(l.num_externs);
    num_args = static_cast<int>(l.num_args);
    num_vars = static_cast<int>(l.num_locals);
    locals.clear();
    locals.resize(static_cast<size_t>(num_args + num_vars));
}

std::unique_ptr<Usecode_machine> Usecode_machine::create() {
    return std::make_unique<Usecode_internal>();
}

Usecode_internal::Usecode_internal() {
    read_files();
}

// Starts with no functions; read_usecode can supply them from a stream.
Usecode_internal::Usecode_internal(No_files) {}

Usecode_internal::~Usecode_internal() = default;

void Usecode_internal::read_files() {
    std::ifstream file;
    open_game_istream(file, "<STATIC>/usecode");
    functions.read(file, false, "<STATIC>/usecode");
    file.close();
    // The patch file is optional and has to come second, so that its functions meet the ones they
    // replace.
    if (is_path_key_defined("<PATCH>") && game_path_exists("<PATCH>/usecode")) {
        std::ifstream patch;
        open_game_istream(patch, "<PATCH>/usecode");
        functions.read(patch, true, "<PATCH>/usecode");
    }
}

void Usecode_internal::read_usecode(std::istream &file, bool patch) {
    functions.read(file, patch, patch ? "<PATCH>/usecode" : "<STATIC>/usecode");
}

// speech_track is set before either path, so it is already in place when the fallback function
// 0x614 runs on the main actor.
void Usecode_internal::do_speech(int num) {
    speech_track = num;
    Audio *audio = Audio::get_ptr();
    if (audio && audio->play_speech(num))
        return;
    Game_object *avatar = gwin ? gwin->get_main_actor() : nullptr;
    call_usecode(0x614, avatar, double_click);
}

// Returns 0 for a call that is turned away, -1 when the function cannot be started, and otherwise
// the result of run.
int Usecode_internal::call_usecode(int id, Game_object *item, int event) {
    if (Game::get_game_type() == FIRST_GAME_PART && !call_stack.empty() && event == npc_proximity)
        return 0;
    if (nested_calls >= c_max_nested_calls) {
        std::cerr << "Usecode: script calls nest too deep; function 0x" << std::hex
                  << std::setfill('0') << std::setw(4) << id << std::dec << std::setfill(' ')
                  << " not run" << std::endl;
        return 0;
    }
    conv->clear_answers();
    ++nested_calls;
    // A call made while an outer one waits (for a click, say) comes back
    // to that outer frame.
    Usecode_frame *const outer = frame;
    const uint32_t outer_item = caller_item;
    int ret = -1;
    if (call_function(id, event, item, true))
        ret = run();
    frame = outer;
    caller_item = outer_item;
    overflow = false;
    --nested_calls;
    // TODO(usecode): the book the display intrinsics opened closes here.
    if (conv->get_num_faces_on_screen() > 0) {
        conv->end_conversation();
        if (gwin)
            gwin->set_all_dirty();
    }
    if (modified_map) {
        if (Barge_object *barge = gwin ? gwin->get_moving_barge() : nullptr)
            barge->regather();
        modified_map = false;
    }
    return ret;
}

// Builds and pushes a frame but runs nothing. With orig set, it takes the function that a patch
// replaced, and fails if there is none.
bool Usecode_internal::call_function(int id, int event, Game_object *item, bool top_level,
                                     bool orig) {
    Usecode_function *fun = functions.find(id);
    if (fun && orig)
        fun = fun->get_replaced();
    if (!fun)
        return false;
    int depth = 0, chain, available = 0;
    uint32_t itemref = refs.ref_of(item);
    if (top_level) {
        chain = call_chain_count++;
    } else {
        const Usecode_frame *caller = call_stack.empty() ? nullptr : call_stack.back().get();
        if (!caller)
            return false;
        if (caller->call_depth + 1 >= c_max_call_depth) {
            std::cerr << "Usecode: calls nest too deep" << location();
            overflow = true;
            return false;
        }
        depth = caller->call_depth + 1;
        chain = caller->call_chain;
        // Only values pushed since the caller's own frame began count as arguments. A top-level
        // call leaves this at 0, so all its arguments become zero.
        available = sp - caller->save_sp;
        if (!itemref)
            itemref = caller->caller_item;
    }
    std::unique_ptr<Usecode_frame> f;
    if (spare_frames.empty()) {
        f = std::make_unique<Usecode_frame>(fun, event, itemref, chain, depth);
    } else {
        f = std::move(spare_frames.back());
        spare_frames.pop_back();
        f->reset(fun, event, itemref, chain, depth);
    }
    const int start_sp = sp;
    // Missing arguments are the last ones. If a function takes 3 and the caller pushed only 7, two
    // zeros go on top, and the pops below fill slots 2 and 1 with 0 and slot 0 with 7.
    while (available < f->num_args) {
        push(Usecode_value(0));
        if (overflow) {
            sp = start_sp;
            spare_frames.push_back(std::move(f));
            return false;
        }
        ++available;
    }
    for (int i = f->num_args - 1; i >= 0; --i)
        f->locals[static_cast<size_t>(i)] = pop();
    // Taken after the arguments are popped, so cutting the stack back to it on return removes them
    // as well.
    f->save_sp = sp;
    call_stack.push_back(std::move(f));
    return true;
}

void Usecode_internal::pop_frame() {
    std::unique_ptr<Usecode_frame> f = std::move(call_stack.back());
    call_stack.pop_back();
    sp = f->save_sp;
    // The null left in place of a finished top-level frame stops abort_function from unwinding the
    // frames of an outer call.
    if (f->call_depth == 0)
        call_stack.push_back(nullptr);
    // The frame may be recycled or freed below, so the pointer must not keep naming it.
    if (frame == f.get())
        frame = nullptr;
    // A few frames are kept, their locals emptied, for the next calls.
    if (spare_frames.size() < 16) {
        f->locals.clear();
        spare_frames.push_back(std::move(f));
    }
}

void Usecode_internal::return_from_procedure() {
    pop_frame();
}

// The frame goes first, so that the result lands on the caller's part of the stack. retval must
// not refer to one of the ending frame's locals, which are gone by the time of the push.
void Usecode_internal::return_from_function(Usecode_value &retval) {
    pop_frame();
    push(retval);
}

void Usecode_internal::abort_function() {
    while (!call_stack.empty() && call_stack.back())
        pop_frame();
}

// The message appears once; the flag stays set until call_usecode clears it.
void Usecode_internal::stack_full() {
    if (!overflow)
        std::cerr << "Stack overflow." << std::endl;
    overflow = true;
}

// The script gets a zero and no flag is set.
Usecode_value Usecode_internal::stack_empty() {
    std::cerr << "Stack underflow" << std::endl;
    return Usecode_value(0);
}

void Usecode_internal::append_string(const char *s) {
    if (!s)
        return;
    say_buffer += s;
    // Set even for an empty string, which keeps an empty message distinct from none.
    has_say = true;
}

const Shape_info *Usecode_internal::shape_info_of(int shapenum) {
    if (!sman || shapenum < 0)
        return nullptr;
    // A failed lookup counts as having no info, so the exception does not reach the caller.
    try {
        return &sman->get_info(shapenum);
    } catch (const std::exception &) {
        return nullptr;
    }
}

Actor *Usecode_internal::as_actor(Game_object *obj) {
    return obj ? obj->as_actor() : nullptr;
}

// An array stands for its first element. Of the plain numbers, -356 is the main actor, -5 and 5
// both mean NPC 5, and 0 or anything outside -356 to 1023 gives null.
Game_object *Usecode_internal::get_item(const Usecode_value &itemref) {
    const bool is_array = itemref.is_array();
    const Usecode_value &v = is_array ? itemref.get_elem(0) : itemref;
    if (is_array && itemref.get_array_size() == 0)
        return nullptr;
    if (v.is_ptr())
        return refs.object_of(v.get_ref());
    if (!v.is_int())
        return nullptr;
    const int32_t n = v.get_int_payload();
    if (n == 0 || n >= 1024 || n < -356)
        return nullptr;
    if (n == -356)
        return gwin ? gwin->get_main_actor() : nullptr;
    // Without a game window the count is 0, which also keeps the get_npc calls below from being
    // reached.
    const int num_npcs = gwin ? gwin->get_num_npcs() : 0;
    if (n < 0)
        return -n < num_npcs ? gwin->get_npc(-n) : nullptr;
    if (n < num_npcs)
        return gwin->get_npc(n);
    // A number past the NPCs can still name the calling item by its shape, but not when it came in
    // an array.
    Game_object *caller = refs.object_of(caller_item);
    if (!is_array && caller && caller->get_shapenum() == n)
        return caller;
    return nullptr;
}

std::string Usecode_internal::location() const {
    std::ostringstream out;
    out << " (at function = " << std::hex << std::setfill('0') << std::setw(4);
    if (frame) {
        // The offset counts from the first code byte: a current_op of 30 with code at 24 prints as
        // 6.
        out << frame->function->get_id() << ", ip = " << std::setw(0)
            << (current_op - static_cast<int64_t>(frame->code));
    } else {
        out << 0 << ", ip = " << std::setw(0) << 0;
    }
    out << ")\n";
    return out.str();
}

void Usecode_internal::print_frame(std::ostream &out, const Usecode_frame &f) const {
    const std::ios_base::fmtflags flags = out.flags();
    const char fill = out.fill();
    out << "#" << std::dec << f.call_depth << ": 0x" << std::hex << std::setfill('0')
        << std::setw(4) << (f.ip - static_cast<int64_t>(f.code)) << " in 0x" << std::setw(4)
        << f.function->get_id() << "(obj=" << std::setw(8) << f.caller_item
        << ",ev=" << std::setw(0) << f.eventid;
    // Put back before the arguments, so that they print in the stream's own format and not in
    // zero-filled hex.
    out.flags(flags);
    out.fill(fill);
    for (int i = 0; i < f.num_args; ++i) {
        out << ", ";
        f.locals[static_cast<size_t>(i)].print(out, true);
    }
    out << ")";
}

// Newest frame first, down to the start of the innermost top-level call; frames of outer calls are
// left out.
void Usecode_internal::dump_stack(std::ostream &out) const {
    for (auto it = call_stack.rbegin(); it != call_stack.rend(); ++it) {
        const auto &f = *it;
        if (!f)
            break;
        print_frame(out, *f);
        out << "\n";
        if (f->call_depth == 0)
            break;
    }
}
