/*
 * Checks conversations from face slots and text boxes up to the scripts and intrinsics that drive
 * them. Tests that need a screen use the Talk fixture and call build() first; they queue clicks
 * and keys beforehand, since a wait inside the code takes its events from that queue. The on_event
 * hook then looks at the conversation, or runs another script, in the middle of such a wait.
 * Talk_machine assembles short scripts from text and also calls intrinsics directly. Tests of
 * answer lists and plain text need no window.
 */
#include "usecode/conversation.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "files/utils.h"
#include "map/gamemap.h"
#include "objects/iregobj.h"
#include "shapes/shapeman.h"
#include "support/archive_builder.h"
#include "support/font_builder.h"
#include "support/shape_builder.h"
#include "support/usecode/ucasm.h"
#include "support/world/world_fixture.h"
#include "usecode/ucinternal.h"
#include "usecode/useval.h"
#include "video/input.h"

namespace {

// Scripted input that fails the test instead of waiting forever once it
// runs dry, and lets a test look at the screen at every event taken.
class Talk_input : public Scripted_input {
public:
    bool poll(Input_event &ev) override {
        if (events.empty()) {
            // Empty polls are counted over the whole life of the object and not reset by an event.
            // The exception leaves the waiting loop in the code under test, so the test fails
            // instead of hanging.
            if (++dry > 1000)
                throw std::runtime_error("the input ran dry");
            return false;
        }
        const bool got = Scripted_input::poll(ev);
        ++taken;
        // The hook runs after the event has left the queue but before the caller can act on it, so
        // it sees the text that was up during the wait.
        if (on_event)
            on_event();
        return got;
    }
    int dry = 0, taken = 0;
    std::function<void()> on_event;
};

// Sets the game type for one block and puts the old one back, also when a failed assertion leaves
// the test early.
struct Game_type_scope {
    explicit Game_type_scope(int t) : saved(Quarn_Game) { Quarn_Game = t; }
    ~Game_type_scope() { Quarn_Game = saved; }
    int saved;
};

// A small window with font 0 (glyphs 3 wide with the font's lead, 5 high) and faces: shape 1 a
// 20 x 24 portrait, shape 2 a 40 x 30 one, shape 0 (the avatar) 16 x 16.
class Talk : public ::testing::Test {
protected:
    void SetUp() override { Ticks::use_virtual(5000); }
    void TearDown() override {
        // The source is a member of this fixture and is destroyed after TearDown, so the engine
        // must let go of it here.
        set_input_source(nullptr);
        reset_path_keys();
        Ticks::use_real();
    }
    void build(int width = 320, int height = 200) {
        // The keys are stored before any is added, and TearDown resets them.
        store_path_keys();
        w.build(width, height);
        gw = w.gwin();
        mark_superchunks_read(gw->get_map());
        Font_builder font;
        font.glyphs(32, 127, 5, 5, 4, 15).glyph(' ', 5, 5, 4, 255);
        // Entries 0 to 10 are the same font, so text measures the same in whichever of them is
        // used.
        std::vector<Shape_builder::Bytes> fonts(11, font.entry());
        Shape_builder::write_flex(dir.file("fonts.vga"), fonts);
        add_path_key("<STATIC>", dir.path());
        w.sman()->reload_file(2);
        std::vector<Shape_builder::Bytes> faces;
        for (auto size : {std::pair<int, int>{16, 16}, {20, 24}, {40, 30}}) {
            Shape_builder b;
            b.rle_frame(Shape_builder::Block::solid(size.first, size.second, 30));
            faces.push_back(b.entry());
        }
        Shape_builder::write_flex(dir.file("faces.vga"), faces);
        w.sman()->get_file(SF_FACES_VGA)->load(dir.file("faces.vga").c_str());
        set_input_source(&in);
        line = w.sman()->get_text_height(0);
        // The expected boxes are multiples of line and would say little if it were 0. A failure
        // here returns from build() only; the calling test goes on.
        ASSERT_GT(line, 0);
    }
    // Queues a release alone, with no press before it.
    void click(int x, int y) {
        Input_event ev;
        ev.type = Input_event::button_up;
        ev.button = 1;
        ev.x = x;
        ev.y = y;
        in.events.push_back(ev);
    }
    void key(int k) {
        Input_event ev;
        ev.type = Input_event::key_down;
        ev.key = k;
        in.events.push_back(ev);
    }
    int text_width(const std::string &s) { return w.sman()->get_text_width(0, s.c_str()); }

