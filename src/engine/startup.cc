/*
 * Takes the program from its command line to the play loop and back out to an exit status.
 * quarn_main parses the options into globals, run_engine prepares the configuration, path keys and
 * checks, and init_engine opens the devices, creates the window and repeats the game choice until
 * a game agrees to play. An early end travels as a Startup_exit from init_engine to run_engine,
 * which turns it into a return value, while other exceptions go on to quarn_main. The owners at
 * file scope are emptied by Engine_teardown, so the configuration and the window last no longer
 * than run_engine.
 */
#include "engine/startup.h"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "audio/audio.h"
#include "cheats/cheat.h"
#include "config/command_options.h"
#include "config/configuration.h"
#include "effects/showcase.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "files/exceptions.h"
#include "files/j4file.h"
#include "files/utils.h"
#include "games/startmenu.h"
#include "handheld/gp2x.h"
#include "handheld/launcher.h"
#include "input/mouse.h"
#include "map/mapexport.h"
#include "map/savegame.h"
#include "quarn_flx_crc.h"
#include "shapes/fontmanager.h"
#include "version.h"
#include "video/imagewin.h"
#include "video/media.h"
#include "video/palette.h"

bool play_first_part = false;
bool play_second_part = false;
bool skip_game_menu = false;
std::string game_name = "default";
int buildmap_level = -1;
bool no_crc = false;
std::string config_file_name;

int quit_code = 0;
int volume_percent = 100;
bool touchscreen_present = false;
void *joystick_handle = nullptr;
bool trace_intrinsics = false;
int trace_scripts = 0;
bool trace_combat = false;
int save_compression_level = 1;

namespace {

const char builtin_data_dir[] =
    "/opt/gp2x-arm-linux/gcc-3.4.4-glibc-2.3.5/arm-gp2x-linux/share/quarn";

// Owners of what start-up creates; the teardown empties them in order.
std::unique_ptr<Game_window> game_window_owner;
std::unique_ptr<Mouse_pointer> mouse_pointer;
std::unique_ptr<Game> current_game_owner;
std::unique_ptr<Configuration> config_owner;

// Leaves run_engine with a status through its teardown (the media layer
// failed to start).
struct Startup_exit {
    // Becomes run_engine's return value. The struct derives from no exception class and its one
    // handler stands around init_engine, so throwing it from elsewhere in the run would get past
    // the handlers of quarn_main as well.
    int status;
};

void print_usage() {
    std::cerr << "Usage: quarn [--help|-h] [-v|--version] [-c configfile]\n"
              << "             [--tq|--qm] [--buildmap 0|1|2] [--nocrc]\n"
              << "--help\t\tShow this information\n"
              << "--version\tShow version info\n"
              << " -c configfile\tSpecify alternate config file\n"
              << "--tq\t\tSkip menu and run Tarquel\n"
              << "--qm\t\tSkip menu and run Quillomar\n"
              << "--nomenu\tSkip TQ/QM game menu\n"
              << "--game <game>\tRun original game\n"
              << "--buildmap\tCreate a fullsize map of the game world in j4map??.pcx\n"
              << "\t\t(0 = all roofs, 1 = no level 2 roofs, 2 = no roofs)\n"
              << "\t\tonly valid when used together with --tq or --qm\n"
              << "\t\t(WARNING: requires big amounts of RAM, HD space and time!)\n"
              << "--nocrc\t\tDon't check crc's of .flx files\n";
}

// The window icon: a ring with a tail on a transparent ground, in the
// engine's gold and dark blue.
void make_window_icon(unsigned char pixels[32 * 32], unsigned char palette[768]) {
    // The grey ramp leaves entry 0 black for the ground; entries 1 and 2 are overwritten next, at
    // bytes 3 to 5 and 6 to 8.
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<unsigned char>(i);
    }
    const unsigned char gold[3] = {232, 184, 48}, blue[3] = {24, 32, 96};
    for (int c = 0; c < 3; ++c) {
        palette[3 + c] = gold[c];
        palette[6 + c] = blue[c];
    }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int dx = x - 15, dy = y - 14, d2 = dx * dx + dy * dy;
            unsigned char p = 0;
            // Squared distances keep the test in integers: d2 from 81 to 169 is the gold ring,
            // anything smaller the blue inside. The point x 15, y 4 has dy -10 and d2 100, so it
            // is gold.
            if (d2 <= 13 * 13)
                p = d2 >= 9 * 9 ? 1 : 2;
            // The tail is a diagonal band in which y is 0 to 5 more than x, and it wins over the
            // disc. At x 18, y 22 d2 is 73, which alone would be blue, but x - y is -4 and the
            // pixel turns gold.
            if (x >= 18 && x <= 28 && y >= 22 && y <= 30 && (x - y >= -5 && x - y <= 0))
                p = 1; // the tail
            pixels[y * 32 + x] = p;
        }
}

