// Spoken text and answer choices: the say buffer cut into pages for the
// conversation, the click waits, the player's choice of an answer, faces
// and texts above objects, and the intrinsics that reach them.
#include <cstring>
#include <iostream>

#include "actors/actors.h"
#include "audio/audio.h"
#include "effects/effects.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/modal_loops.h"
#include "gumps/gump_manager.h"
#include "usecode/ucinternal.h"
#include "video/palette.h"

namespace {

void repaint() {
    if (Game_singletons::gwin)
        Game_singletons::gwin->paint();
}

} // namespace

// Cuts the buffer at '~' and waits for a click after each page so ended; a '*' at the start of a
// page is a wait of its own. "Hi~~*Bye" shows "Hi", waits, skips the second '~', waits again for
// the '*', then shows "Bye".
void Usecode_internal::say_string() {
    if (!has_say)
        return;
    // TODO(usecode): with a book open (the display intrinsics open one) the
    // whole buffer goes to its text (Text_gump::add_text).
    show_pending_text();
    // The text is taken out and the buffer reset before the first wait, because a script may run
    // during a wait and say something itself.
    const std::string text = std::move(say_buffer);
    clear_say_buffer();
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '*') {
            click_to_continue();
            ++pos;
            continue;
        }
        const size_t end = text.find('~', pos);
        // The last page gets no click here. If the conversation still holds it as pending, the
        // next show_pending_text does the waiting.
        if (end == std::string::npos) {
            conv->show_npc_message(text.substr(pos).c_str());
            break;
        }
        conv->show_npc_message(text.substr(pos, end - pos).c_str());
        click_to_continue();
        pos = end + 1;
        // Two '~' in a row make one break; a third would start an empty page with its own click.
        if (pos < text.size() && text[pos] == '~')
            ++pos;
    }
}

// With the palette faded out there is nothing to read, so the wait is skipped. The pending mark is
// cleared either way, or show_pending_text would ask again for the same page.
void Usecode_internal::click_to_continue() {
    if (!pal || !pal->is_faded_out()) {
        repaint();
        int x, y;
        char c;
        wait_for_click(x, y, 0, &c, false, conv.get());
    }
    conv->clear_pending_text();
}

// Called before faces change or go, so that the player can finish the current page first.
void Usecode_internal::show_pending_text() {
    // TODO(usecode): a book the display intrinsics opened turns its pages
    // here (Text_gump::next_page), a click after each.
    if (conv->has_pending_text())
        click_to_continue();
}

// Answers the zero-based index of the chosen answer and stores its text as the user choice, or
// gives -1 with no choice stored when the answers vanish during the wait.
int Usecode_internal::get_user_choice_num() {
    set_user_choice(nullptr);
    conv->show_avatar_choices();
    // An index is accepted only if it is below both the count taken before the wait and the count
    // after it, as the list may shrink meanwhile.
    int choice = -1, num = 0;
    do {
        // A script run during the wait may change the answers.
        num = conv->get_num_answers();
        repaint();
        int x, y;
        char chr = 0;
        // A wait that reports false stands for choosing "bye". If that gives no valid index, the
        // loop simply asks again.
        if (!wait_for_click(x, y, 0, &chr, false, conv.get())) {
            choice = conv->find_answer("bye");
        } else if (chr) {
            // With three answers the keys '1' to '3' give 0 to 2; other keys leave the choice as
            // it was.
            if (chr >= '1' && chr <= '0' + num)
                choice = chr - '1';
        } else {
            choice = conv->locate_answer(x, y);
        }
        // Without this exit the loop could never end, since no index is below a count of zero.
        if (conv->get_num_answers() == 0) {
            conv->hide_avatar_choices();
            return -1;
        }
    } while (choice < 0 || choice >= num || choice >= conv->get_num_answers());
    conv->hide_avatar_choices();
    set_user_choice(conv->get_answer(choice).c_str());
    return choice;
}

const char *Usecode_internal::get_user_choice() {
    // Avoids a wait in which nothing could be picked.
    if (conv->get_num_answers() == 0)
        return nullptr;
    if (get_user_choice_num() < 0)
        return nullptr;
    return get_user_choice_text();
}

