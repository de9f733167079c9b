/*
 * Runs small scripts on the real usecode machine and checks the values, messages and state they
 * leave. Test_machine assembles text into the function table and overrides the conversation hooks,
 * so said texts and user choices pass through plain containers instead of a screen. A test calls a
 * function by number, takes the value left on the stack, and often compares it as a string built
 * by shape. Errors are read from captured stderr. Tests that depend on the game set the global
 * Quarn_Game through a scope object. Later tests cover object references, item lookup, speech and
 * stack dumps.
 */
#include "usecode/ucinternal.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "engine/game.h"
#include "objects/gameobj.h"
#include "objects/iregobj.h"
#include "support/usecode/ucasm.h"
#include "usecode/ucrefs.h"

namespace {

// The machine with scripts read from text, and the conversation's side
// recorded: said texts, waits for pending text, and answers given in turn.
class Test_machine : public Usecode_internal {
public:
    // The base text must be read before the patch, because a base record read later would drop the
    // patched version.
    explicit Test_machine(const std::string &text, const std::string &patch = "")
        : Usecode_internal(No_files{}) {
        read(text, false);
        if (!patch.empty())
            read(patch, true);
    }
    void read(const std::string &text, bool patch) {
        const std::vector<unsigned char> b = usecode_assemble(text);
        std::istringstream in(std::string(b.begin(), b.end()));
        read_usecode(in, patch);
    }
    // Runs the function and answers what it left on the stack.
    Usecode_value result(int id, int *ret = nullptr) {
        // Calls with no item and event 1. A function that returns nothing leaves the stack empty,
        // and the default value then shows as "?0", which sets it apart from a returned 0.
        const int r = call_usecode(id, nullptr, 1);
        if (ret)
            *ret = r;
        return get_stack_depth() ? pop() : Usecode_value();
    }

