// The whole engine started on the demo game from a test's own directory.
// Header-only: the demo's paths are known to the test targets.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/startup.h"
#include "support/archive_builder.h"
#include "support/path_keys.h"

// Writes dir's quarn.cfg naming the demo tree, its game data and saves in dir;
// `after_disk` goes in the configuration after the disk settings.
inline void write_demo_config(const Temp_dir &dir, const std::string &after_disk = "") {
    write_text_file(dir.file("quarn.cfg"),
                    "<config><disk><data_path>" + std::string(QUARN_BUILD_DATA_DIR) +
                        "</data_path><game><demo><path>" + QUARN_DEMO_DIR +
                        "</path><gamedat_path>" + dir.file("gamedat") +
                        "</gamedat_path><savegame_path>" + dir.path() +
                        "</savegame_path></demo></game></disk>" + after_disk + "</config>\n");
}

// Runs the engine on the demo with dir's quarn.cfg; what it prints goes to out.
inline int run_demo_engine(const Temp_dir &dir, std::string &out) {
    reset_command_line_state();
    game_name = "demo";
    skip_game_menu = true;
    config_file_name = dir.file("quarn.cfg");
    // The run points the path keys at the demo: later tests find the keys
    // they had.
    Kept_path_keys kept_keys;
    testing::internal::CaptureStdout();
    int status;
    try {
        status = run_engine("quarn");
    } catch (...) {
        // The capture ends whatever happens, or the next test cannot capture.
        out = testing::internal::GetCapturedStdout();
        throw;
    }
    out = testing::internal::GetCapturedStdout();
    return status;
}