// A slot of -1 names no particular place, while 0 and 1 do. An argument that is not an actor shows
// no face, though a pending page has been waited for by then.
void Usecode_internal::show_npc_face(const Usecode_value &arg1, const Usecode_value &arg2,
                                     int slot) {
    show_pending_text();
    Actor *npc = as_actor(get_item(arg1));
    if (!npc)
        return;
    int shape = npc->get_face_shapenum();
    const int frame = arg2.is_int() ? arg2.get_int_payload() : 0;
    // Only the first part sets the met flag here, and not for an actor numbered -1.
    if (Game::get_game_type() == SECOND_GAME_PART) {
        if (npc->get_npc_num() == 296)
            shape = -1;
    } else if (npc->get_npc_num() != -1) {
        npc->set_flag(Actor::met);
    }
    // No face on screen means that a conversation is just starting, so texts above objects are
    // taken away.
    if (conv->get_num_faces_on_screen() == 0 && eman)
        eman->remove_all_text();
    // Ending the conversation removes all faces, so this must come before show_face or the new
    // face would go with them.
    if (gumpman && gumpman->any_gump_open(true)) {
        gumpman->close_all_gumps(false);
        if (gwin)
            gwin->set_all_dirty();
        end_conversation();
    }
    if (gwin)
        gwin->paint_dirty();
    conv->show_face(shape, frame, slot);
}

void Usecode_internal::remove_npc_face(const Usecode_value &arg1) {
    show_pending_text();
    if (Actor *npc = as_actor(get_item(arg1)))
        conv->remove_face(npc->get_face_shapenum());
}

// The old text goes first, so texts do not pile up on one object. An empty or missing string
// leaves the old text alone, and the object value is returned in every case.
Usecode_value Usecode_internal::item_say(const Usecode_value &objval, const Usecode_value &strval) {
    Game_object *obj = get_item(objval);
    const char *str = strval.get_str_value();
    if (obj && str && *str && eman) {
        eman->remove_item_text(obj);
        eman->add_item_text(str, obj);
    }
    return objval;
}

// The intrinsics.