    World_fixture w;
    Temp_dir dir;
    // Borrowed from w, and null until build() has run.
    Game_window *gw = nullptr;
    Talk_input in;
    int line = 0;
};

TEST_F(Talk, FaceSlotsAndTheirBoxes) {
    build();
    Conversation c;
    EXPECT_EQ(c.get_last_face_shown(), -1);
    c.show_face(1, 0);
    const Conversation::Face_slot *s0 = c.get_slot(0);
    ASSERT_NE(s0, nullptr);
    // The frame adds 4 pixels to each side length of the 20 x 24 portrait. The text starts 3
    // pixels right of it, at 8 + 24 + 3 = 35, and is four lines high.
    EXPECT_EQ(s0->face_rect, Rectangle(8, 1, 24, 28));
    EXPECT_EQ(s0->text_rect, Rectangle(35, 4, 320 - 32 - 6, 4 * line));
    // The same face again only makes its slot the speaking one.
    c.show_face(2, 0, 1);
    EXPECT_EQ(c.get_last_face_shown(), 1);
    c.show_face(1, 3);
    EXPECT_EQ(c.get_num_faces_on_screen(), 2);
    EXPECT_EQ(c.get_last_face_shown(), 0);
    // Frame 3 was asked for in the second call, yet the slot keeps the frame it was first shown
    // with.
    EXPECT_EQ(c.get_slot(0)->face.get_framenum(), 0);
    // The second face goes below the first one's text.
    const int top = std::max(4 + 4 * line, 29) + 2 * line;
    EXPECT_EQ(c.get_slot(1)->face_rect, Rectangle(8, top, 44, 34));
    // A third face replaces slot 1.
    c.show_face(0, 0);
    EXPECT_EQ(c.get_num_faces_on_screen(), 2);
    EXPECT_EQ(c.get_slot(1)->face_num, 0);
    // This takes a face number, while remove_slot_face takes a slot number. Face 1 is in slot 0,
    // so slot 0 empties and slot 1 goes on speaking.
    c.remove_face(1);
    EXPECT_EQ(c.get_slot(0), nullptr);
    EXPECT_EQ(c.get_last_face_shown(), 1);
    // Slot -1 with only slot 1 in use is slot 1 again.
    c.show_face(2, 0);
    EXPECT_EQ(c.get_slot(0), nullptr);
    EXPECT_EQ(c.get_slot(1)->face_num, 2);
    // No face is in a slot 5, and the call must do no harm; the next one removes the last face.
    c.remove_slot_face(5);
    c.remove_slot_face(1);
    EXPECT_EQ(c.get_num_faces_on_screen(), 0);
    EXPECT_EQ(c.get_last_face_shown(), -1);
    // A face the file lacks is 32 x 32 and draws nothing.
    c.show_face(9, 0);
    EXPECT_EQ(c.get_slot(0)->face_rect, Rectangle(8, 1, 36, 36));
}

TEST_F(Talk, NarrowScreenCentresTheTextBox) {
    build(40, 120);
    Conversation c;
    c.show_face(1, 0);
    // Beside the face only 40 - 32 - 6 = 2 pixels would be left. The box is instead half the width
    // and a quarter of the height, starting at x 40 / 4 and y 120 / 2.
    EXPECT_EQ(c.get_slot(0)->text_rect, Rectangle(10, 60, 20, 30));
}

TEST_F(Talk, LongMessagePagesWithAClickBetweenParts) {
    build();
    Conversation c;
    c.show_face(1, 0);
    std::string msg;
    for (int i = 0; i < 60; ++i)
        msg += "word" + std::to_string(i) + ". ";
    msg += "end.";
    std::vector<std::string> shown;
    // Each click taken saves the page that was waiting for it.
    in.on_event = [&] { shown.push_back(c.get_slot(0)->text); };
    // More clicks than the message is expected to need; those left over stay in the queue.
    for (int i = 0; i < 10; ++i)
        click(100, 100);
    c.show_npc_message(msg.c_str());
    ASSERT_GE(shown.size(), 1u);
    std::string all;
    for (const std::string &s : shown)
        all += s;
    // The last page is shown without a wait, so no click has saved it. Joined in order, the pages
    // must give the message back with nothing lost or repeated at the breaks.
    all += c.get_slot(0)->text;
    EXPECT_EQ(all, msg);
    EXPECT_EQ(c.get_slot(0)->text.substr(c.get_slot(0)->text.size() - 4), "end.");
    // Showing a message leaves its last page marked unread until someone clears the mark.
    EXPECT_TRUE(c.has_pending_text());
    c.clear_pending_text();
    EXPECT_FALSE(c.has_pending_text());
}

TEST_F(Talk, MessageOfWhichNothingFitsEndsThePaging) {
    build();
    Conversation c;
    c.show_face(1, 0);
    // One word wider than the text box.
    const std::string msg(200, 'x');
    // No part can be split off to fit, so the whole word is shown at once. No click is queued, and
    // a wait would end in the exception from Talk_input.
    c.show_npc_message(msg.c_str());
    EXPECT_EQ(c.get_slot(0)->text, msg);
    EXPECT_EQ(in.taken, 0);
}

TEST_F(Talk, AnswersLaidOutLeftToRightAndWrapped) {
    build();
    Conversation c;
    const char *three[] = {"name", "job", "bye"};
    c.show_avatar_choices(3, three);
    const auto &r = c.get_choice_rects();
    // Three answers give four rectangles, as the list ends with an empty one.
    ASSERT_EQ(r.size(), 4u);
    const int space = text_width(" ");
    // Each width includes the character 0x7f that is drawn in front of the answer.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r[i].w, text_width(std::string(1, '\x7f') + three[i])) << i;
    EXPECT_EQ(r[1].x, r[0].x + r[0].w + space);
    EXPECT_EQ(r[2].x, r[1].x + r[1].w + space);
    EXPECT_EQ(r[0].y, r[2].y);
    EXPECT_EQ(r[3], Rectangle());
    EXPECT_EQ(c.locate_answer(r[1].x, r[1].y), 1);
    // The right edge is outside: x + w already belongs to the gap, and -1 means no answer.
    EXPECT_EQ(c.locate_answer(r[2].x + r[2].w, r[2].y), -1);
    // Without a face the portrait sits above the bottom at x 16.
    EXPECT_EQ(c.get_choices_area().x, 16 - 6);

    const std::string long_answer(100, 'a');
    const char *wrap[] = {"one", long_answer.c_str()};
    c.show_avatar_choices(2, wrap);
    // The long answer does not fit beside "one", so it starts a new row at the same x, line - 1
    // pixels further down.
    EXPECT_EQ(c.get_choice_rects()[1].x, c.get_choice_rects()[0].x);
    EXPECT_EQ(c.get_choice_rects()[1].y, c.get_choice_rects()[0].y + line - 1);
    c.hide_avatar_choices();
    // Width 0 is the sign that no choices are showing.
    EXPECT_EQ(c.get_choices_area().w, 0);
}

TEST_F(Talk, SecondPartAvatarReplacesTheSecondFace) {
    build();
    Game_type_scope scope(SECOND_GAME_PART);
    Conversation c;
    c.show_face(1, 0);
    c.show_face(2, 0);
    // The call below passes no list, so it shows the conversation's own answers and needs at least
    // this one.
    c.add_answer("bye");
    c.show_avatar_choices();
    // The second face gives up its slot to the avatar, while the first stays.
    EXPECT_EQ(c.get_num_faces_on_screen(), 1);
    EXPECT_EQ(c.get_slot(1), nullptr);
    // Without an avatar the portrait is face 0, at the bottom left.
    EXPECT_EQ(c.get_choices_area().x, 8 - 6);
}

TEST(ConversationAnswers, ListAndStack) {
    Conversation c;
    c.add_answer("name");
    c.add_answer("job");
    // Adding an answer that is already there moves it to the end, so the list becomes job, name.
    c.add_answer("name");
    EXPECT_EQ(c.get_answers(), (std::vector<std::string>{"job", "name"}));
    c.remove_answer("bye");
    EXPECT_EQ(c.get_num_answers(), 2);
    Usecode_value parts[2] = {Usecode_value("a"),
                              Usecode_value(static_cast<const char *>(nullptr))};
    Usecode_value arr(2, nullptr);
    arr.put_elem(0, parts[0]);
    arr.put_elem(1, Usecode_value(7));
    // Only the text "a" is taken from the array. The number 7 in it, and the string value without
    // text added next, leave no answer.
    c.add_answer(arr);
    c.add_answer(parts[1]);
    EXPECT_EQ(c.get_answers(), (std::vector<std::string>{"job", "name", "a"}));
    // Pushing saves the list and starts an empty one. Popping puts the saved list back in place of
    // the current one, so "other" is gone.
    c.push_answers();
    EXPECT_EQ(c.get_num_answers(), 0);
    EXPECT_FALSE(c.answer_stack_empty());
    c.add_answer("other");
    c.pop_answers();
    EXPECT_EQ(c.get_answers(), (std::vector<std::string>{"job", "name", "a"}));
    EXPECT_TRUE(c.answer_stack_empty());
    // Removing by array takes out the texts it contains. Positions count from 0, so "name" in
    // second place is 1.
    c.remove_answer(arr);
    EXPECT_EQ(c.find_answer("name"), 1);
    EXPECT_EQ(c.find_answer("a"), -1);
}

TEST(ConversationAnswers, AvatarFaceFrame) {
    // Rows are skins and columns the flag, false then true. Skins 0 to 2 give 2 * skin + 1 and 2 *
    // skin; skin 1 gives 3 and 2. Skin 3 has the opposite order, 0 and 1.
    const int want[4][2] = {{1, 0}, {3, 2}, {5, 4}, {0, 1}};
    for (int skin = 0; skin < 4; ++skin)
        for (int f = 0; f < 2; ++f)
            EXPECT_EQ(Conversation::avatar_face_frame(skin, f == 1), want[skin][f]) << skin << f;
}

// The machine with scripts read from text and its own conversation.
class Talk_machine : public Usecode_internal {
public:
    explicit Talk_machine(const std::string &text) : Usecode_internal(No_files{}) {
        const std::vector<unsigned char> b = usecode_assemble(text);
        // The assembled bytes go in as a stream, the way a script file would.
        std::istringstream is(std::string(b.begin(), b.end()));
        read_usecode(is, false);
    }
    Usecode_value result(int id) {
        call_usecode(id, nullptr, 1);
        // A script that leaves nothing on the stack gives a default value here instead of a pop
        // from an empty stack.
        return get_stack_depth() ? pop() : Usecode_value();
    }
    Usecode_value call(Intrinsic fn, std::vector<Usecode_value> args) {
        // The array has full size, so parameters that are not given are default values. args must
        // not be longer than c_num_intrinsic_args.
        Usecode_value parms[c_num_intrinsic_args];
        for (size_t i = 0; i < args.size(); ++i)
            parms[i] = args[i];
        return (this->*fn)(0, 0, static_cast<int>(args.size()), parms);
    }
};

TEST_F(Talk, SaidTextPagesAtTildesAndStars) {
    build();
    // A tilde ends a part and waits. A star waits only at the start of a part, with the earlier
    // text still up, so "A~*B" waits twice on A and once on B, while the star in "B*C" is plain
    // text. Two tildes in a row wait just once.
    struct Case {
        const char *said;
        std::vector<std::string> at_clicks; // the face's text at each click
    } cases[] = {
        // The last wait is the one at the end of the function.
        {"A~*B", {"A", "A", "B"}},
        {"A~B*C", {"A", "B*C"}},
        {"A~~B", {"A", "B"}},
        {"*A", {"", "A"}},
    };
    for (const Case &c : cases) {
        Talk_machine m("function 0x100\n data t \"" + std::string(c.said) +
                       "\"\n addsi t\n say\n ret\n");
        Conversation *conv = m.get_conversation();
        std::vector<std::string> seen;
        // The dash would show up in the result if a click came while slot 0 had no face.
        in.on_event = [&] { seen.push_back(conv->get_slot(0) ? conv->get_slot(0)->text : "-"); };
        // Five clicks are more than any case takes, so the number of waits shows in seen and not
        // in an error.
        for (int i = 0; i < 5; ++i)
            click(1, 1);
        conv->show_face(1, 0);
        m.call_usecode(0x100, nullptr, 1);
        EXPECT_EQ(seen, c.at_clicks) << c.said;
        // The faces go when the call ends.
        EXPECT_EQ(conv->get_num_faces_on_screen(), 0) << c.said;
        in.events.clear();
        // The hook refers to variables of this round, which are gone in the next.
        in.on_event = nullptr;
    }
}

// The start of a function that offers three answers. It has no return, so a test adds the rest of
// the body.
const char *const menu_script = "function 0x100\n"
                                " data name \"name\"\n data job \"job\"\n data bye \"bye\"\n"
                                " pushs name\n calli 0x05, 1\n pushs job\n calli 0x05, 1\n"
                                " pushs bye\n calli 0x05, 1\n";

TEST_F(Talk, ChoicesByDigitEscapeAndClick) {
    build();
    // The top of the avatar's 16-pixel portrait, which stands three lines above the bottom of the
    // 200-pixel screen.
    const int avatar_y = 200 - 16 - 3 * line;
    struct Case {
        const char *what;
        bool with_bye;
        std::vector<int> keys; // 0: a click on the first answer
        int chosen;
    } cases[] = {
        {"digits out of range are ignored", true, {'4', '0', '2'}, 2},
        {"escape picks bye", true, {key_escape}, 3},
        {"escape without bye waits on", false, {key_escape, '1'}, 1},
        {"a click on an answer", true, {0}, 1},
    };
    for (const Case &c : cases) {
        std::string text = menu_script;
        // Takes "bye" out again before the menu opens, so that escape has nothing to pick.
        if (!c.with_bye)
            text += " pushs bye\n calli 0x06, 1\n";
        Talk_machine m(text + " callis 0x0b, 0\n setr\n");
        for (int k : c.keys) {
            if (k)
                key(k);
            else
                click(41, avatar_y + 5);
        }
        // Choices count from 1, unlike the positions from find_answer. With three answers, '4' and
        // '0' are passed over and '2' gives 2.
        EXPECT_EQ(m.result(0x100).get_int_value(), c.chosen) << c.what;
        // Ignored keys must have been taken from the queue as well.
        EXPECT_TRUE(in.events.empty()) << c.what;
        EXPECT_EQ(m.get_conversation()->get_choices_area().w, 0) << c.what;
        in.events.clear();
    }
}

TEST_F(Talk, MenusWithoutAnswersAnswerAtOnce) {
    build();
    Talk_machine m("function 0x100\n callis 0x0a, 0\n setr\n"
                   "function 0x101\n callis 0x0b, 0\n setr\n");
    const Usecode_value text = m.result(0x100);
    // The text menu still answers with a string value, but one without text; the number menu
    // answers 0.
    EXPECT_TRUE(text.get_type() == Usecode_value::string_type && !text.has_text());
    EXPECT_EQ(m.result(0x101).get_int_value(), 0);
    EXPECT_EQ(in.taken, 0);
}

TEST_F(Talk, NestedCallKeepsTheChosenAnswer) {
    build();
    // The result tells what happened: 1 if the chosen "name" still matches after the nested call,
    // 2 if the comparison fails, 3 if the conversation ended at once.
    Talk_machine m("function 0x200\n data other \"other\"\n pushs other\n calli 0x05, 1\n"
                   " ret\n"
                   "function 0x100\n data name \"name\"\n data t \"A~B\"\n"
                   " pushs name\n calli 0x05, 1\n"
                   " startconv over\n addsi t\n say\n pushs name\n cmps 1, other\n"
                   " pushi 1\n setr\n"
                   "other: pushi 2\n setr\n"
                   "over: pushi 3\n setr\n");
    // The key is event 1 and picks "name" in the menu; the click is event 2 and ends the wait
    // after "A".
    key('1');
    click(1, 1);
    bool nested = false;
    in.on_event = [&] {
        // The click after "A": another script runs and empties the list.
        if (in.taken == 2 && !nested) {
            nested = true;
            m.call_usecode(0x200, nullptr, 1);
        }
    };
    EXPECT_EQ(m.result(0x100).get_int_value(), 1);
    // Had the nested script not run, the 1 above would prove nothing.
    EXPECT_TRUE(nested);
}

TEST_F(Talk, ConversationIntrinsics) {
    build();
    Talk_machine m("function 0x100\n ret\n");
    Conversation *conv = m.get_conversation();
    using U = Usecode_internal;
    // pop_answers on an empty stack changes nothing.
    conv->add_answer("name");
    m.call(&U::UI_pop_answers, {});
    EXPECT_EQ(conv->get_num_answers(), 1);
    m.call(&U::UI_push_answers, {});
    m.call(&U::UI_pop_answers, {});
    EXPECT_EQ(conv->get_answers(), std::vector<std::string>{"name"});
    // A track that cannot start removes the faces.
    conv->show_face(1, 0);
    // The result 0 reports the failure, and the faces go even though nothing was played.
    EXPECT_EQ(m.call(&U::UI_start_speech, {Usecode_value(-1)}).get_int_value(), 0);
    EXPECT_EQ(conv->get_num_faces_on_screen(), 0);
    EXPECT_EQ(m.call(&U::UI_get_speech_track, {}).get_int_value(), -1);
    // Slots 0 and 1 speak; any other number silences.
    for (int slot : {1, 0, 2, -1}) {
        m.call(&U::UI_set_conversation_slot, {Usecode_value(slot)});
        EXPECT_EQ(conv->get_last_face_shown(), slot == 0 || slot == 1 ? slot : -1);
    }
}

TEST_F(Talk, NumberPromptMarksTheShownTextRead) {
    build();
    Talk_machine m("function 0x100\n ret\n");
    Conversation *conv = m.get_conversation();
    conv->show_face(1, 0);
    conv->show_npc_message("Hi.");
    // If the text were not pending here, the last check would pass even with a prompt that did
    // nothing.
    ASSERT_TRUE(conv->has_pending_text());
    key(key_escape);
    const Usecode_value n =
        m.call(&Usecode_internal::UI_input_numeric_value,
               {Usecode_value(1), Usecode_value(10), Usecode_value(1), Usecode_value(5)});
    // Escape answers 0, not one of the numbers handed to the prompt.
    EXPECT_EQ(n.get_int_value(), 0);
    EXPECT_FALSE(conv->has_pending_text());
}

TEST_F(Talk, ItemTextsWaitWhileAFaceHasUnreadText) {
    build();
    Talk_machine m("function 0x100\n ret\n");
    Conversation *conv = m.get_conversation();
    Effects_manager *eman = gw->get_effects();
    auto obj = std::make_unique<Ireg_game_object>(500, 0, 0, 0);
    const Usecode_value ref = m.object_value(obj.get());
    conv->show_face(1, 0);
    conv->show_npc_message("Hi.");
    m.call(&Usecode_internal::UI_item_say, {ref, Usecode_value("Ouch")});
    // The unread "Hi." keeps the item's text from appearing. The same call is made again once the
    // text is marked read, and then it does appear.
    EXPECT_EQ(eman->find_item_text(obj.get()), nullptr);
    conv->clear_pending_text();
    m.call(&Usecode_internal::UI_item_say, {ref, Usecode_value("Ouch")});
    EXPECT_NE(eman->find_item_text(obj.get()), nullptr);
    {
        // The block limits the changed game type to the clearing; the old type is back for the
        // check.
        Game_type_scope scope(SECOND_GAME_PART);
        m.call(&Usecode_internal::UI_clear_item_say, {ref});
    }
    EXPECT_EQ(eman->find_item_text(obj.get()), nullptr);
}

TEST(TextIntrinsics, AOrAn) {
    Talk_machine m("function 0x100\n ret\n");
    // The letter y counts as a vowel, capitals count like small letters, and a number gets "an" as
    // well.
    struct Case {
        Usecode_value word;
        const char *want;
    } cases[] = {
        {Usecode_value("apple"), "an"}, {Usecode_value("sword"), "a"}, {Usecode_value("yew"), "an"},
        {Usecode_value("Ulm"), "an"},   {Usecode_value(""), "an"},     {Usecode_value(5), "an"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(m.call(&Usecode_internal::UI_a_or_an, {c.word}).get_str_value(), c.want)
            << c.want;
}

TEST(TextIntrinsics, MessagesToTheStandardOutput) {
    Talk_machine m("function 0x100\n ret\n");
    Usecode_value arr(2, nullptr);
    // The first element is the format and the rest are its values. With only the 5 to insert, both
    // %s print it, while %d and the lone % at the end come out unchanged.
    arr.put_elem(0, Usecode_value("%s and %s, 100%d %"));
    arr.put_elem(1, Usecode_value(5));
    Usecode_value inner(2, nullptr);
    inner.put_elem(0, Usecode_value(7));
    inner.put_elem(1, Usecode_value("x"));
    // Of this array only "y" is printed; the array nested in it adds nothing. The value without
    // text before it prints nothing either.
    Usecode_value outer(2, nullptr);
    outer.put_elem(0, Usecode_value("y"));
    outer.put_elem(1, inner);
    struct Case {
        Usecode_internal::Intrinsic fn;
        std::vector<Usecode_value> args;
        std::string out;
    } cases[] = {
        {&Usecode_internal::UI_printf, {arr}, "\n5 and 5, 100%d %"},
        {&Usecode_internal::UI_error_message, {Usecode_value(3), Usecode_value("b")}, "3b\n"},
        {&Usecode_internal::UI_error_message,
         {Usecode_value(static_cast<const char *>(nullptr)), outer},
         "y\n"},
    };
    for (const Case &c : cases) {
        // Only one capture can be open at a time, so each case must fetch its output before the
        // next begins.
        testing::internal::CaptureStdout();
        m.call(c.fn, c.args);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    }
}

} // namespace
