/*
 * Runs the screen side of a conversation: the speakers' faces with their text boxes, and the
 * avatar's face with the answers to click. show_face fills a slot and makes it the current
 * speaker, and show_npc_message then pages text into that slot's box. The answer list is edited by
 * text and can be set aside on a stack. Painting the choices records a rectangle for each, which
 * locate_answer later matches against a click. The slots, those rectangles and avatar_face are the
 * shared state from which paint redraws everything.
 */
#include "usecode/conversation.h"

#include <algorithm>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "usecode/useval.h"
#include "video/ibuf8.h"
#include "video/palette.h"

namespace {

// Measuring and painting share this font, so that line heights and choice widths agree with what
// is drawn.
constexpr int conv_font = 0;

// The line height of the conversation font.
int line_height() {
    return Game_singletons::sman ? Game_singletons::sman->get_text_height(conv_font) : 0;
}

Rectangle screen_rect() {
    return Game_singletons::gwin ? Game_singletons::gwin->get_win_rect() : Rectangle();
}

int text_shading() {
    return Game_singletons::gwin ? Game_singletons::gwin->get_text_bg() : -1;
}

// A negative result is minus the number of characters placed before the box was full; otherwise it
// is the height used. Without a shape manager it is 0, which ends the paging loop of
// show_npc_message at once.
int paint_box(const char *text, const Rectangle &r, int lead, bool pbreak) {
    return Game_singletons::sman
               ? Game_singletons::sman->paint_text_box(conv_font, text, r.x, r.y, r.w, r.h, lead,
                                                       pbreak, text_shading())
               : 0;
}

void repaint_world() {
    if (Game_singletons::gwin)
        Game_singletons::gwin->paint();
}

} // namespace

// Skins 0 to 2 have their frames in pairs, female first: skin 1 gives 2 for a female and 3 for a
// male. For other skins the order is reversed, 0 for a male and 1 for a female.
int Conversation::avatar_face_frame(int skin, bool female) {
    const int f = female ? 1 : 0;
    switch (skin) {
        case 0:
            return 1 - f;
        case 1:
            return 3 - f;
        case 2:
            return 5 - f;
        default:
            return f;
    }
}

void Conversation::show_face(int shape, int frame, int slot) {
    ShapeID face(shape, frame, SF_FACES_VGA);
    if (pal && pal->get_brightness() >= 300)
        pal->select(-1, 100);
    Actor *avatar = gwin ? gwin->get_main_actor() : nullptr;
    if (avatar) {
        const int skin = avatar->get_skin_color();
        const bool female = avatar->get_type_flag(Actor::female_type_flag);
        if (Game::get_game_type() != SECOND_GAME_PART) {
            // Only the picture changes here. shape stays 0 and is stored as face_num, so
            // remove_face(0) still finds the avatar's face.
            if (shape == 0 && skin != 3)
                face = ShapeID(21, avatar_face_frame(skin, female), SF_GAME_FLX);
        } else {
            // Here shape itself is replaced, so face_num records the new number. This comes before
            // the test for 0, because the replacement may be 0 and then needs the avatar's own
            // frame.
            if (shape == 28 && avatar->get_flag(Actor::tovrin))
                shape = avatar->get_face_shapenum();
            if (shape == 0)
                face = ShapeID(avatar->get_flag(Actor::tattooed) ? 299 : 0,
                               avatar_face_frame(skin, female), SF_FACES_VGA);
            else
                face = ShapeID(shape, frame, SF_FACES_VGA);
        }
    }
    // A face already on screen only becomes the current speaker again. The match is by number
    // alone, so a different frame does not change the picture, and no number ever fills two slots.
    for (int i = 0; i < max_faces; ++i)
        if (face_info[i] && face_info[i]->face_num == shape) {
            last_face_shown = i;
            return;
        }
    if (num_faces == max_faces)
        remove_slot_face(1);
    if (slot == -1)
        slot = num_faces;
    if (slot < 0 || slot >= max_faces)
        return;
    const Face_slot *prev = slot > 0 ? face_info[slot - 1].get() : nullptr;
    // num_faces counts filled slots, so replacing a face in its slot leaves it unchanged.
    if (face_info[slot])
        face_info[slot].reset();
    else
        ++num_faces;
    face_info[slot] = std::make_unique<Face_slot>();
    Face_slot &info = *face_info[slot];
    last_face_shown = slot;
    info.face = face;
    info.face_num = shape;

    // A negative shape is a speaker without a picture. It still gets a 32 by 32 area, so its text
    // box has a place.
    Shape_frame *fr = shape >= 0 ? info.face.get_shape() : nullptr;
    const int face_w = fr ? fr->get_xleft() + fr->get_xright() + 1 : 32;
    const int face_h = fr ? fr->get_yabove() + fr->get_ybelow() + 1 : 32;
    const Rectangle sbox = screen_rect();
    const int text_height = line_height();
    int top = 1;
    if (prev) {
        // The new face goes two text lines below the lower of the previous text and face. With
        // text ending at 34, the face at 51 and lines of 8, top is 67. If the face would then run
        // off a screen 200 high, it moves up: a face of 140 gets top 59.
        top = std::max(prev->text_rect.y + prev->last_text_height,
                       prev->face_rect.y + prev->face_rect.h) +
              2 * text_height;
        if (top + face_h > sbox.h - 1)
            top = sbox.h - face_h - 1;
    }
    info.face_rect = Rectangle(8, top, face_w + 4, face_h + 4).intersect(sbox);
    const Rectangle &fbox = info.face_rect;
    // On a screen 320 wide, a face area at x 8 and 44 wide gives text from x 55, 262 wide, which
    // leaves 3 pixels free at the right edge.
    info.text_rect =
        Rectangle(fbox.x + fbox.w + 3, fbox.y + 3, sbox.w - fbox.x - fbox.w - 6, 4 * text_height)
            .intersect(sbox);
    // When a wide face or the screen's edge leaves too little room, the text goes to the middle of
    // the screen, over whatever is there: on 320 by 200, a box of 160 by 50 at 80, 100.
    if (info.text_rect.w < 16 || info.text_rect.h < 16)
        info.text_rect = Rectangle(sbox.w / 4, sbox.h / 2, sbox.w / 2, sbox.h / 4);
    // Until a message has been measured the box counts as full, so a face placed below this one
    // keeps clear of it.
    info.last_text_height = info.text_rect.h;
    Image_buffer8 *ib = gwin ? gwin->get_win_ib8() : nullptr;
    if (ib)
        ib->set_clip(0, 0, sbox.w, sbox.h);
    // Faces only: the new slot has no message yet, and show_npc_message paints the text.
    paint_faces(false);
    if (ib)
        ib->clear_clip();
}

