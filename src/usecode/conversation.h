// What a scripted conversation shows over the game window: up to two
// speakers' portraits with their words beside them, and the avatar's
// portrait with the answers the player may pick; also the answer list the
// scripts build and the stack of saved lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/rect.h"
#include "engine/modal_loops.h"
#include "engine/singles.h"
#include "shapes/shapeid.h"

class Usecode_value;

class Conversation : public Game_singletons, public Paintable {
public:
    // One face on screen.
    struct Face_slot {
        ShapeID face;
        int face_num = -1; // the number the script asked for; < 0 draws none
        bool text_pending = false;
        Rectangle face_rect;
        Rectangle text_rect;
        int last_text_height = 0;
        std::string text;
    };

    Conversation() = default;
    ~Conversation() override = default;
    Conversation(const Conversation &) = delete;
    Conversation &operator=(const Conversation &) = delete;

    // The skin-colour portrait frame of the avatar.
    static int avatar_face_frame(int skin, bool female);

    // Slot 0 or 1, or -1 for the next free one.
    void show_face(int shape, int frame, int slot = -1);
    void remove_slot_face(int slot);
    void remove_face(int shape);
    // Drops the faces without repainting anything.
    void end_conversation();
    // Shows the words beside the speaking face, a page at a time with a
    // click between pages.
    void show_npc_message(const char *msg);
    bool has_pending_text() const;
    void clear_pending_text();
    void show_avatar_choices(int num_choices, const char *const *choices);
    void show_avatar_choices();
    void hide_avatar_choices();
    // The answer drawn at the screen point, or -1.
    int locate_answer(int x, int y) const;

    int find_answer(const char *str) const;
    void add_answer(const char *str);
    void add_answer(const Usecode_value &val);
    void remove_answer(const char *str);
    void remove_answer(const Usecode_value &val);
    void push_answers();
    // The caller checks that the stack is not empty.
    void pop_answers();
    void clear_answers() { answers.clear(); }
    bool answer_stack_empty() const { return answer_stack.empty(); }

    void paint() override;

    int get_num_answers() const { return static_cast<int>(answers.size()); }
    const std::string &get_answer(int i) const { return answers[static_cast<size_t>(i)]; }
    const std::vector<std::string> &get_answers() const { return answers; }
    int get_num_faces_on_screen() const { return num_faces; }
    // The speaking slot, -1 for none.
    int get_last_face_shown() const { return last_face_shown; }
    void set_last_face_shown(int slot) { last_face_shown = slot; }
    // The slot, or null when it holds no face.
    const Face_slot *get_slot(int i) const {
        return i >= 0 && i < max_faces ? face_info[i].get() : nullptr;
    }
    const Rectangle &get_choices_area() const { return avatar_face; }
    const std::vector<Rectangle> &get_choice_rects() const { return conv_choices; }

    static constexpr int max_faces = 2;

private:
    void paint_faces(bool text);
    void remove_answer_text(const std::string &s);
    void add_answer_text(const std::string &s);

    std::unique_ptr<Face_slot> face_info[max_faces];
    int num_faces = 0;
    int last_face_shown = -1;
    Rectangle avatar_face;               // width 0: no choices shown
    std::vector<Rectangle> conv_choices; // ended by an all-zero rectangle
    std::vector<std::string> answers;
    std::vector<std::vector<std::string>> answer_stack;
};