// Tries the candidates in order and stops at the first that holds quarn.flx. Each one is put under
// <DATA> before the test, because the test looks through that key; on success the key is therefore
// already right for the callers that follow.
bool find_data_dir(const std::string &program_path) {
    std::string configured;
    config->value("config/disk/data_path", configured, builtin_data_dir);
    std::vector<std::string> candidates = {configured, builtin_data_dir, "data"};
    // The directory part keeps its slash, so "/games/quarn" adds "/games/data". A backslash is
    // looked for only when there is no forward slash.
    size_t slash = program_path.rfind('/');
    if (slash == std::string::npos)
        slash = program_path.rfind('\\');
    // A program path without a directory was started from the current
    // directory, whose "data" was the candidate before.
    if (slash != std::string::npos)
        candidates.push_back(program_path.substr(0, slash + 1) + "data");
    for (size_t i = 0; i < candidates.size(); ++i) {
        // Index 3 is the candidate next to the program, which exists only when the program path
        // had a directory. The three fixed ones are tried silently.
        if (i == 3)
            std::cerr << "dpath = " << candidates[i] << std::endl;
        add_path_key("<DATA>", candidates[i]);
        if (game_path_exists("<DATA>/quarn.flx"))
            return true;
    }
    return false;
}

// Prints a line for each engine archive whose checksum is wrong; true when
// all are right. The per-game archives are checked only when present.
bool check_archives() {
    const struct {
        const char *name;
        uint32_t crc;
        bool optional;
    } archives[] = {{"quarn.flx", QUARN_FLX_CRC, false},
                    {"quarn_tq.flx", QUARN_TQ_FLX_CRC, true},
                    {"quarn_qm.flx", QUARN_QM_FLX_CRC, true}};
    bool ok = true;
    for (const auto &a : archives) {
        const std::string path = std::string("<DATA>/") + a.name;
        if (a.optional && !game_path_exists(path))
            continue;
        // A mismatch does not end the loop, so one run names all the bad archives.
        if (compute_file_crc32(path) != a.crc) {
            std::cerr << a.name << " has a wrong checksum!" << std::endl;
            ok = false;
        }
    }
    return ok;
}

// A termination signal sets the engine's flag (or, where the media layer
// caught it, queues a quit request); only the main loop reads either, so
// start-up looks for both between its steps and ends.
void end_startup_if_terminated() {
    if (!termination_requested && !media_quit_requested())
        return;
    std::cerr << "Start-up ended: termination requested" << std::endl;
    // Unwinds init_engine into run_engine's handler. This function must therefore be called only
    // from within init_engine.
    throw Startup_exit{status_terminated};
}

// Why the chosen game's work directory is not one to continue, as the check
// of the game window found it.
std::string gamedat_problem() {
    // The first reason found is the one returned. When editing, the two file checks are left out
    // and only the identity is compared.
    if (!Game::is_editing()) {
        if (game_path_exists("<GAMEDAT>/j4nbuf.dat"))
            return "it holds j4nbuf.dat, left by an unfinished save";
        if (!game_path_exists("<GAMEDAT>/npc.dat"))
            return "it has no npc.dat";
    }
    size_t len = 0;
    std::unique_ptr<unsigned char[]> data;
    try {
        data = read_game_file("<GAMEDAT>/identity", len, 1 << 20);
    } catch (const file_exception &) {
        return "its identity file cannot be read";
    }
    // Only the first 256 bytes count, and the identity ends at the first 0x1a, carriage return or
    // line feed: "ABC\r\nrest" gives "ABC". With none of these find_first_of returns npos, and the
    // min keeps the whole text.
    std::string id(reinterpret_cast<const char *>(data.get()), len < 256 ? len : 256);
    id.resize(std::min(id.size(), id.find_first_of(std::string("\x1a\r\n", 3))));
    if (id.empty())
        return "its identity file is empty";
    std::unique_ptr<char[]> game_id;
    try {
        game_id = Game_window::get_instance()->get_game_identity("<STATIC>/initgame.dat");
    } catch (const quarn_exception &e) {
        return std::string("the game's initial game cannot be read: ") + e.what();
    }
    // A null identity from the window counts as a mismatch and is printed as an empty name, so the
    // pointer is tested before each use.
    if (!game_id || id != game_id.get())
        return "its identity '" + id + "' is not the game's ('" + (game_id ? game_id.get() : "") +
               "')";
    // Reached when the checks above find nothing wrong although the menu turned the directory
    // down.
    return "it cannot be used";
}