void Conversation::remove_slot_face(int slot) {
    if (slot < 0 || slot >= max_faces || !face_info[slot])
        return;
    // The rectangles are needed for the repaint, so they are marked before the slot is freed.
    if (gwin) {
        gwin->add_dirty(face_info[slot]->face_rect);
        gwin->add_dirty(face_info[slot]->text_rect);
    }
    face_info[slot].reset();
    --num_faces;
    // The filled slot with the highest index becomes the speaker. With none left the value is -1,
    // and show_npc_message does nothing.
    if (last_face_shown == slot) {
        last_face_shown = -1;
        for (int i = max_faces - 1; i >= 0; --i)
            if (face_info[i]) {
                last_face_shown = i;
                break;
            }
    }
}

void Conversation::remove_face(int shape) {
    for (int i = 0; i < max_faces; ++i)
        if (face_info[i] && face_info[i]->face_num == shape) {
            remove_slot_face(i);
            return;
        }
}

// Only the faces go. The answers, the saved lists and the avatar's area stay, and nothing is
// marked for repainting.
void Conversation::end_conversation() {
    for (auto &f : face_info)
        f.reset();
    num_faces = 0;
    last_face_shown = -1;
}

void Conversation::show_npc_message(const char *msg) {
    if (last_face_shown < 0 || !face_info[last_face_shown] || !msg)
        return;
    Face_slot &info = *face_info[last_face_shown];
    // paint draws info.text, so the old message is emptied before the screen is redrawn.
    info.text.clear();
    repaint_world();
    std::string rest = msg;
    int height;
    // Each negative result is one full page. If -120 comes back for 300 characters, the first 120
    // are shown until a click and the other 180 go round again. info refers into the slot, so this
    // face must stay in place during the wait.
    while ((height = paint_box(rest.c_str(), info.text_rect, -1, true)) < 0) {
        const size_t placed = static_cast<size_t>(-height);
        // A box that takes no character would page forever: show the rest.
        if (placed == 0 || placed >= rest.size())
            break;
        // Only the page on show is stored, so a repaint during the wait does not draw the text
        // that follows it.
        info.text = rest.substr(0, placed);
        repaint_world();
        int x, y;
        wait_for_click(x, y, 0, nullptr, false, this);
        repaint_world();
        rest.erase(0, placed);
    }
    // A negative height is left only when the loop gave up on paging; the box then counts as full.
    info.last_text_height = height < 0 ? info.text_rect.h : height;
    info.text = rest;
    // The last page is not waited for here. The flag stays set until clear_pending_text, which
    // painting the choices also calls.
    info.text_pending = true;
    if (gwin)
        gwin->set_painted();
}

