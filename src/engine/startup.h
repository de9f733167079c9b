// The program's entry and outermost control: the command line, the
// configuration, the data directory and path keys, the check of the
// engine's own archives, the devices and the media layer, the game choice,
// the play loop and the shutdown.
#pragma once

#include <iosfwd>
#include <string>

// Exit statuses: what happened, for the caller of the program.
enum Quarn_status {
    status_ok = 0,           // play ended normally; -v
    status_refused = 1,      // help, both game switches, a bad --game name,
                             // archives with wrong checksums
    status_error = 2,        // an engine error ended the run
    status_bad_gamedat = 3,  // the chosen game's work directory cannot be used
    status_terminated = 143, // a termination signal ended start-up
    status_no_start = 255    // no data directory, or the media layer failed
};

// Command-line state.
extern bool play_first_part;
extern bool play_second_part;
extern bool skip_game_menu;
extern std::string game_name;
extern int buildmap_level;
extern bool no_crc;
extern std::string config_file_name;

// Engine-wide state set at start-up.
extern int quit_code; // 0 playing, 1 quit, 2 re-read the game
extern int volume_percent;
extern bool touchscreen_present;
extern void *joystick_handle;
extern bool trace_intrinsics;
extern int trace_scripts; // 0 off, 1 "YES", 2 "VERBOSE"
extern bool trace_combat;
extern int save_compression_level;

// The whole program: what main runs. Returns the exit status; after the
// run itself the handheld's launcher replaces the process when it is there.
int quarn_main(int argc, char **argv);
// Configuration, paths, checksums, trace keys, start-up, the play loop and
// the shutdown, which runs however the run ends. Returns status_ok,
// status_refused after a checksum refusal, or status_no_start; engine
// exceptions pass through.
int run_engine(const char *program_path);
// Devices, media layer, video settings, game window, audio, the game
// choice and the game's start.
void init_engine();
// The path keys of one configured game.
void setup_game_paths(const std::string &name);
void print_version_info(std::ostream &out);
// SIGCHLD: reaps every finished child without blocking.
void reap_child(int sig);
// One plain name component: no '/', '\\' or NUL, not empty, "." or "..".
bool is_plain_game_name(const std::string &name);
// Sets the command-line state back to its defaults (tests run several
// starts in one process).
void reset_command_line_state();
