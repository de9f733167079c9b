/*
 * Asks a question and reports yes or no. The static ask builds the box and has the gump manager
 * run it; a button or a key ends in set_answer, which stores the answer and marks the box done.
 * The mouse handlers share pushed, set on the press and cleared on the release.
 */
#include "gumps/yesno.h"

#include "engine/game.h"
#include "engine/gamewin.h"
#include "gumps/gump_manager.h"
#include "shapes/shapeman.h"

namespace {
int shape_named(const char *name) {
    Game *game = Game::get_current();
    return game ? game->get_shape_by_name(name) : -1;
}
} // namespace

Yesno_button::Yesno_button(Yesno_gump *p, int px, int py, bool yes)
    : Gump_button(p, shape_named(yes ? "gumps/yesbtn" : "gumps/nobtn"), px, py),
      isyes(yes ? 1 : 0) {}

void Yesno_button::activate() {
    // The cast holds because the constructor takes only a Yesno_gump as parent.
    static_cast<Yesno_gump *>(parent)->set_answer(isyes);
}

Yesno_gump::Yesno_gump(const std::string &question)
    : Modal_gump(nullptr, shape_named("gumps/yesnobox")), text(question) {
    set_object_area(Rectangle(6, 6, 116, 30), 8, 64);
    yes_button = std::make_unique<Yesno_button>(this, 63, 45, true);
    no_button = std::make_unique<Yesno_button>(this, 84, 45, false);
}

Yesno_gump::~Yesno_gump() = default;

void Yesno_gump::set_answer(int a) {
    answer = a;
    done = true;
}

void Yesno_gump::paint() {
    paint_shape(x, y);
    yes_button->paint();
    no_button->paint();
    if (sman)
        sman->paint_text_box(2, text.c_str(), x + object_area.x, y + object_area.y, object_area.w,
                             object_area.h, 2);
    if (gwin)
        gwin->set_painted();
}

void Yesno_gump::mouse_down(int mx, int my) {
    if (yes_button->on_button(mx, my))
        pushed = yes_button.get();
    else if (no_button->on_button(mx, my))
        pushed = no_button.get();
    else
        pushed = nullptr;
    if (pushed)
        pushed->push();
}

void Yesno_gump::mouse_up(int mx, int my) {
    if (pushed) {
        // The button is released in any case, but it answers only if the mouse is still over it.
        pushed->unpush();
        if (pushed->on_button(mx, my))
            pushed->activate();
    }
    pushed = nullptr;
}

void Yesno_gump::key_down(int key) {
    if (key == 'y' || key == 'Y' || key == 13)
        set_answer(1);
    else if (key == 'n' || key == 'N' || key == 27)
        set_answer(0);
}

bool Yesno_gump::ask(const char *question) {
    Yesno_gump dlg(question ? question : "");
    // Starting from 0 makes no the result when there is no gump manager or run_modal returns zero.
    // An answer still at -1 also counts as no, since only 1 is yes.
    int answer = 0;
    if (gumpman && gumpman->run_modal(&dlg, 0, nullptr))
        answer = dlg.get_answer();
    return answer == 1;
}
