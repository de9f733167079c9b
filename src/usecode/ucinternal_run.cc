// The run loop: one opcode at a time from the frame in front of the call
// stack.
#include <climits>
#include <cstring>
#include <iomanip>
#include <iostream>

#include "engine/game.h"
#include "usecode/opcodes.h"
#include "usecode/ucinternal.h"

namespace {

// Operands are stored low byte first. Narrowing through uint16_t to int16_t gives the sign, so the
// bytes FE FF read as -2 and a jump can go backwards.
int32_t read_s16(const unsigned char *p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// The same two bytes without a sign: FE FF reads as 65534. Used for indexes, counts and ids, so
// none of them can come out negative.
uint32_t read_u16(const unsigned char *p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}

// Joins two unsigned halves, the low one first. Only the finished 32 bits are turned signed, so
// the shift never works on a signed number.
int32_t read_s32(const unsigned char *p) {
    return static_cast<int32_t>(read_u16(p) | (read_u16(p + 2) << 16));
}

// Keeps the low 32 bits, so script arithmetic wraps around instead of overflowing a signed type:
// 2147483647 + 1 becomes -2147483648.
int32_t wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

} // namespace

// Runs frames until it meets the null entry that ends its own top-level call. The outer loop picks
// the frame at the back of the call stack, the inner one executes that frame's opcodes until
// something may have changed the stack. The answer is 0 when abort_call ended the run, otherwise
// 1.
int Usecode_internal::run() {
    bool aborted = false;
    // Carries one fact from a loop's opening opcode to the iteration opcode right behind it: this
    // is the first pass. It belongs to the run and not to the frame, so the two opcodes have to be
    // neighbours.
    bool initializing_loop = false;
    // Each run has its own budget; a nested top-level call's run keeps the
    // outer one's for its return.
    const long outer_budget = budget_left;
    budget_left = opcode_budget;
    const bool second_part = Game::get_game_type() == SECOND_GAME_PART;
    // abort_function deals with the call stack; the flag only makes run answer 0 at the end.
    auto abort_call = [&] {
        abort_function();
        aborted = true;
    };
    // The member frame is set here again on each turn, because calls, returns and nested runs
    // leave it out of date.
    while (!call_stack.empty() && (frame = call_stack.back().get()) != nullptr) {
        caller_item = frame->caller_item;
        // Read once per turn of the outer loop, together with the body pointer. An opcode that
        // changes the running frame must therefore set frame_changed, or the next opcode would use
        // the old frame's limits and code.
        const int num_locals = frame->num_args + frame->num_vars;
        const unsigned char *body = frame->function->get_body();
        bool frame_changed = false;
        while (!frame_changed) {
            Usecode_frame *f = frame;
            // Jumps store their target unchecked, and this test catches a bad one before the next
            // fetch. The offset is a signed 64-bit number, so a jump to before the body stays
            // negative and fails the first comparison. Running on to the end itself counts as
            // outside too.
            if (f->ip < static_cast<int64_t>(f->code) || f->ip >= static_cast<int64_t>(f->end)) {
                std::cerr << "Usecode: jumped outside of code segment of function " << std::hex
                          << std::setfill('0') << std::setw(4) << f->function->get_id() << std::dec
                          << std::setfill(' ') << " ! Aborting." << std::endl;
                abort_function();
                break;
            }
            const int64_t op_at = f->ip;
            current_op = op_at;
            const int opcode = body[op_at];
            // Checks the whole instruction before an operand is read. One that finishes exactly at
            // the segment's end passes; one that needs a byte more does not. The handlers below
            // rely on this and read from p without tests of their own.
            if (op_at + get_opcode_length(opcode) > static_cast<int64_t>(f->end)) {
                std::cerr << "Operands lie outside of code segment. " << location();
                abort_function();
                break;
            }
            // A budget of 3 lets three opcodes run (2, 1, 0) and stops at the fourth. Pushes and
            // loop steps that copy arrays take more from the same counter, so a script can run out
            // sooner.
            if (--budget_left < 0) {
                std::cerr << "Usecode: too many opcodes in one call; aborting" << location();
                abort_call();
                break;
            }
            const unsigned char *p = body + op_at + 1;
            // The offset moves on before the opcode runs, so a called function returns behind the
            // call and jumps count from the next instruction. UC_SLOOP32 skips no operand bytes:
            // the byte after it has to be executed as the iteration opcode.
            f->ip =
                op_at + 1 + (opcode == UC_SLOOP32 ? 0 : usecode_opcode_info(opcode).operand_bytes);
            const int64_t next = f->ip;
            auto jump = [&](int64_t offset) { f->ip = next + offset; };
            // Arguments and variables share one numbering, so with 2 arguments and 3 variables the
            // valid indexes are 0 to 4. The cast cannot turn negative, as callers pass 16-bit
            // operands.
            auto local_ok = [&](uint32_t i) {
                if (static_cast<int>(i) < num_locals)
                    return true;
                std::cerr << "Local variable #" << i << " out of range!" << location();
                return false;
            };
            // Turns an offset in the function's data segment into a text value. On a bad offset it
            // reports and leaves out untouched, so callers use the value only after a true answer.
            auto data_text = [&](int64_t offset, Usecode_value &out) {
                if (offset < 0 || offset >= static_cast<int64_t>(f->data_end - f->data)) {
                    std::cerr << "Data pointer out of range!" << location();
                    return false;
                }
                // Stop at the segment's end when its last text has no NUL.
                const char *s = reinterpret_cast<const char *>(body + f->data + offset);
                const size_t room = f->data_end - f->data - static_cast<size_t>(offset);
                out = Usecode_value(std::string(s, strnlen(s, room)));
                return true;
            };
            auto pop_int = [&] { return pop().get_int_value(); };
            switch (opcode) {
                case UC_JNE:
                case UC_JNE32: {
                    const int64_t off = opcode == UC_JNE ? read_s16(p) : read_s32(p);
                    // The condition is popped whether or not the jump is taken. It is a false
                    // value that jumps; a true one falls through to the next instruction.
                    if (pop().is_false())
                        jump(off);
                    break;
                }
                case UC_JMP:
                    jump(read_s16(p));
                    break;
                case UC_JMP32:
                    jump(read_s32(p));
                    break;
                case UC_CALL: {
                    // The operand is an index into the function's own extern table, which holds
                    // the real function id. An index past the table is reported and the script
                    // goes on with the next instruction.
                    const uint32_t i = read_u16(p);
                    if (static_cast<int>(i) >= f->num_externs) {
                        std::cerr << "Extern offset out of range!" << location();
                        break;
                    }
                    const int id = f->function->get_extern(i);
                    // The callee gets the caller's event number and no object.
                    call_function(id, f->eventid, nullptr, false);
                    frame_changed = true;
                    break;
                }
                case UC_CALLE:
                case UC_CALLO: {
                    const int id = static_cast<int>(read_u16(p));
                    Usecode_value v = pop();
                    Game_object *item = get_item(v);
                    // The value goes back before the call, so call_function finds the stack as it
                    // was before this opcode.
                    push(v);
                    call_function(id, f->eventid, item, false, opcode == UC_CALLO);
                    frame_changed = true;
                    break;
                }
                case UC_RET:
                case UC_RET2:
                    // Pending text is shown while the frame is still the running one. Once the
                    // return is done, f must not be used, because frames are kept for reuse.
                    show_pending_text();
                    return_from_procedure();
                    frame_changed = true;
                    break;
                case UC_RTS: {
                    show_pending_text();
                    // This return always hands 0 to the caller, while UC_SETR below hands over the
                    // value on top of the stack.
                    Usecode_value zero(0);
                    return_from_function(zero);
                    frame_changed = true;
                    break;
                }
                case UC_SETR: {
                    Usecode_value v = pop();
                    return_from_function(v);
                    frame_changed = true;
                    break;
                }
                case UC_ABRT:
                    show_pending_text();
                    abort_call();
                    frame_changed = true;
                    break;
                case UC_CALLIS:
                case UC_CALLI: {
                    // The operands are a 16-bit intrinsic number and then one byte with the
                    // argument count. UC_CALLIS keeps the result on the stack, UC_CALLI drops it.
                    Usecode_value r =
                        call_intrinsic(f->eventid, static_cast<int>(read_u16(p)), p[2]);
                    if (opcode == UC_CALLIS)
                        push(r);
                    // An intrinsic may start a nested run, and a run leaves the member frame null
                    // when it ends. Going back to the outer loop fetches this frame again.
                    frame_changed = true;
                    break;
                }
                case UC_LINE:
                    f->line_number = static_cast<int>(read_u16(p));
                    break;
                case UC_FUNC:
                case UC_FUNC32:
                    break;
                case UC_PUSHTRUE:
                    push(Usecode_value(1));
                    break;
                case UC_PUSHFALSE:
                    push(Usecode_value(0));
                    break;
                case UC_PUSHI:
                    push(Usecode_value(read_s16(p)));
                    break;
                case UC_PUSHI32:
                    push(Usecode_value(read_s32(p)));
                    break;
                case UC_PUSHW:
                    // The operand is a single byte without sign, so the pushed number is 0 to 255.
                    push(Usecode_value(static_cast<int32_t>(p[0])));
                    break;
                case UC_PUSHS:
                case UC_PUSHS32: {
                    Usecode_value s;
                    if (data_text(opcode == UC_PUSHS ? read_u16(p) : read_s32(p), s))
                        push(s);
                    break;
                }
                case UC_PUSH: {
                    const uint32_t i = read_u16(p);
                    // A bad index still pushes a value, so the stack depth stays what the
                    // following opcodes expect.
                    push(local_ok(i) ? f->locals[i] : Usecode_value(0));
                    break;
                }
                case UC_POP: {
                    const uint32_t i = read_u16(p);
                    // The value is popped before the index is checked, so a bad index loses the
                    // value but keeps the stack in step.
                    Usecode_value v = pop();
                    if (local_ok(i))
                        f->locals[i] = std::move(v);
                    break;
                }
                case UC_PUSHITEMREF:
                    push(Usecode_value(Usecode_ref{f->caller_item}));
                    break;
                case UC_PUSHEVENTID:
                    push(Usecode_value(f->eventid));
                    break;
                case UC_POPEVENTID:
                    f->eventid = pop_int();
                    break;
                case UC_PUSHF:
                case UC_POPF: {
                    const uint32_t n = read_u16(p);
                    // The store takes its value off the stack before the range check, so the depth
                    // is right even for a flag that does not exist.
                    const int32_t v = opcode == UC_POPF ? pop_int() : 0;
                    if (n >= static_cast<uint32_t>(c_num_global_flags)) {
                        std::cerr << "Global flag #" << n << " out of range!" << location();
                        if (opcode == UC_PUSHF)
                            push(Usecode_value(0));
                        break;
                    }
                    if (opcode == UC_PUSHF) {
                        push(Usecode_value(static_cast<int32_t>(gflags[n])));
                    } else {
                        // A flag holds one byte: 1 stays 1, 256 is stored as 0.
                        gflags[n] = static_cast<uint8_t>(v & 0xff);
                        // In the second part every valid flag store also sets flag 0x272 to 0,
                        // even a store to that flag itself.
                        if (second_part)
                            gflags[0x272] = 0;
                    }
                    break;
                }
                case UC_PUSHSTATIC: {
                    const uint32_t i = read_u16(p);
                    std::vector<Usecode_value> &st = f->function->get_statics();
                    // A static that was never written reads as 0; reading does not make the list
                    // grow.
                    push(i < st.size() ? st[i] : Usecode_value(0));
                    break;
                }
                case UC_POPSTATIC: {
                    const uint32_t i = read_u16(p);
                    Usecode_value v = pop();
                    std::vector<Usecode_value> &st = f->function->get_statics();
                    // Fills the gap with zeros up to the index, and the value is then appended.
                    // Storing at 5 in a list of 2 resizes it to 5 and the push makes it the sixth
                    // entry.
                    if (i >= st.size())
                        st.resize(i, Usecode_value(0));
                    if (i < st.size())
                        st[i] = std::move(v);
                    else
                        st.push_back(std::move(v));
                    break;
                }
                case UC_ADD: {
                    // The right operand was pushed last and comes off first. The declarators run
                    // in order, so b and a must not be swapped here or in the other two-operand
                    // opcodes.
                    Usecode_value b = pop(), a = pop();
                    // Only two defined integers are added as numbers, in 64 bits and then wrapped.
                    // Every other pair is left to the value type's own addition.
                    if (a.is_int() && b.is_int() && !a.is_undefined() && !b.is_undefined())
                        push(Usecode_value(
                            wrap(int64_t(a.get_int_payload()) + b.get_int_payload())));
                    else
                        push(a + b);
                    break;
                }
                case UC_SUB:
                case UC_MUL:
                case UC_DIV:
                case UC_MOD:
                case UC_CMPGT:
                case UC_CMPLT:
                case UC_CMPGE:
                case UC_CMPLE: {
                    // Both operands are widened to 64 bits, so no product or difference can
                    // overflow before wrap cuts it: 65536 * 65536 gives 0.
                    const int64_t b = pop_int(), a = pop_int();
                    int64_t r = 0;
                    switch (opcode) {
                        case UC_SUB:
                            r = wrap(a - b);
                            break;
                        case UC_MUL:
                            r = wrap(a * b);
                            break;
                        case UC_DIV:
                            // By 0 the answer is 0; INT_MIN / -1 stays INT_MIN.
                            r = b == 0 ? 0 : wrap(a / b);
                            break;
                        case UC_MOD:
                            // The remainder takes the sign of the left operand: -7 by 3 is -1. In
                            // 64 bits the lowest integer by -1 is plainly 0.
                            r = b == 0 ? 0 : a % b;
                            break;
                        case UC_CMPGT:
                            r = a > b;
                            break;
                        case UC_CMPLT:
                            r = a < b;
                            break;
                        case UC_CMPGE:
                            r = a >= b;
                            break;
                        default:
                            r = a <= b;
                            break;
                    }
                    push(Usecode_value(static_cast<int32_t>(r)));
                    break;
                }
                case UC_AND:
                case UC_OR: {
                    // Both values are popped in any case; there is no short cut that could leave
                    // one on the stack. Note that a and b say "is false", hence the negations
                    // below.
                    const bool b = pop().is_false(), a = pop().is_false();
                    const bool r = opcode == UC_AND ? (!a && !b) : (!a || !b);
                    push(Usecode_value(r ? 1 : 0));
                    break;
                }
                case UC_NOT:
                    push(Usecode_value(pop().is_false() ? 1 : 0));
                    break;
                case UC_CMPEQ:
                case UC_CMPNE: {
                    Usecode_value b = pop(), a = pop();
                    const bool eq = a == b;
                    // Equal flags on both sides give 1: for UC_CMPNE the left side is false, so
                    // unequal values answer 1.
                    push(Usecode_value((opcode == UC_CMPEQ) == eq ? 1 : 0));
                    break;
                }
                case UC_IN: {
                    Usecode_value r = pop(), v = pop();
                    // The top value is the one searched. When the value sought is itself an array,
                    // only its first element is looked for.
                    const Usecode_value &what = v.is_array() ? v.get_elem(0) : v;
                    push(Usecode_value(r.find_elem(what) >= 0 ? 1 : 0));
                    break;
                }
                case UC_ARRC: {
                    const int n = static_cast<int>(read_u16(p));
                    // The value popped first becomes element 0, so the array runs from the top of
                    // the stack downwards. Each add_values call answers how many places it filled,
                    // and at is the next free one.
                    Usecode_value arr(n, nullptr);
                    int at = 0;
                    for (int i = 0; i < n; ++i)
                        at += arr.add_values(at, pop());
                    // Values may fill fewer places than there were pops: with n = 3 and answers of
                    // 1, 0 and 1, at ends at 2 and the array is cut to 2 elements.
                    if (at < n)
                        arr.resize(at);
                    push(arr);
                    break;
                }
                case UC_ARRA: {
                    Usecode_value v = pop(), a = pop();
                    a.concat(v);
                    push(a);
                    break;
                }
                case UC_AIDX: {
                    const uint32_t i = read_u16(p);
                    // Scripts count elements from 1, so index 1 becomes 0. The subtraction is done
                    // in 64 bits, as the lowest integer minus 1 would overflow in 32. The pop
                    // comes before the checks, and each failure pushes 0 in its place.
                    const int64_t e = static_cast<int64_t>(pop_int()) - 1;
                    if (!local_ok(i)) {
                        push(Usecode_value(0));
                        break;
                    }
                    if (e < 0) {
                        std::cerr << "AIDX: Negative array index: " << e << std::endl;
                        push(Usecode_value(0));
                        break;
                    }
                    const Usecode_value &local = f->locals[i];
                    // A local that is no array behaves like an array of one: index 1 gives the
                    // value itself, larger ones give 0, as does an index past a real array's end.
                    if (local.is_array())
                        push(e < local.get_array_size() ? local.get_elem(static_cast<int>(e))
                                                        : Usecode_value(0));
                    else
                        push(e == 0 ? local : Usecode_value(0));
                    break;
                }
                case UC_SETARRAYELEM: {
                    const uint32_t i = read_u16(p);
                    if (!local_ok(i))
                        break;
                    // The index is on top of the stack, the value below it. After the step from
                    // 1-based to 0-based only 16 signed bits are kept: 1 gives 0, 32768 gives
                    // 32767, but 32769 gives -32768 and the store is dropped. This also limits how
                    // far a script can make an array grow.
                    const int e = static_cast<int16_t>(
                        static_cast<uint16_t>(static_cast<int64_t>(pop_int()) - 1));
                    Usecode_value v = pop();
                    if (e < 0)
                        break;
                    Usecode_value &local = f->locals[i];
                    // Grows just enough for the element: storing at e = 4 in an array of 2 makes
                    // it 5 long. The size must be right before put_elem is called.
                    if (!local.is_array() || e >= local.get_array_size())
                        local.resize(e + 1);
                    if (!local.put_elem(e, v))
                        std::cerr << "Usecode: arrays nest too deep" << location();
                    break;
                }
                case UC_INITLOOP:
                case UC_SLOOP32: {
                    // Looks at the next opcode without running it. The first-pass flag is set only
                    // when the matching iteration opcode follows, so it cannot be left over for
                    // some later loop.
                    const int want = opcode == UC_INITLOOP ? UC_LOOP : UC_SLOOP_ITER32;
                    if (next < static_cast<int64_t>(f->end) && body[next] == want)
                        initializing_loop = true;
                    else
                        std::cerr << "2nd byte in loop isn't a 0x02 (or 0x82)!" << std::endl;
                    break;
                }
                case UC_LOOP:
                case UC_SLOOP_ITER32: {
                    // Four local indexes: the counter, the remembered size, the variable that
                    // receives the element, and the array. The exit offset follows them. The
                    // loop's state lives in the script's own locals, so it survives calls made
                    // from the loop body.
                    const uint32_t c = read_u16(p), n = read_u16(p + 2), var = read_u16(p + 4),
                                   arr = read_u16(p + 6);
                    const int64_t exit_off = opcode == UC_LOOP ? read_s16(p + 8) : read_s32(p + 8);
                    if (!local_ok(c) || !local_ok(n) || !local_ok(var) || !local_ok(arr))
                        break;
                    std::vector<Usecode_value> &l = f->locals;
                    auto size_of = [&] { return l[arr].is_array() ? l[arr].get_array_size() : 1; };
                    int64_t counter;
                    if (initializing_loop) {
                        initializing_loop = false;
                        l[n] = Usecode_value(size_of());
                        l[c] = Usecode_value(0);
                        counter = 0;
                    } else {
                        counter = l[c].get_int_payload();
                        if (second_part) {
                            const int new_size = size_of();
                            const int64_t old_size = l[n].get_int_payload();
                            // The script may add or remove an element while it loops. If the size
                            // changed by one and the element last visited has moved, the counter
                            // moves with it. After A in [A, B, C] the counter is 1; removing A
                            // leaves B in front, so it drops to 0 and B is next. With X inserted
                            // before A it becomes 2, again B.
                            if (new_size != old_size) {
                                const Usecode_value &prev =
                                    counter - 1 >= 0 && counter - 1 <= INT_MAX
                                        ? l[arr].get_elem(static_cast<int>(counter - 1))
                                        : l[arr].get_elem(-1);
                                if ((new_size - old_size == 1 || old_size - new_size == 1) &&
                                    !(prev == l[var]))
                                    counter += new_size > old_size ? 1 : -1;
                                l[n] = Usecode_value(new_size);
                            }
                        }
                    }
                    // The test uses the remembered size, not the present one. A value that is no
                    // array had size 1 and so gives one pass; an empty array gives none and leaves
                    // by the exit offset.
                    if (l[n].get_int_payload() > counter) {
                        if (!l[arr].is_array())
                            l[var] = l[arr];
                        else
                            l[var] = counter >= 0 && counter <= INT_MAX
                                         ? l[arr].get_elem(static_cast<int>(counter))
                                         : Usecode_value(0);
                        // The counter is stored one ahead, so inside the loop body it holds the
                        // current element's number counted from 1.
                        l[c] = Usecode_value(wrap(counter + 1));
                        // The copy costs as much as a push of it.
                        budget_left -= l[var].count_values() - 1;
                    } else {
                        jump(exit_off);
                    }
                    break;
                }
                case UC_STARTCONV:
                case UC_STARTCONV32: {
                    const int64_t off = opcode == UC_STARTCONV ? read_s16(p) : read_s32(p);
                    // Each round starts with no case matched; the comparison opcodes below depend
                    // on it. Without any answers the script jumps past the conversation.
                    found_answer = false;
                    if (!get_user_choice())
                        jump(off);
                    break;
                }
                case UC_CMPS:
                case UC_CMPS32: {
                    const int cnt = static_cast<int>(read_u16(p));
                    const int64_t off = opcode == UC_CMPS ? read_s16(p + 2) : read_s32(p + 2);
                    bool found = false;
                    int i = 0;
                    // Once a case has matched, later ones compare nothing and jump on, so one
                    // answer runs at most one matching case.
                    if (!found_answer) {
                        while (i < cnt) {
                            Usecode_value v = pop();
                            ++i;
                            if (v.has_text() && has_choice && user_choice == v.get_str_value()) {
                                found = true;
                                found_answer = true;
                                break;
                            }
                        }
                    }
                    // All cnt values have to leave the stack, also after a match or when nothing
                    // was compared. With 3 texts and a match on the first, two more pops follow
                    // here.
                    for (; i < cnt; ++i)
                        pop();
                    if (!found)
                        jump(off);
                    break;
                }
                case UC_CONVERSE_DEFAULT:
                case UC_CONVERSE_DEFAULT32: {
                    const int64_t off =
                        opcode == UC_CONVERSE_DEFAULT ? read_s16(p + 2) : read_s32(p + 2);
                    // The default case runs only when no case before it matched, and it then marks
                    // the answer as found so that cases behind it are skipped.
                    if (found_answer)
                        jump(off);
                    else
                        found_answer = true;
                    break;
                }
                case UC_ENDCONV:
                    // Marks the answer as found, so the comparisons that still follow jump past
                    // their cases.
                    found_answer = true;
                    break;
                case UC_ADDSI:
                case UC_ADDSI32: {
                    Usecode_value s;
                    if (data_text(opcode == UC_ADDSI ? read_u16(p) : read_s32(p), s))
                        append_string(s.get_str_value());
                    break;
                }
                case UC_ADDSV: {
                    const uint32_t i = read_u16(p);
                    if (!local_ok(i))
                        break;
                    const Usecode_value &v = f->locals[i];
                    // Text is added as it is and a negative integer adds nothing. Anything else
                    // adds the digits of its integer payload, so 0 shows as "0".
                    if (v.has_text())
                        append_string(v.get_str_value());
                    else if (!(v.is_int() && v.get_int_payload() < 0))
                        append_string(std::to_string(v.get_int_payload()).c_str());
                    break;
                }
                case UC_SAY:
                    say_string();
                    break;
                default:
                    std::cerr << "Opcode " << opcode << " not known. " << location();
                    // No operands are skipped for an unknown opcode; execution goes on at the very
                    // next byte.
                    f->ip = op_at + 1;
                    break;
            }
            // push and the call code only set this flag, so it is tested after each opcode. It is
            // cleared before the abort, or it would end the next call as well.
            if (overflow) {
                // A full stack or too deep a call ends the top-level call.
                overflow = false;
                abort_call();
                frame_changed = true;
            }
        }
    }
    frame = nullptr;
    // Removes the null entry that ended this top-level call. What is then at the back, if
    // anything, is the outer call's frame, and its run can carry on with its own budget.
    if (!call_stack.empty())
        call_stack.pop_back();
    budget_left = outer_budget;
    return aborted ? 0 : 1;
}