bool Conversation::has_pending_text() const {
    for (const auto &f : face_info)
        if (f && f->text_pending)
            return true;
    return false;
}

void Conversation::clear_pending_text() {
    for (auto &f : face_info)
        if (f)
            f->text_pending = false;
}

void Conversation::show_avatar_choices(int num_choices, const char *const *choices) {
    Actor *avatar = gwin ? gwin->get_main_actor() : nullptr;
    const bool second = Game::get_game_type() == SECOND_GAME_PART;
    ShapeID face(avatar ? avatar->get_face_shapenum() : 0, 0, SF_FACES_VGA);
    if (avatar) {
        const int skin = avatar->get_skin_color();
        const bool female = avatar->get_type_flag(Actor::female_type_flag);
        if (second) {
            // A female of skin 3 shares shape 28 with the flagged avatar, and a male of skin 3
            // gets 298. Others keep their own face number, except that 0 becomes 299 when
            // tattooed.
            if (avatar->get_flag(Actor::tovrin) || (skin == 3 && female))
                face = ShapeID(28, 0, SF_FACES_VGA);
            else if (skin == 3)
                face = ShapeID(298, 0, SF_FACES_VGA);
            else
                face = ShapeID(avatar->get_face_shapenum() == 0 && avatar->get_flag(Actor::tattooed)
                                   ? 299
                                   : avatar->get_face_shapenum(),
                               avatar_face_frame(skin, female), SF_FACES_VGA);
        } else if (skin >= 0 && skin <= 2 && Game::get_game_type() == FIRST_GAME_PART) {
            face = ShapeID(21, avatar_face_frame(skin, female), SF_GAME_FLX);
        } else {
            face.set_frame(female ? 1 : 0);
        }
    }
    const Face_slot *last_npc = nullptr;
    for (int i = 0; i < max_faces && face_info[i]; ++i)
        last_npc = face_info[i].get();
    Shape_frame *fr = face.get_shape();
    const int face_w = fr ? fr->get_xleft() + fr->get_xright() + 1 : 32;
    const int face_h = fr ? fr->get_yabove() + fr->get_ybelow() + 1 : 32;
    const Rectangle sbox = screen_rect();
    const int text_height = line_height();
    int x, y;
    if (second) {
        // Removing slot 1 may free the slot last_npc points to, so this branch must not use
        // last_npc for its layout.
        if (num_faces == max_faces)
            remove_slot_face(1);
        x = 8;
        y = sbox.h - face_h - 2;
    } else if (last_npc) {
        // The avatar sits to the right of the last speaker's face and one text line below the
        // lower end of that face and its text.
        x = last_npc->face_rect.x + last_npc->face_rect.w + 4;
        y = std::max(last_npc->text_rect.y + last_npc->last_text_height,
                     last_npc->face_rect.y + last_npc->face_rect.h) +
            text_height;
    } else {
        x = 16;
        y = sbox.h - face_h - 3 * text_height;
    }
    avatar_face = Rectangle(x, y, face_w, face_h).intersect(sbox);
    // Shapes are painted by their origin, not their corner: with 20 pixels left of the origin, a
    // corner at x 16 means painting at 36.
    if (fr && fr->get_data() && sman)
        sman->paint_shape(avatar_face.x + fr->get_xleft(), avatar_face.y + fr->get_yabove(), fr);

    const int box_x = avatar_face.x + avatar_face.w + 8;
    const Rectangle tbox =
        Rectangle(box_x, avatar_face.y + 4, sbox.w - 8 - box_x, 5 * text_height).intersect(sbox);
    // Entry i belongs to choice i, so the index found by locate_answer is also the number of the
    // choice. One spare entry follows the last.
    conv_choices.assign(static_cast<size_t>(num_choices) + 1, Rectangle());
    const int space_width = sman ? sman->get_text_width(conv_font, " ") : 0;
    int penx = 0, peny = 0;
    for (int i = 0; i < num_choices; ++i) {
        // The leading character is part of the measured width, so a click on it picks the choice
        // too. With the text cut to 254, a line has at most 255 characters.
        std::string line(1, static_cast<char>(127));
        line += std::string(choices[i]).substr(0, 254);
        const int width = sman ? sman->get_text_width(conv_font, line.c_str()) : 0;
        // In a box 200 wide, a choice of 60 at pen position 150 moves to the next row. The test
        // for penx > 0 lets a choice wider than the box stay on the row it starts, instead of
        // leaving an empty row above it.
        if (penx > 0 && penx + width >= tbox.w) {
            penx = 0;
            peny += text_height - 1;
        }
        // The space after a choice is left out of its rectangle, so a click between two choices
        // hits neither.
        conv_choices[static_cast<size_t>(i)] =
            Rectangle(tbox.x + penx, tbox.y + peny, width, text_height).intersect(sbox);
        // The area grows over each choice, so that hide_avatar_choices can mark face and answers
        // for repainting as one rectangle.
        avatar_face = avatar_face.add(conv_choices[static_cast<size_t>(i)]);
        if (sman)
            sman->paint_text_box(conv_font, line.c_str(), tbox.x + penx, tbox.y + peny,
                                 width + space_width, text_height, 0, false, text_shading());
        penx += width + space_width;
    }
    avatar_face.enlarge(6);
    avatar_face = avatar_face.intersect(sbox);
    clear_pending_text();
    if (gwin)
        gwin->set_painted();
}

