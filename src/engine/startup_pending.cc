// Services that start-up calls but whose units are not in the engine yet.
// Each stops start-up with a message saying what is missing, so nothing
// ever runs on a made-up result.
#include <cerrno>
#include <memory>
#include <string>

#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "files/exceptions.h"
#include "games/qmgame.h"
#include "games/startmenu.h"
#include "games/tqgame.h"

namespace {

[[noreturn]] void missing(const std::string &what) {
    errno = 0; // no system call failed
    // TODO(menus): the start menu and its set-up screen; until then choosing
    // a game needs --tq, --qm or --game.
    throw quarn_exception(what + " is not part of this build yet");
}

} // namespace

Start_menu::Start_menu(Game_window *g) : gwin(g) {}
Start_menu::~Start_menu() = default;

int Start_menu::run() {
    // What the menu would offer, so a run without game data says what it found.
    TQ_Game::is_installed();
    QM_Game::is_installed();
    missing("The start menu (start with --tq, --qm or --game NAME)");
}