    std::vector<std::string> said;
    std::deque<std::string> choices;
    int pending = 0;

protected:
    void say_string() override {
        // The buffer pointer may be null when nothing was added, in which case no entry is
        // recorded.
        if (const std::string *s = get_say_buffer())
            said.push_back(*s);
        clear_say_buffer();
    }
    void show_pending_text() override { ++pending; }
    const char *get_user_choice() override {
        // An empty queue answers null, which ends a script's conversation loop. Otherwise the text
        // is handed to the machine before pop_front destroys the string, and the answer is the
        // machine's own pointer, not one into the queue.
        if (choices.empty()) {
            set_user_choice(nullptr);
            return nullptr;
        }
        set_user_choice(choices.front().c_str());
        choices.pop_front();
        return get_user_choice_text();
    }
};

// The value's exact shape: kinds, payloads and undefined flags.
std::string shape(const Usecode_value &v) {
    // The question mark goes before the value it belongs to, also inside arrays: "[9,?0,7]" has an
    // undefined 0 in the middle. This keeps apart values that the machine itself would treat as
    // equal.
    std::string s = v.is_undefined() ? "?" : "";
    switch (v.get_type()) {
        case Usecode_value::int_type:
            return s + std::to_string(v.get_int_payload());
        case Usecode_value::string_type:
            // A string value may carry no text, and building a std::string from a null pointer is
            // undefined.
            return s + "'" + (v.has_text() ? v.get_str_value() : "") + "'";
        case Usecode_value::pointer_type:
            return s + "&";
        case Usecode_value::array_type: {
            s += "[";
            for (int i = 0; i < v.get_array_size(); ++i)
                s += (i ? "," : "") + shape(v.get_elem(i));
            return s + "]";
        }
        default:
            return s + "end";
    }
}

// Restores the global in its destructor, so a test that leaves early does not change the game for
// the next one. It must be created before the machine that is to see the new type.
struct Game_type_scope {
    explicit Game_type_scope(int t) : saved(Quarn_Game) { Quarn_Game = t; }
    ~Game_type_scope() { Quarn_Game = saved; }
    int saved;
};

// A function body that computes a value and returns it with setr.
std::string returning(const std::string &body) {
    // The four locals are numbers 0 to 3. Setr both hands back the top value and ends the
    // function, so no ret follows.
    return "function 0x0100\n locals 4\n" + body + " setr\n";
}

TEST(UsecodeMachine, Opcodes) {
    // Arrc pops its elements, so the last pushed comes first, and arrays are spliced in: 3 and 2
    // make [2,3], and then 4, [2,3] and 1 make [4,2,3,1]. Indexes count from 1 and are popped from
    // the stack, so [8,7] at 2 gives 7. Setarrayelem at 3 on the plain 9 turns it into an array
    // and fills the gap with an undefined 0. Add joins texts, "7" and 2 giving '72', while sub
    // takes the text as a number.
    struct Case {
        const char *what;
        std::string body;
        std::string value;
    } cases[] = {
        {"pushi sign-extends", " pushi 0xffff\n", "-1"},
        {"pushi32", " pushi32 -100000\n", "-100000"},
        {"pushw", " pushw 255\n", "255"},
        {"push true", " push true\n", "1"},
        {"sub on a text", " data s \"7\"\n pushs s\n pushi 2\n sub\n", "5"},
        {"add on a text", " data s \"7\"\n pushs s\n pushi 2\n add\n", "'72'"},
        {"add wraps", " pushi32 2147483647\n pushi 1\n add\n", std::to_string(INT_MIN)},
        {"sub wraps", " pushi32 -2147483648\n pushi 1\n sub\n", std::to_string(INT_MAX)},
        {"mul wraps", " pushi32 65536\n pushi32 65536\n mul\n", "0"},
        {"cmpl", " pushi 1\n pushi 2\n cmpl\n", "1"},
        {"cmpge", " pushi 1\n pushi 2\n cmpge\n", "0"},
        {"div truncates", " pushi -7\n pushi 2\n div\n", "-3"},
        {"mod takes the sign of a", " pushi -7\n pushi 2\n mod\n", "-1"},
        {"div by zero", " pushi 7\n pushi 0\n div\n", "0"},
        {"mod by zero", " pushi 7\n pushi 0\n mod\n", "0"},
        {"INT_MIN / -1", " pushi32 -2147483648\n pushi -1\n div\n", std::to_string(INT_MIN)},
        {"INT_MIN mod -1", " pushi32 -2147483648\n pushi -1\n mod\n", "0"},
        {"and", " pushi 1\n pushi 0\n and\n", "0"},
        {"or", " pushi 0\n pushi 0\n arrc 0\n or\n", "0"},
        {"not of a text", " data s \"\"\n pushs s\n not\n", "0"},
        {"cmpeq of 0 and []", " pushi 0\n arrc 0\n cmpeq\n", "1"},
        {"cmpne", " pushi 0\n arrc 0\n cmpne\n", "0"},
        {"arrc splices", " pushi 1\n pushi 3\n pushi 2\n arrc 2\n pushi 4\n arrc 3\n", "[4,2,3,1]"},
        {"arrc shrinks", " arrc 0\n pushi 5\n arrc 2\n", "[5]"},
        {"arra", " pushi 1\n arrc 1\n pushi 2\n arra\n", "[1,2]"},
        {"in", " pushi 2\n pushi 1\n pushi 2\n arrc 2\n in\n", "1"},
        {"in looks for element 0", " pushi 3\n arrc 1\n pushi 1\n pushi 2\n arrc 2\n in\n", "0"},
        {"aidx on a non-array", " pushi 9\n pop 0\n pushi 1\n aidx 0\n", "9"},
        {"aidx past a non-array", " pushi 9\n pop 0\n pushi 2\n aidx 0\n", "0"},
        {"aidx", " pushi 7\n pushi 8\n arrc 2\n pop 0\n pushi 2\n aidx 0\n", "7"},
        {"aidx past the end", " pushi 8\n arrc 1\n pop 0\n pushi 2\n aidx 0\n", "0"},
        {"setarrayelem", " pushi 9\n pop 0\n pushi 7\n pushi 3\n setarrayelem 0\n push 0\n",
         "[9,?0,7]"},
        {"setarrayelem below 1", " pushi 9\n pop 0\n pushi 7\n pushi 0\n setarrayelem 0\n push 0\n",
         "9"},
        {"an untouched local", " push 3\n", "?0"},
        {"statics grow", " pushi 5\n pop static 2\n push static 2\n push static 1\n arrc 2\n",
         "[0,5]"},
        {"a static never set", " push static 9\n", "0"},
        {"event", " push eventid\n pushi 6\n pop eventid\n push eventid\n arrc 2\n", "[6,1]"},
        {"no item", " push itemref\n", "&"},
        {"func is skipped", " pushi 1\n func 1, 2, 3, 4\n func32 1, 2, 3, 4, 5, 6, 7, 8\n", "1"},
        {"a text without its NUL", " databytes 0x41 0x42\n pushs 0\n", "'AB'"},
    };
    for (const Case &c : cases) {
        Test_machine m(returning(c.body));
        testing::internal::CaptureStderr();
        EXPECT_EQ(shape(m.result(0x100)), c.value) << c.what;
        // Wrapping, division by zero and reads past an array's end must also stay silent.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
    }
}

TEST(UsecodeMachine, Messages) {
    // The ip printed is that of the failing instruction: pushi takes 3 bytes, so it is 3 after one
    // push and 6 after two. A bad instruction is skipped and the script goes on. Pop 9 still
    // consumes the 2, which leaves the 1 to be returned, and a refused pushs pushes nothing, so
    // the 3 stays on top. Leaving the code ends the function without a value. The aidx message
    // shows -1 because the index 0 has already been made zero-based.
    struct Case {
        const char *what;
        std::string body;
        std::string value; // returned; "?0" when nothing is
        const char *message;
    } cases[] = {
        {"aidx below 1", " pushi 9\n pop 0\n pushi 0\n aidx 0\n setr\n", "0",
         "AIDX: Negative array index: -1\n"},
        {"a local out of range", " push 4\n setr\n", "0",
         "Local variable #4 out of range! (at function = 0100, ip = 0)\n"},
        {"pop into a bad local", " pushi 1\n pushi 2\n pop 9\n setr\n", "1",
         "Local variable #9 out of range! (at function = 0100, ip = 6)\n"},
        {"pushf past the flags", " pushf 2000\n setr\n", "0",
         "Global flag #2000 out of range! (at function = 0100, ip = 0)\n"},
        {"popf past the flags", " pushi 4\n pushi 5\n popf 2000\n setr\n", "4",
         "Global flag #2000 out of range! (at function = 0100, ip = 6)\n"},
        {"a bad data offset", " pushi 3\n pushs 5\n setr\n", "3",
         "Data pointer out of range! (at function = 0100, ip = 3)\n"},
        {"a negative data offset", " data s \"x\"\n pushi 3\n pushs32 -1\n setr\n", "3",
         "Data pointer out of range! (at function = 0100, ip = 3)\n"},
        {"an unknown opcode", " pushi 3\n bytes 0x03\n setr\n", "3",
         "Opcode 3 not known.  (at function = 0100, ip = 3)\n"},
        {"an extern out of range", " pushi 3\n call 0\n setr\n", "3",
         "Extern offset out of range! (at function = 0100, ip = 3)\n"},
        {"a loop without its opcode", " pushi 3\n initloop\n setr\n", "3",
         "2nd byte in loop isn't a 0x02 (or 0x82)!\n"},
        {"a jump out of the code", " pushi 3\n jmp -100\n setr\n", "?0",
         "Usecode: jumped outside of code segment of function 0100 ! Aborting.\n"},
        {"a jump past the end", " pushi 3\n jmp32 2147483647\n setr\n", "?0",
         "Usecode: jumped outside of code segment of function 0100 ! Aborting.\n"},
        {"operands past the end", " pushi 3\n bytes 0x1f 0x01\n", "?0",
         "Operands lie outside of code segment.  (at function = 0100, ip = 3)\n"},
        {"a loop opcode at the end", " initloop\n", "?0",
         "2nd byte in loop isn't a 0x02 (or 0x82)!\n"
         "Usecode: jumped outside of code segment of function 0100 ! Aborting.\n"},
        {"no code at all", "", "?0",
         "Usecode: jumped outside of code segment of function 0100 ! Aborting.\n"},
        {"underflow", " pop 0\n push 0\n setr\n", "0", "Stack underflow\n"},
    };
    for (const Case &c : cases) {
        Test_machine m("function 0x0100\n locals 4\n" + c.body);
        testing::internal::CaptureStderr();
        int ret = 0;
        const Usecode_value v = m.result(0x100, &ret);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
        EXPECT_EQ(shape(v), c.value) << c.what;
        // These errors do not count as an abort, which would give 0.
        EXPECT_EQ(ret, 1) << c.what;
        EXPECT_FALSE(m.in_usecode()) << c.what;
    }
}

TEST(UsecodeMachine, RunawayScriptsAreStopped) {
    struct Case {
        const char *what;
        std::string text;
        const char *message;
    } cases[] = {
        {"a full stack", "function 0x100\ntop:\n pushi 1\n jmp top\n", "Stack overflow.\n"},
        {"an endless loop", "function 0x100\ntop:\n jmp top\n",
         "Usecode: too many opcodes in one call; aborting (at function = 0100, ip = 0)\n"},
        {"endless recursion", "function 0x100\n extern 0x100\n call 0\n ret\n",
         "Usecode: calls nest too deep (at function = 0100, ip = 0)\n"},
        {"a loop over a bad local",
         "function 0x100\n locals 1\n initloop\n"
         "top: loop 0, 0, 0, 9, out\n jmp top\nout: ret\n",
         nullptr},
    };
    for (const Case &c : cases) {
        Test_machine m(c.text);
        // The budget keeps the endless loop short but must stay above what the first and third
        // cases need to reach their own limits. The push loop spends two opcodes on each value,
        // the recursion one on each level.
        m.set_opcode_budget(100000);
        testing::internal::CaptureStderr();
        EXPECT_EQ(m.call_usecode(0x100, nullptr, 1), 0) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        // The bad local may be reported many times before the budget ends the loop, so that case
        // looks for the final message only.
        if (c.message)
            EXPECT_EQ(err, c.message) << c.what;
        else
            EXPECT_NE(err.find("too many opcodes"), std::string::npos) << c.what << err;
        EXPECT_FALSE(m.in_usecode());
        EXPECT_EQ(m.get_stack_depth(), 0) << c.what;
    }
}

TEST(UsecodeMachine, Calls) {
    // 0x101 takes two arguments; the caller pushes one.
    const std::string text = "function 0x100\n extern 0x101\n pushi 5\n call 0\n setr\n"
                             "function 0x101\n args 2\n push 0\n push 1\n arrc 2\n setr\n";
    Test_machine m(text);
    // The 5 becomes argument 0 and the missing argument 1 reads as 0. Arrc pops argument 1 first,
    // hence the order.
    EXPECT_EQ(shape(m.result(0x100)), "[0,5]");
    EXPECT_EQ(m.get_stack_depth(), 0);

    // The callee's return value, and what it leaves behind, dropped.
    Test_machine n("function 0x100\n extern 0x101\n pushi 1\n pushi 2\n call 0\n arrc 1\n setr\n"
                   "function 0x101\n args 2\n pushi 7\n pushi 8\n push 0\n push 1\n add\n"
                   "setr\n");
    // The callee adds its arguments, 1 + 2 = 3, and returns that, not the 7 or 8 it pushed before.
    EXPECT_EQ(shape(n.result(0x100)), "[3]");

    // The result -1 means that no such function exists: an unused number, a negative one, and one
    // past the table.
    EXPECT_EQ(m.call_usecode(0x200, nullptr, 1), -1);
    EXPECT_EQ(m.call_usecode(-1, nullptr, 1), -1);
    EXPECT_EQ(m.call_usecode(0x1000, nullptr, 1), -1);
    EXPECT_FALSE(m.in_usecode());
}

TEST(UsecodeMachine, ReturnsAndAborts) {
    // Only abrt gives 0. Rts returns a defined 0 when no value was set, while the others leave
    // nothing on the stack, whatever the function had pushed.
    struct Case {
        const char *body;
        int result;
        std::string value;
    } cases[] = {
        {" pushi 4\n ret\n", 1, "?0"},
        {" pushi 4\n rts\n", 1, "0"},
        {" pushi 4\n abrt\n", 0, "?0"},
        {" pushi 4\n ret2\n", 1, "?0"},
    };
    for (const Case &c : cases) {
        Test_machine m(std::string("function 0x100\n") + c.body);
        // The start value -2 is none of the results a call gives in these tests, so an unwritten
        // result would show.
        int ret = -2;
        EXPECT_EQ(shape(m.result(0x100, &ret)), c.value) << c.body;
        EXPECT_EQ(ret, c.result) << c.body;
        // Text still waiting has to be shown whichever way the function ends.
        EXPECT_GT(m.pending, 0) << c.body;
    }
    // An abort in a nested function ends the whole top-level call.
    Test_machine m("function 0x100\n extern 0x101\n call 0\n pushi 1\n setr\n"
                   "function 0x101\n abrt\n");
    int ret = -2;
    EXPECT_EQ(shape(m.result(0x100, &ret)), "?0");
    EXPECT_EQ(ret, 0);
}

TEST(UsecodeMachine, ReplacedFunctions) {
    const std::string base = "function 0x123\n pushi 1\n setr\n";
    const std::string patch = "function 0x123\n pushi 7\n callo 0x123\n pushi 2\n add\n setr\n"
                              "function 0x124\n pushi 7\n callo 0x124\n setr\n";
    Test_machine m(base, patch);
    // The patch calls the version it replaced, which returns 1, and adds 2. A result of 9 would
    // mean that the 7 had been used instead.
    EXPECT_EQ(shape(m.result(0x123)), "3");
    // No replaced version: nothing is called, the value stays.
    EXPECT_EQ(shape(m.result(0x124)), "7");
}

TEST(UsecodeMachine, Flags) {
    for (int type : {FIRST_GAME_PART, SECOND_GAME_PART}) {
        Game_type_scope scope(type);
        Test_machine m("function 0x100\n pushi 0x1ff\n popf 626\n pushi 3\n popf 5\n"
                       " pushf 5\n setr\n");
        EXPECT_EQ(shape(m.result(0x100)), "3");
        // A flag holds one byte, so 0x1ff comes back as 0xff. In the second game part flag 626
        // reads 0 after the same script, while flag 5 behaves alike in both.
        EXPECT_EQ(m.get_global_flag(626), type == SECOND_GAME_PART ? 0 : 0xff);
    }
}

TEST(UsecodeMachine, Loops) {
    // 0x100 loops over its argument and collects V and C as pairs; 0x102
    // hands it what 0x101 makes.
    const std::string loop = "function 0x100\n args 1\n locals 4\n arrc 0\n pop 4\n"
                             " initloop\n"
                             "top: loop 1, 2, 3, 0, done\n"
                             " push 4\n push 3\n arra\n push 1\n arra\n pop 4\n"
                             " jmp top\n"
                             "done:\n push 4\n setr\n"
                             "function 0x102\n extern 0x101\n extern 0x100\n call 0\n call 1\n"
                             " setr\n";
    // The loop puts the element in local 3 and the pass number, from 1, in local 1; the body
    // appends both to local 4. Arrc 3 builds [10,20,30], which gives 10,1 then 20,2 then 30,3. A
    // plain integer is looped over once, and an empty array goes straight to done.
    struct Case {
        const char *what;
        const char *make; // the value looped over
        std::string pairs;
    } cases[] = {
        {"an array", " pushi 30\n pushi 20\n pushi 10\n arrc 3\n", "[10,1,20,2,30,3]"},
        {"an integer", " pushi 5\n", "[5,1]"},
        {"an empty array", " arrc 0\n", "[]"},
    };
    for (const Case &c : cases) {
        for (const char *form : {"", "32"}) {
            std::string text = "function 0x101\n" + std::string(c.make) + " setr\n" + loop;
            if (*form) {
                // Both opcodes have to be swapped together to get the 32-bit form. The search for
                // "loop 1" finds the loop line, as initloop has no operand after it.
                text.replace(text.find("initloop"), 8, "sloop32");
                text.replace(text.find("loop 1"), 4, "sloop_iter32");
            }
            Test_machine m(text);
            EXPECT_EQ(shape(m.result(0x102)), c.pairs) << c.what << form;
        }
    }
}

TEST(UsecodeMachine, LoopsOverAShrinkingArray) {
    // On the first pass the body replaces the array by one without the
    // element just seen.
    const std::string text = "function 0x100\n locals 6\n"
                             " pushi 30\n pushi 20\n pushi 10\n arrc 3\n pop 3\n arrc 0\n pop 4\n"
                             " initloop\n"
                             "top: loop 0, 1, 2, 3, done\n"
                             " push 4\n push 2\n arra\n pop 4\n"
                             " push 5\n not\n jne top\n pushi 1\n pop 5\n"
                             " pushi 30\n pushi 20\n arrc 2\n pop 3\n"
                             " jmp top\n"
                             "done:\n push 4\n setr\n";
    // Local 5 marks the first pass, in which [10,20,30] becomes [20,30]. The first game part keeps
    // counting to 3 by position, so it takes 30 at position 2 and a 0 past the end. The second
    // allows for the lost element and goes on with 20, then 30.
    for (int type : {FIRST_GAME_PART, SECOND_GAME_PART}) {
        Game_type_scope scope(type);
        Test_machine m(text);
        EXPECT_EQ(shape(m.result(0x100)), type == SECOND_GAME_PART ? "[10,20,30]" : "[10,30,0]")
            << type;
    }
}

TEST(UsecodeMachine, Conversation) {
    const std::string text = "function 0x100\n locals 1\n"
                             " data name \"name\"\n data job \"job\"\n data bye \"bye\"\n"
                             " data hi \"Hi \"\n"
                             " addsi hi\n pushi -3\n pop 0\n addsv 0\n pushi 42\n pop 0\n"
                             " addsv 0\n say\n"
                             "ask: startconv over\n"
                             " pushs name\n pushs job\n cmps 2, notjob\n addsi job\n say\n"
                             "notjob:\n pushs bye\n cmps 1, notbye\n addsi bye\n say\n endconv\n"
                             "notbye:\n conv_something 0, ask\n addsi name\n say\n"
                             " jmp ask\n"
                             "over: ret\n";
    Test_machine m(text);
    // The first choice matches in cmps 2, the second in cmps 1. "name" stands for the fallback
    // behind conv_something, and its absence from said shows that an answered choice skips it. "Hi
    // 42" shows that addsv adds nothing for -3.
    m.choices = {"job", "bye"};
    EXPECT_EQ(m.call_usecode(0x100, nullptr, 1), 1);
    EXPECT_EQ(m.said, (std::vector<std::string>{"Hi 42", "job", "bye"}));
    EXPECT_EQ(m.get_stack_depth(), 0);
}

TEST(UsecodeMachine, IntrinsicTables) {
    // The same number means different intrinsics in different games, as 0x0c shows, and one name
    // may serve two numbers. The last row needs a table that reaches up to 0xff.
    struct Case {
        int game_type, number;
        const char *name;
    } cases[] = {
        {FIRST_GAME_PART, 0x0c, "input_numeric_value"},
        {FIRST_GAME_PART, 0x05, "add_answer"},
        {SECOND_GAME_PART, 0x0c, "add_answer"},
        {NAMED_GAME, 0x0c, "input_numeric_value"},
        {FIRST_GAME_PART, 0x2d, "UNKNOWN"},
        {SECOND_GAME_PART, 0x0a, "UNKNOWN"},
        {FIRST_GAME_PART, 0x92, "center_view"},
        {FIRST_GAME_PART, 0x94, "center_view"},
        {SECOND_GAME_PART, 0xa8, "fade_palette"},
        {SECOND_GAME_PART, 0xa9, "fade_palette"},
        {FIRST_GAME_PART, 0x96, "a_or_an"},
        {SECOND_GAME_PART, 0xc7, "printf"},
        {SECOND_GAME_PART, 0xff, "UNKNOWN"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(Usecode_internal::intrinsic_table(c.game_type)[c.number].name, c.name)
            << c.game_type << " " << c.number;
}

TEST(UsecodeMachine, IntrinsicCallsTakeTheirArguments) {
    // Arguments are popped (the last pushed first), more than 12 included;
    // a missing one underflows; a number past 255 answers the undefined 0.
    Test_machine m("function 0x100\n pushi 9\n pushi 1\n pushi 2\n callis 0x2d, 2\n"
                   " calli 0x00, 1\n callis 300, 0\n setr\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(shape(m.result(0x100)), "?0");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Test_machine n("function 0x100\n pushi 4\n callis 0x2d, 3\n setr\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(shape(n.result(0x100)), "?0");
    // Three arguments are asked for and one is there, so two pops fail with a message each, and
    // the call still goes through.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Stack underflow\nStack underflow\n");
    EXPECT_EQ(n.get_stack_depth(), 0);
}

TEST(UsecodeMachine, ObjectReferences) {
    Usecode_refs refs;
    auto a = std::make_unique<Ireg_game_object>(500, 0, 0, 0);
    auto b = std::make_unique<Ireg_game_object>(501, 0, 0, 0);
    const uint32_t ra = refs.ref_of(a.get()), rb = refs.ref_of(b.get());
    EXPECT_EQ(refs.ref_of(nullptr), 0u);
    EXPECT_NE(ra, rb);
    // Asking again for the same object must give the same reference, or equal items would compare
    // unequal in scripts.
    EXPECT_EQ(refs.ref_of(a.get()), ra);
    for (uint32_t r : {ra, rb}) {
        EXPECT_TRUE(r & Usecode_refs::c_ref_bit);
        // References stay below bit 27, so they remain positive when seen as a signed 32-bit
        // integer.
        EXPECT_EQ(r >> 27, 0u);
        // The integer view and equality agree on a reference.
        const Usecode_value v(Usecode_ref{r});
        EXPECT_EQ(static_cast<uint32_t>(v.get_int_value()), r);
        EXPECT_TRUE(v == Usecode_value(static_cast<int32_t>(r)));
    }
    EXPECT_EQ(refs.object_of(ra), a.get());
    a.reset();
    // Destroying an object makes its reference resolve to null, and the neighbour's reference is
    // not affected.
    EXPECT_EQ(refs.object_of(ra), nullptr);
    EXPECT_EQ(refs.object_of(rb), b.get());
    // Plain integers lack the reference bit, and the fourth value has the bit but a slot number
    // not handed out here.
    for (uint32_t r : {0u, 1u, 1000u, Usecode_refs::c_ref_bit | 0xffff, 0xffffffffu})
        EXPECT_EQ(refs.object_of(r), nullptr) << r;
}

TEST(UsecodeMachine, SlotsAreReusedWithANewGeneration) {
    Usecode_refs refs;
    std::vector<std::unique_ptr<Ireg_game_object>> objs;
    std::vector<uint32_t> first;
    // Filling the slots leaves the new object no place but the one freed by objs[7], which makes
    // the reuse certain.
    for (uint32_t i = 0; i < Usecode_refs::c_num_slots; ++i) {
        objs.push_back(std::make_unique<Ireg_game_object>(1, 0, 0, 0));
        first.push_back(refs.ref_of(objs.back().get()));
    }
    const uint32_t old = first[7];
    objs[7].reset();
    auto fresh = std::make_unique<Ireg_game_object>(2, 0, 0, 0);
    const uint32_t r = refs.ref_of(fresh.get());
    EXPECT_NE(r, old);
    EXPECT_EQ(r & 0xffff, old & 0xffff); // the same slot, a new generation
    // The old reference names the same slot, but its generation no longer matches, so it cannot
    // reach the new object.
    EXPECT_EQ(refs.object_of(old), nullptr);
    EXPECT_EQ(refs.object_of(r), fresh.get());
    // Every slot holds a live object: no reference is left.
    auto extra = std::make_unique<Ireg_game_object>(3, 0, 0, 0);
    testing::internal::CaptureStderr();
    // With no slot left the answer is 0, the same as for a null object, and a message is written.
    EXPECT_EQ(refs.ref_of(extra.get()), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(UsecodeMachine, GetItem) {
    Test_machine m("function 0x100\n push itemref\n setr\n");
    auto obj = std::make_unique<Ireg_game_object>(500, 0, 0, 0);
    m.call_usecode(0x100, obj.get(), 1);
    // The script returned its own item, which is how a test gets a genuine reference value.
    const Usecode_value ref = m.pop();
    ASSERT_TRUE(ref.is_ptr());
    EXPECT_EQ(m.get_item(ref), obj.get());
    Usecode_value arr(1, &ref);
    // An array stands for its first element, and an empty one for no item.
    EXPECT_EQ(m.get_item(arr), obj.get());
    EXPECT_EQ(m.get_item(Usecode_value(0, nullptr)), nullptr);
    EXPECT_EQ(m.get_item(Usecode_value("-356")), nullptr);
    EXPECT_EQ(m.get_item(Usecode_value(0)), nullptr);
    EXPECT_EQ(m.get_item(Usecode_value(1024)), nullptr);
    EXPECT_EQ(m.get_item(Usecode_value(-357)), nullptr);
    obj.reset();
    EXPECT_EQ(m.get_item(ref), nullptr);
}

TEST(UsecodeMachine, SpeechThatCannotPlayRunsItsScript) {
    // Without an audio object no track plays: function 0x614 runs with the
    // using event.
    ASSERT_EQ(Audio::get_ptr(), nullptr);
    Test_machine m("function 0x614\n push eventid\n popf 7\n ret\n");
    m.do_speech(12);
    // The script stores the event it was called with in flag 7, so the 1 proves both that it ran
    // and which event it got.
    EXPECT_EQ(m.get_global_flag(7), 1);
    EXPECT_FALSE(m.in_usecode());
}

TEST(UsecodeMachine, FrameText) {
    Test_machine m("function 0x100\n args 2\n ret\nfunction 0x101\n args 2\n ret\n");
    // Call_function sets up a frame without running it, so both frames can be inspected before run
    // is called.
    ASSERT_TRUE(m.call_function(0x100, 3, nullptr, true));
    m.push(Usecode_value(5));
    m.push(Usecode_value("x"));
    ASSERT_TRUE(m.call_function(0x101, 0x12, nullptr, false));
    std::ostringstream out;
    m.dump_stack(out);
    // The innermost frame comes first. Both ips are 0 because nothing has run, events are printed
    // in hex, and the arguments pushed as 5 and "x" appear in that order. The outer function was
    // given none, so its two show as 0000.
    EXPECT_EQ(out.str(), "#1: 0x0000 in 0x0101(obj=00000000,ev=12, 0005, \"x\")\n"
                         "#0: 0x0000 in 0x0100(obj=00000000,ev=3, 0000, 0000)\n");
    // One run finishes the inner frame and then the outer one.
    EXPECT_EQ(m.run(), 1);
    EXPECT_FALSE(m.in_usecode());
}

} // namespace
