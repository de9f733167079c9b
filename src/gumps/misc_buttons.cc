/*
 * Small buttons that act on their parent window, on the game window or on one actor when
 * activated. The pushed state or the frame number selects the picture, so the handlers bring it
 * into line with the game state before they repaint. Missing managers, parents or actors turn an
 * action into a no-op or a default.
 */
#include "gumps/misc_buttons.h"

#include "actors/actors.h"
#include "actors/party.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "gumps/gump.h"
#include "gumps/gump_manager.h"

namespace {
int shape_named(const char *name) {
    Game *game = Game::get_current();
    return game ? game->get_shape_by_name(name) : 0;
}

void repaint_parent(Gump *parent) {
    if (!parent || !Game_singletons::gwin)
        return;
    parent->paint();
    Game_singletons::gwin->set_painted();
}
} // namespace

Checkmark_button::Checkmark_button(Gump *p, int px, int py)
    : Gump_button(p, shape_named("gumps/check"), px, py) {}

void Checkmark_button::activate() {
    if (parent)
        parent->close();
}

Heart_button::Heart_button(Gump *p, int px, int py)
    : Gump_button(p, shape_named("gumps/heart"), px, py) {}

void Heart_button::activate() {
    if (gumpman && parent)
        gumpman->open_gump(parent->get_owner(), shape_named("gumps/statsdisplay"));
}

Disk_button::Disk_button(Gump *p, int px, int py)
    : Gump_button(p, shape_named("gumps/disk"), px, py) {}

void Disk_button::activate() {
    // TODO(gumps): run the game menu (Gamemenu_gump) modally and delete it.
}

Combat_button::Combat_button(Gump *p, int px, int py)
    : Gump_button(p, shape_named("gumps/combat"), px, py) {
    pushed = gwin && gwin->in_combat_mode();
}

void Combat_button::activate() {
    if (!gwin)
        return;
    gwin->toggle_combat();
    pushed = gwin->in_combat_mode();
    repaint_parent(parent);
}

void Combat_button::paint() {
    // Read again at each paint, because combat can also be toggled without going through this
    // button.
    if (gwin)
        pushed = gwin->in_combat_mode();
    Gump_button::paint();
}

Halo_button::Halo_button(Gump *p, int px, int py, Actor *a)
    : Gump_button(p, shape_named("gumps/halo"), px, py), actor(a) {
    pushed = actor && actor->get_halo();
}

void Halo_button::activate() {
    if (!actor)
        return;
    const bool mark = !actor->get_halo();
    pushed = mark;
    repaint_parent(parent);
    actor->set_halo(mark);
    // Taking the halo away affects this actor alone; only granting it goes on to clear the others.
    // The main actor is cleared separately from the party list.
    if (!mark || !gwin)
        return;
    // At most one party member carries the halo.
    if (Actor *avatar = gwin->get_main_actor(); avatar && avatar != actor)
        avatar->set_halo(false);
    if (partyman)
        for (int i = 0; i < partyman->get_count(); i++)
            if (Actor *m = gwin->get_npc(partyman->get_member(i)); m && m != actor)
                m->set_halo(false);
}

Combat_mode_button::Combat_mode_button(Gump *p, int px, int py, Actor *a)
    : Gump_button(p, shape_named("gumps/combatmode"), px, py), actor(a) {
    set_frame(actor ? actor->get_attack_mode() : 0);
}

void Combat_mode_button::activate() {
    if (!actor)
        return;
    const bool avatar = gwin && actor == gwin->get_main_actor();
    // The main actor cycles through modes 0 to 9 and everyone else through 0 to 8: from 8 the main
    // actor goes to 9, while another member wraps to (8 + 1) % 9 = 0.
    const int mode = (get_framenum() + 1) % (avatar ? 10 : 9);
    set_frame(mode);
    clear_cached_frame();
    actor->set_attack_mode(mode);
    actor->set_attack_mode_chosen(true);
    repaint();
}

Cstats_button::Cstats_button(Gump *p, int px, int py)
    : Gump_button(p, shape_named("gumps/combat_stats"), px, py) {}

void Cstats_button::activate() {
    // One window shape per party size, in consecutive numbers: with three members in the list the
    // shape opened is the base plus 3, and with none it is the base itself.
    if (gumpman)
        gumpman->open_gump(nullptr,
                           shape_named("gumps/cstats/1") + (partyman ? partyman->get_count() : 0));
}