Usecode_value Usecode_internal::UI_show_npc_face(int, int, int, Usecode_value parms[12]) {
    show_npc_face(parms[0], parms[1], -1);
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_show_npc_face0(int, int, int, Usecode_value parms[12]) {
    show_npc_face(parms[0], parms[1], 0);
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_show_npc_face1(int, int, int, Usecode_value parms[12]) {
    show_npc_face(parms[0], parms[1], 1);
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_remove_npc_face(int, int, int, Usecode_value parms[12]) {
    remove_npc_face(parms[0]);
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_remove_npc_face0(int, int, int, Usecode_value[12]) {
    // The face is removed by slot, whoever it shows, so the arguments are not read.
    show_pending_text();
    conv->remove_slot_face(0);
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_remove_npc_face1(int, int, int, Usecode_value[12]) {
    show_pending_text();
    conv->remove_slot_face(1);
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_set_conversation_slot(int, int, int, Usecode_value parms[12]) {
    const int slot = int_arg(parms[0]);
    // Anything but 0 or 1 becomes -1: a script passing 2 selects no slot.
    conv->set_last_face_shown(slot == 0 || slot == 1 ? slot : -1);
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_init_conversation(int, int, int, Usecode_value[12]) {
    end_conversation();
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_end_conversation(int, int, int, Usecode_value[12]) {
    // The wait comes before the faces go, so the last page can still be read; afterwards the whole
    // window is marked for repainting.
    show_pending_text();
    conv->end_conversation();
    if (gwin)
        gwin->set_all_dirty();
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_add_answer(int, int, int, Usecode_value parms[12]) {
    conv->add_answer(parms[0]);
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_remove_answer(int, int, int, Usecode_value parms[12]) {
    conv->remove_answer(parms[0]);
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_push_answers(int, int, int, Usecode_value[12]) {
    conv->push_answers();
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_pop_answers(int, int, int, Usecode_value[12]) {
    // Popping with nothing pushed changes nothing. After a real pop the stored choice is dropped,
    // as it was made from the answers just replaced.
    if (!conv->answer_stack_empty()) {
        conv->pop_answers();
        set_user_choice(nullptr);
    }
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_clear_answers(int, int, int, Usecode_value[12]) {
    conv->clear_answers();
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_select_from_menu(int, int, int, Usecode_value[12]) {
    set_user_choice(nullptr);
    const char *choice = get_user_choice();
    // Built before the choice is cleared, because the pointer refers to the stored choice text.
    Usecode_value result(choice);
    set_user_choice(nullptr);
    return result;
}

// Gives a one-based position, so that 0 can mean no choice: index 0 becomes 1, and -1 becomes 0.
Usecode_value Usecode_internal::UI_select_from_menu2(int, int, int, Usecode_value[12]) {
    set_user_choice(nullptr);
    // No answer left to pick counts as none at all.
    const int result = conv->get_num_answers() == 0 ? 0 : get_user_choice_num() + 1;
    set_user_choice(nullptr);
    return Usecode_value(result);
}

Usecode_value Usecode_internal::UI_input_numeric_value(int, int, int, Usecode_value parms[12]) {
    const int n = gumpman
                      ? gumpman->prompt_for_number(int_arg(parms[0]), int_arg(parms[1]),
                                                   int_arg(parms[2]), int_arg(parms[3]), conv.get())
                      : 0;
    // The page shown with the prompt needs no further click once the number is in.
    conv->clear_pending_text();
    return Usecode_value(n);
}

Usecode_value Usecode_internal::UI_start_speech(int, int, int, Usecode_value parms[12]) {
    // Stored before playing is tried, so UI_get_speech_track reports the track even if it could
    // not be played. The script gets 1 only when playing started; otherwise the conversation is
    // ended and it gets 0.
    speech_track = int_arg(parms[0]);
    Audio *audio = Audio::get_ptr();
    if (speech_track >= 0 && audio && audio->play_speech(speech_track))
        return Usecode_value(1);
    end_conversation();
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_get_speech_track(int, int, int, Usecode_value[12]) {
    return Usecode_value(speech_track);
}

Usecode_value Usecode_internal::UI_item_say(int, int, int, Usecode_value parms[12]) {
    // While a page still waits for its click, no text is put above the object.
    if (!conv->has_pending_text())
        item_say(parms[0], parms[1]);
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_clear_item_say(int, int, int, Usecode_value parms[12]) {
    Game_object *obj = get_item(parms[0]);
    if (obj && eman)
        eman->remove_item_text(obj);
    return Usecode_value(0);
}

Usecode_value Usecode_internal::UI_a_or_an(int, int, int, Usecode_value parms[12]) {
    // Anything but a word starting with a consonant reads as "an".
    const char *s = parms[0].get_str_value();
    // Only the first letter decides: "apple" gives "an", but "hour" gives "a". The letter y counts
    // as a vowel.
    const bool a = s && *s && !std::strchr("aeiouyAEIOUY", *s);
    return Usecode_value(a ? "a" : "an");
}

namespace {

// One value of a message: integers in decimal, references as hexadecimal
// addresses, texts as they stand; array elements the same, one level deep.
void write_message_value(std::ostream &out, const Usecode_value &v, bool nested) {
    if (v.is_int()) {
        out << v.get_int_payload();
    } else if (v.is_ptr()) {
        // std::hex stays set on a stream, so without std::dec later integers would also come out
        // in hexadecimal.
        out << std::hex << v.get_ref() << std::dec;
    } else if (v.has_text()) {
        out << v.get_str_value();
    } else if (v.is_array() && !nested) {
        // Elements follow each other without a separator, so an array of 1 and 2 prints "12". An
        // array inside an array prints nothing.
        for (int i = 0; i < v.get_array_size(); ++i)
            write_message_value(out, v.get_elem(i), true);
    }
}

} // namespace

Usecode_value Usecode_internal::UI_error_message(int, int, int num_parms, Usecode_value parms[12]) {
    // num_parms may exceed the size of parms, as call_intrinsic drops the surplus values but
    // passes the full count.
    const int n = num_parms < c_num_intrinsic_args ? num_parms : c_num_intrinsic_args;
    for (int i = 0; i < n; ++i)
        write_message_value(std::cout, parms[i], false);
    std::cout << std::endl;
    return Usecode_value(0);
}

// Each "%s" takes the same second element: "%s and %s" with 5 prints "5 and 5". Further elements
// are ignored.
Usecode_value Usecode_internal::UI_printf(int, int, int, Usecode_value parms[12]) {
    const Usecode_value &v = parms[0];
    std::cout << '\n';
    if (v.is_array() && v.get_array_size() > 1 && v.get_elem(0).has_text()) {
        const char *fmt = v.get_elem(0).get_str_value();
        const Usecode_value &arg = v.get_elem(1);
        // The format's text is copied as it stands: only "%s" takes a value.
        for (const char *p = fmt; *p; ++p) {
            // Reading p[1] stays within the string, since at worst it is the closing zero.
            if (p[0] == '%' && p[1] == 's') {
                if (arg.is_int())
                    std::cout << arg.get_int_payload();
                else
                    arg.print(std::cout);
                ++p;
            } else {
                std::cout << *p;
            }
        }
    } else {
        // A lone value, or an array that does not start with a text and a second element, is
        // printed in its own form.
        v.print(std::cout);
    }
    std::cout.flush();
    return Usecode_value("");
}
