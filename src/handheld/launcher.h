// Handing the machine back to the handheld's menu program when the engine
// ends. On a machine without it nothing happens and the caller ends as
// usual.
#pragma once

#include <string>

struct Launcher_paths {
    std::string directory = "/usr/gp2x";
    std::string program = "/usr/gp2x/gp2xmenu";
};
Launcher_paths &launcher_paths();

// Replaces the process with the launcher; returns false when it is not
// there or cannot be started. The caller shuts the media layer down first.
// Every descriptor above the standard three is marked close-on-exec, so no
// file of the engine stays open in the launcher.
bool replace_with_launcher();

// Marks every open descriptor above 2 close-on-exec.
void close_engine_files_on_exec();