void Conversation::show_avatar_choices() {
    // Copies, as the painting may not hold on to the list.
    const std::vector<std::string> copy = answers;
    // These pointers lead into the strings of copy, which must stay unchanged until the call
    // returns.
    std::vector<const char *> ptrs;
    ptrs.reserve(copy.size());
    for (const std::string &s : copy)
        ptrs.push_back(s.c_str());
    show_avatar_choices(static_cast<int>(ptrs.size()), ptrs.data());
}

void Conversation::hide_avatar_choices() {
    // Marked before the width is cleared, as the rectangle is needed whole. Width 0 then tells
    // paint that no choices are up.
    if (gwin)
        gwin->add_dirty(avatar_face);
    avatar_face.w = 0;
}

// Matches against the rectangles of the last painting. The index fits answers only while that list
// has not changed since.
int Conversation::locate_answer(int x, int y) const {
    for (size_t i = 0; i < conv_choices.size(); ++i) {
        const Rectangle &r = conv_choices[i];
        if (r.w == 0)
            break;
        if (r.has_point(x, y))
            return static_cast<int>(i);
    }
    return -1;
}

int Conversation::find_answer(const char *str) const {
    if (!str)
        return -1;
    for (size_t i = 0; i < answers.size(); ++i)
        if (answers[i] == str)
            return static_cast<int>(i);
    return -1;
}

void Conversation::remove_answer_text(const std::string &s) {
    // Removing the first match is enough, because add_answer_text takes out an equal text before
    // it appends.
    auto it = std::find(answers.begin(), answers.end(), s);
    if (it != answers.end())
        answers.erase(it);
}

void Conversation::add_answer_text(const std::string &s) {
    // An answer added again moves to the end: adding "name" to name, job, bye gives job, bye,
    // name.
    remove_answer_text(s);
    answers.push_back(s);
}

void Conversation::add_answer(const char *str) {
    if (str)
        add_answer_text(str);
}

void Conversation::add_answer(const Usecode_value &val) {
    if (val.is_array()) {
        // Arrays inside arrays are followed to their texts; elements that are neither array nor
        // text are skipped.
        for (int i = 0; i < val.get_array_size(); ++i)
            add_answer(val.get_elem(i));
    } else if (val.has_text()) {
        add_answer_text(val.get_str_value());
    }
}

void Conversation::remove_answer(const char *str) {
    if (str)
        remove_answer_text(str);
}

void Conversation::remove_answer(const Usecode_value &val) {
    if (val.is_array()) {
        // This goes one level deep, unlike add_answer, and tests each element itself for text.
        for (int i = 0; i < val.get_array_size(); ++i) {
            const Usecode_value &e = val.get_elem(i);
            if (e.has_text())
                remove_answer_text(e.get_str_value());
        }
    } else if (val.has_text()) {
        remove_answer_text(val.get_str_value());
    }
}

void Conversation::push_answers() {
    answer_stack.push_back(answers);
    answers.clear();
}

void Conversation::pop_answers() {
    // Without a matching push_answers the current list stays as it is.
    if (answer_stack.empty())
        return;
    answers = std::move(answer_stack.back());
    answer_stack.pop_back();
    repaint_world();
}

void Conversation::paint_faces(bool text) {
    if (num_faces == 0)
        return;
    for (auto &slot : face_info) {
        if (!slot)
            continue;
        Face_slot &f = *slot;
        Shape_frame *fr = f.face_num >= 0 ? f.face.get_shape() : nullptr;
        if (fr && fr->get_data() && sman)
            sman->paint_shape(f.face_rect.x + fr->get_xleft(), f.face_rect.y + fr->get_yabove(), fr,
                              fr->is_rle());
        // The stored text is laid out with the same box and spacing as in show_npc_message, so a
        // redraw matches the first painting.
        if (text)
            paint_box(f.text.c_str(), f.text_rect, -1, true);
    }
}

void Conversation::paint() {
    paint_faces(true);
    // The choices are laid out afresh from the current answers, after the faces they are placed
    // against. This renews the click rectangles and clears the pending flags as well.
    if (avatar_face.w)
        show_avatar_choices();
}