// Shutdown in its order, run however run_engine ends. The game type the
// chosen game set and the configuration's cheat switch go back as the run
// found them: a later run in the same process (tests) starts afresh.
struct Engine_teardown {
    Engine_teardown() = default;
    Engine_teardown(const Engine_teardown &) = delete;
    Engine_teardown &operator=(const Engine_teardown &) = delete;
    ~Engine_teardown() {
        // The game goes before the window it was started with. Further down, the shared mouse
        // pointer and config are set to null before their owners delete the objects, so neither is
        // left dangling.
        current_game_owner.reset();
        game_window_owner.reset();
        Mouse_pointer::set_pointer(nullptr);
        mouse_pointer.reset();
        Audio::destroy_instance();
        touchscreen_close();
        gp2x_hw_close();
        config = nullptr;
        config_owner.reset();
        cheat.set_enabled(cheats_were_enabled);
        Quarn_Game = game_type;
    }
    // Both values are taken when the object is constructed. run_engine does that before
    // cheat.load_setting() and the game choice, which would otherwise be what gets restored.
    const bool cheats_were_enabled = cheat.enabled();
    const int game_type = Quarn_Game;
};

} // namespace

// The explicit length 3 keeps the NUL in the searched set; built from the bare literal, the string
// would end before it. "tarquel" passes, while "a/b", ".." and the empty name fail.
bool is_plain_game_name(const std::string &name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

void reset_command_line_state() {
    // Has to run before the options are parsed, because the parsed values land in these same
    // globals.
    play_first_part = play_second_part = skip_game_menu = no_crc = false;
    game_name = "default";
    buildmap_level = -1;
    config_file_name.clear();
}

void reap_child(int) {
    // Signals merge: one SIGCHLD may stand for several children.
    const int saved = errno;
    // waitpid gives 0 when the remaining children still run and -1 when there are none, and either
    // ends the loop. The -1 also sets errno, which is why it is saved and restored: the handler
    // may interrupt code that is about to read it.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

void print_version_info(std::ostream &out) {
    out << "Quarn version " << quarn_version << std::endl
        << "Built at: " << __DATE__ << " " << __TIME__ << std::endl
        << "Compile-time options: "
        << "HAVE_ZIP_SUPPORT" << std::endl;
#if defined(__clang__)
    out << "Compiler: clang, version: " << __clang_version__ << std::endl;
#elif defined(__GNUC__)
    out << "Compiler: gcc, version: " << __VERSION__ << std::endl;
#else
    out << "Compiler: unknown, version: unknown" << std::endl;
#endif
    out << std::endl;
    std::string platform = "Linux";
    std::ifstream version("/proc/version");
    std::string line;
    // Keeps the text before the first '(', or the whole line when there is none. If the file
    // cannot be read, the plain "Linux" stays.
    if (version && std::getline(version, line))
        platform = line.substr(0, line.find('('));
    out << "Platform: " << platform << std::endl;
}

// Reads each path of the game from the configuration, with a default built from game_dir, and
// registers it under a key made of the upper-case name. For "tarquel" these are <TARQUEL_STATIC>,
// <TARQUEL_GAMEDAT>, <TARQUEL_SAVEGAME> and <TARQUEL_PATCH>. game_dir has to be settled first,
// since the others fall back on it.
void setup_game_paths(const std::string &name) {
    const std::string base = "config/disk/game/" + name;
    const std::string key = to_uppercase_copy(name);
    std::string game_dir;
    config->value(base + "/path", game_dir, ".");
    if (game_dir == ".")
        config->set(base + "/path", game_dir, true);

    std::string static_dir;
    config->value(base + "/static_path", static_dir, game_dir + "/static");
    add_path_key("<" + key + "_STATIC>", static_dir);

    std::string gamedat, home_game;
    config->value(base + "/gamedat_path", gamedat, "");
    const char *home = std::getenv("HOME");
    // The home directory is used only when no gamedat_path is configured, the game's directory has
    // no gamedat of its own and HOME is set. With HOME "/home/user" and the name "tarquel" the
    // work directory becomes "/home/user/.quarn/tarquel/gamedat".
    if (gamedat.empty() && !game_path_exists(game_dir + "/gamedat") && home) {
        make_game_dir(std::string(home) + "/.quarn", 0755);
        home_game = std::string(home) + "/.quarn/" + name;
        const int made = make_game_dir(home_game, 0755);
        // Copied at once, because the existence test that follows may change errno before the
        // message needs it.
        const int why = errno;
        // Existence decides, not the result of making it: a directory left by an earlier run
        // cannot be made again but is just as usable.
        if (game_path_exists(home_game)) {
            gamedat = home_game + "/gamedat";
            config->set(base + "/gamedat_path", gamedat, true);
        } else {
            // Said, so that saves in the game's own directory are no surprise.
            std::cerr << "Cannot make " << home_game << (made != 0 ? ": " : "")
                      << (made != 0 ? std::strerror(why) : "") << "; the work directory and saved "
                      << "games of '" << name << "' go in " << game_dir << std::endl;
            // An empty home_game tells the savegame step below to use the game's own directory as
            // well, so work files and saves stay together.
            home_game.clear();
        }
    }
    if (gamedat.empty())
        gamedat = game_dir + "/gamedat";
    add_path_key("<" + key + "_GAMEDAT>", gamedat);

    std::string savegame;
    if (!home_game.empty()) {
        config->value(base + "/savegame_path", savegame, home_game);
        // Stored because a later call finds gamedat_path already set and leaves home_game empty.
        // Without this entry that call would default to game_dir, and the saves made under the
        // home directory would no longer be found.
        config->set(base + "/savegame_path", savegame, true);
    } else {
        config->value(base + "/savegame_path", savegame, game_dir);
    }
    add_path_key("<" + key + "_SAVEGAME>", savegame);

    std::string patch;
    config->value(base + "/patch", patch, game_dir + "/patch");
    add_path_key("<" + key + "_PATCH>", patch);
}

// Ends in one of three ways: normally, with a game set up and ready for play_loop; with a
// Startup_exit that carries a status; or with an engine exception. It relies on config and the
// path keys that run_engine prepared.
void init_engine() {
    // Set again here because an earlier run in the same process may have lowered it for a touch
    // screen.
    volume_percent = 100;
    // The handheld's device glue; a desktop has none of its devices.
    if (handheld_present()) {
        gp2x_hw_open(1000, 16, 11025, 16, 1, 60, 1);
        std::cout << (patch_mmu() == 0 ? "Patching MMU ... OK!" : "Patching MMU ... FAILED :(")
                  << std::endl;
    }

    std::string error;
    if (!media_init(error)) {
        std::cerr << "Unable to initialize SDL: " << error << std::endl;
        throw Startup_exit{status_no_start};
    }
    // The static flag registers media_quit once per process, however many runs there are. If
    // atexit fails the flag stays false and the next run tries again.
    static bool quit_registered = false;
    if (!quit_registered && std::atexit(media_quit) == 0)
        quit_registered = true;

    media_set_key_repeat(500, 30);
    media_show_system_cursor(false);
    joystick_handle = media_open_joystick();

    touchscreen_present = touchscreen_open();
    // With a touch screen the sound starts at half volume, and volume_percent is set to the same
    // 50 that the device gets.
    if (touchscreen_present) {
        volume_percent = 50;
        gp2x_set_volume(50, 50);
    }

    unsigned char icon[32 * 32], icon_palette[768];
    make_window_icon(icon, icon_palette);
    media_set_window_icon(icon, icon_palette);

    int width = 320, height = 200, scale = 2;
    config->value_int("config/video/width", width, 320);
    config->value_int("config/video/height", height, 200);
    config->value_int("config/video/scale", scale, 2);
    std::string scaler_name, gamma_text[3];
    config->value("config/video/scale_method", scaler_name, "---");
    // An unknown name gives -1. The configuration is then set to "2xSaI", while scaler itself
    // stays -1 and goes to the window as such.
    const int scaler = Image_window::scaler_index_for_name(scaler_name);
    if (scaler == -1)
        config->set("config/video/scale_method", "2xSaI", true);
    const char *gamma_keys[3] = {"config/video/gamma/red", "config/video/gamma/green",
                                 "config/video/gamma/blue"};
    float gamma[3];
    for (int i = 0; i < 3; ++i) {
        config->value(gamma_keys[i], gamma_text[i], "1.0");
        // strtof reads as far as the text is a number and gives 0 if it does not start with one,
        // so "1.2x" counts as 1.2 and "abc" as 0.
        gamma[i] = std::strtof(gamma_text[i].c_str(), nullptr);
    }
    bool disable_fades = false;
    config->value_bool("config/video/disable_fades", disable_fades, false);

    // The map export needs no game window and so runs before one is made. Its result becomes the
    // exit status, and nothing after this point runs.
    if (buildmap_level >= 0)
        throw Startup_exit{export_world_map()};

    Image_window8::set_gamma(gamma[0], gamma[1], gamma[2]);
    game_window_owner = std::make_unique<Game_window>(width, height, scale, scaler);
    Game_window *gwin = game_window_owner.get();
    current_video_mode = find_video_mode(width, height, scale);

    Audio::create_instance();
    if (gwin->get_pal())
        gwin->get_pal()->set_fades_enabled(!disable_fades);
    media_clear_event_filter();
    media_show_system_cursor(false);
    current_game_owner.reset();

    // Any other named game needs its keys before the loop can choose it; tarquel and quillomar
    // already have theirs from run_engine.
    if (game_name != "default")
        setup_game_paths(game_name);
    store_path_keys();

    // Each pass chooses a game and shows its menu, and the loop ends when show_menu returns true.
    // A pass starts by dropping the previous game, its fonts and its files, so that a second
    // choice does not build on the first.
    for (;;) {
        end_startup_if_terminated();
        reset_path_keys();
        font_manager.reset();
        J4FileManager::get_ptr()->reset();
        current_game_owner.reset();

        int type;
        std::string title;
        // The order sets the precedence: --tq, then --qm, then --game, and the start menu only
        // when none of them applies.
        if (play_first_part) {
            type = FIRST_GAME_PART;
            play_first_part = false; // a later pass shows the start menu
        } else if (play_second_part) {
            type = SECOND_GAME_PART;
            play_second_part = false;
        } else if (buildmap_level < 0 && game_name != "default") {
            // Unlike the two switches, game_name is not cleared, so a later pass takes the same
            // game again instead of showing the start menu.
            type = NAMED_GAME;
            title = game_name;
        } else {
            Start_menu menu(gwin);
            type = menu.run();
            // A configured game chosen there needs its name like one from
            // the command line.
            if (type == NAMED_GAME)
                title = menu.chosen_game();
        }
        // title is filled only for NAMED_GAME; the other types pass null.
        current_game_owner = Game::create_game(type, title.empty() ? nullptr : title.c_str());
        if (Audio::get_ptr())
            Audio::get_ptr()->open_sfx_file();
        Game *game = current_game_owner.get();
        if (!game)
            throw quarn_exception("No game of type " + std::to_string(type));

        // What killed runs left in this game's directories is cleared
        // before anything looks at them.
        Savegame::recover_work_directory();

        bool skip_splash = false;
        config->value_bool("config/gameplay/skip_splash", skip_splash, false);
        // A named game may come without an intro, so its file is looked for first. The other types
        // try theirs whenever skip_splash is off.
        if (!skip_splash && (Quarn_Game != NAMED_GAME || game_path_exists("<STATIC>/intro.dat")))
            game->play_intro();
        end_startup_if_terminated();
        // Without a menu nobody can choose anything else: asking again would
        // find the same work directory for ever.
        const bool no_menu =
            skip_game_menu || (Game::is_editing() && !game_path_exists("<STATIC>/mainshp.flx"));
        const bool play = game->show_menu(skip_game_menu);
        end_startup_if_terminated();
        if (play)
            break;
        // A false result from show_menu normally leads to another pass. Without a menu it ends the
        // run instead, with the directory and the reason named so that the player can act on it.
        if (no_menu) {
            std::cerr << "Cannot start the game: the work directory "
                      << resolve_path_key("<GAMEDAT>") << " cannot be used: " << gamedat_problem()
                      << "." << std::endl
                      << "Move it away to start a new game there, or name another one in "
                      << "config/disk/game/" << Game::get_game_title() << "/gamedat_path."
                      << std::endl;
            throw Startup_exit{status_bad_gamedat};
        }
    }

    gwin->init_files(true);
    // The last look for a termination request during start-up; after this the play loop watches
    // for it.
    end_startup_if_terminated();
    gwin->read();
    gwin->setup_game();
}

int run_engine(const char *program_path) {
    print_version_info(std::cout);
    // Created before anything it has to release, so every return and exception below passes
    // through its destructor.
    Engine_teardown teardown;
    config_owner = std::make_unique<Configuration>();
    config = config_owner.get();
    if (!config_file_name.empty())
        config->read_config_file(config_file_name, "config");
    else
        config->read_local_config_file("quarn.cfg", "config");
    // Nothing is written or made for a game the configuration does not know.
    if (game_name != "default" && !config->key_exists("config/disk/game/" + game_name)) {
        std::cerr << "Error: no game '" << game_name << "' is configured: add config/disk/game/"
                  << game_name << "/path to " << config->filename() << std::endl;
        return status_refused;
    }

    // A null program path counts as empty, which merely leaves out the candidate next to the
    // program.
    if (!find_data_dir(program_path ? program_path : "")) {
        std::cerr << "Could not find 'quarn.flx' anywhere." << std::endl
                  << "Please make sure Quarn is correctly installed," << std::endl
                  << "and the Quarn data path is specified in the configuration file." << std::endl
                  << "(See the README file for more information)" << std::endl;
        return status_no_start;
    }

    std::string music;
    // The default lies under <DATA>, so this has to come after find_data_dir has settled that key.
    config->value("config/disk/music_path", music, resolve_path_key("<DATA>/music"));
    add_path_key("<MUSIC>", music);
    // These defaults are relative to the current directory; the paths of each game get their own
    // keys from setup_game_paths.
    add_path_key("<STATIC>", "static");
    add_path_key("<GAMEDAT>", "gamedat");
    add_path_key("<PATCH>", "patch");
    add_path_key("<SAVEGAME>", ".");

    std::cout << "Quarn path settings:" << std::endl
              << "Data          : " << resolve_path_key("<DATA>") << std::endl
              << "Digital music : " << resolve_path_key("<MUSIC>") << std::endl
              << std::endl;

    const bool archives_ok = check_archives();
    bool no_crc_key = false;
    config->value_bool("config/disk/no_crc", no_crc_key, false);
    // The switch and the configuration key each lift the refusal. The check has already run by
    // then, so wrong archives are still listed.
    no_crc = no_crc || no_crc_key;
    if (!archives_ok && !no_crc) {
        std::cerr << "This usually means the file(s) mentioned above are "
                  << "from a different version" << std::endl
                  << "of Quarn than this one. Please re-install Quarn" << std::endl
                  << std::endl
                  << "(Note: if you modified the .flx files yourself, "
                  << "you can skip this check" << std::endl
                  << "by passing the --nocrc parameter.)" << std::endl;
        return status_refused;
    }

    // With no game configured, tarquel gets an entry with the path from j4path. This must come
    // before the setup_game_paths calls, which store keys under config/disk/game themselves: after
    // them the list would no longer be empty and j4path would be ignored.
    if (config->list_keys_cstr("config/disk/game").empty()) {
        std::string j4path;
        config->value("config/disk/j4path", j4path, ".");
        config->set("config/disk/game/tarquel/path", j4path, true);
        config->set("config/disk/game/tarquel/title", "tarquel", true);
    }
    setup_game_paths("tarquel");
    setup_game_paths("quillomar");

    config->value_bool("config/debug/trace/intrinsics", trace_intrinsics, false);
    std::string trace;
    config->value("config/debug/trace/usecode", trace, "no");
    to_uppercase(trace);
    // Upper-casing makes the comparison independent of case: "yes" gives 1, "Verbose" gives 2, and
    // other text such as "on" gives 0.
    trace_scripts = trace == "YES" ? 1 : trace == "VERBOSE" ? 2 : 0;
    config->value_bool("config/debug/trace/combat", trace_combat, false);

    int level = 1;
    config->value_int("config/disk/save_compression_level", level, 1);
    // The cast lets one test catch both ends: -1 becomes a huge unsigned value and is replaced by
    // 1 just as 3 is, while 0, 1 and 2 stay. The corrected level is then written back to the
    // configuration.
    if (static_cast<unsigned>(level) > 2)
        level = 1;
    save_compression_level = level;
    config->set_int("config/disk/save_compression_level", level, true);

    cheat.load_setting();
    // Only Startup_exit is turned into a status here, such as status_no_start when the media layer
    // fails. Engine exceptions pass on to quarn_main, which prints them.
    try {
        init_engine();
    } catch (const Startup_exit &e) {
        return e.status;
    }
    Game_window *gwin = game_window_owner.get();
    // Has to wait until init_engine has created the window, whereas the setting itself was loaded
    // before it.
    cheat.bind(gwin);

    mouse_pointer = std::make_unique<Mouse_pointer>(gwin);
    mouse_pointer->select_frame(0);
    Mouse_pointer::set_pointer(mouse_pointer.get());

    bool show_effects = false;
    config->value_bool("config/debug/show_effects", show_effects, false);
    if (show_effects)
        start_effects_showcase(gwin);
    // play_loop reports through quit_code why it stopped: 2 rereads the game and plays on,
    // anything else ends the run. The reset to 0 keeps an old 2 from causing another reload.
    for (;;) {
        quit_code = 0;
        play_loop(&quit_code);
        if (quit_code != 2)
            break;
        if (mouse_pointer->is_onscreen())
            mouse_pointer->hide();
        gwin->reload_game();
    }
    return status_ok;
}

int quarn_main(int argc, char **argv) {
    struct sigaction sa = {};
    sa.sa_handler = reap_child;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets many interrupted system calls resume instead of failing with EINTR, and
    // SA_NOCLDSTOP keeps a merely stopped child from raising the signal.
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &sa, nullptr);
    install_termination_handler();

    reset_command_line_state();
    bool help = false, version = false;
    Command_options options;
    options.register_bool("-h", &help);
    options.register_bool("--help", &help);
    options.register_bool("/?", &help);
    options.register_bool("/h", &help);
    options.register_bool("--tq", &play_first_part);
    options.register_bool("--qm", &play_second_part);
    options.register_bool("--nomenu", &skip_game_menu);
    options.register_bool("-v", &version);
    options.register_bool("--version", &version);
    options.register_string("--game", &game_name, "default");
    options.register_int("--buildmap", &buildmap_level, -1);
    options.register_bool("--nocrc", &no_crc);
    options.register_string("-c", &config_file_name, "");
    options.parse_argv(argc, argv);

    // The order of these checks matters when switches are combined: help wins over the conflict of
    // --tq with --qm, and that conflict wins over the version.
    if (help) {
        print_usage();
        return status_refused;
    }
    if (play_first_part && play_second_part) {
        std::cerr << "Error: You may only specify either -tq or -qm!" << std::endl;
        return status_refused;
    }
    if (version) {
        print_version_info(std::cerr);
        return status_ok;
    }
    // The name becomes a directory under the home game directory and part of
    // configuration keys: one plain component only.
    if (game_name != "default" && !is_plain_game_name(game_name)) {
        std::cerr << "Error: --game needs the plain name of a configured game, not '" << game_name
                  << "'" << std::endl;
        return status_refused;
    }

    int status = status_error;
    try {
        // Unwinding destroys run_engine's locals before a handler starts, so the engine is already
        // torn down when the messages below are printed.
        status = run_engine(argc > 0 ? argv[0] : "");
    } catch (const quit_exception &e) {
        // A quit is no error and prints nothing; only a code other than 0 turns into status_error.
        status = e.get_code() == 0 ? status_ok : status_error;
    } catch (const quarn_exception &e) {
        std::cerr << "============================" << std::endl
                  << "An exception occured: " << std::endl
                  << e.what() << std::endl
                  << "errno: " << e.get_errno() << std::endl;
        // perror describes the current errno, which the teardown and the printing may have
        // changed, so the value kept in the exception is put back first. A 0 means that there is
        // no system error to describe.
        if (e.get_errno() != 0) {
            errno = e.get_errno();
            std::perror("Error Description");
        }
        std::cerr << "============================" << std::endl;
        status = status_error;
    } catch (const std::exception &e) {
        std::cerr << "An unexpected error ended Quarn: " << e.what() << std::endl;
        status = status_error;
    }
    // Start-up failures and the map export simply end; everything else goes back to the
    // handheld's menu when there is one. The media layer is shut down first
    // so the display is free for it.
    if (status == status_no_start || status == status_bad_gamedat || status == status_terminated ||
        buildmap_level >= 0)
        return status;
    media_quit();
    // Returns when there is no launcher to take over the process, and the status then goes to the
    // caller as usual.
    replace_with_launcher();
    return status;
}
