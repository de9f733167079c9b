// The demo game's tool.
//
//   quarn_mkdemo build GLYPH_FILE SCRIPT_TEXT DIR
//       writes the demo game tree (drawn by the project's own code, its
//       script file assembled from SCRIPT_TEXT) into DIR, replacing an
//       older one only when the new one is complete.
//   quarn_mkdemo choose CONFIG DEMO_DIR WORK_DIR
//       picks the game a plain start plays: a first or second game part
//       whose data the configuration names, else the demo, which it then
//       names in the configuration as the game "demo" (its work directory
//       and saved games under WORK_DIR). Says on the error stream what it
//       found and prints the program's options for that game. The demo's
//       wave archive is named there too.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "config/configuration.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "support/archive_builder.h"
#include "support/demo_sounds.h"
#include "support/usecode/ucasm.h"
#include "support/world/demo_world.h"

namespace {

// The demo's sound effects, in its static directory.
const char *const waves_file = "waves.flx";

int build(const std::string &glyphs, const std::string &script, const std::string &dir) {
    namespace fs = std::filesystem;
    std::ifstream in(script);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "Cannot read " << script << std::endl;
        return 1;
    }
    std::vector<unsigned char> usecode;
    try {
        usecode = usecode_assemble(text.str());
    } catch (const Usecode_asm_error &e) {
        std::cerr << script << ": " << e.what() << std::endl;
        return 1;
    }
    const std::string fresh = dir + ".new";
    fs::remove_all(fresh);
    Demo_world::write(fresh, glyphs);
    Demo_sounds::write_waves(fresh + "/static/" + waves_file);
    Demo_sounds::write_speech(fresh + "/static/j4speech.spc");
    write_bytes_file(fresh + "/static/usecode", usecode);
    fs::remove_all(dir);
    fs::rename(fresh, dir);
    return 0;
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int choose(const std::string &config_file, const std::string &demo_dir,
           const std::string &work_dir) {
    Configuration conf;
    conf.read_config_file(config_file, "config");
    const struct {
        const char *name, *option;
    } parts[] = {{"tarquel", "--tq"}, {"quillomar", "--qm"}};
    for (const auto &p : parts) {
        const std::string base = std::string("config/disk/game/") + p.name;
        if (!conf.key_exists(base + "/path"))
            continue;
        std::string path, stat_dir;
        conf.value(base + "/path", path, ".");
        conf.value(base + "/static_path", stat_dir, path + "/static");
        if (exists(stat_dir + "/initgame.dat")) {
            std::cerr << "Game data found: " << p.name << " in " << path << std::endl;
            std::cout << p.option << " --nomenu" << std::endl;
            return 0;
        }
        if (path != ".")
            std::cerr << "No game data in " << stat_dir << " (configured for " << p.name << ")"
                      << std::endl;
    }
    const std::string base = "config/disk/game/demo";
    conf.set(base + "/path", demo_dir, false);
    conf.set(base + "/gamedat_path", work_dir + "/gamedat", false);
    conf.set(base + "/savegame_path", work_dir, false);
    conf.set(base + "/title", "demo", false);
    conf.set(base + "/waves", demo_dir + "/static/" + waves_file, false);
    mkdir(work_dir.c_str(), 0755);
    if (!conf.write_file())
        throw quarn_exception("cannot write " + config_file);
    std::cerr << "No game data configured: playing the demo game in " << demo_dir << std::endl;
    std::cout << "--game demo --nomenu" << std::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "build" && argc == 5)
            return build(argv[2], argv[3], argv[4]);
        if (mode == "choose" && argc == 5)
            return choose(argv[2], argv[3], argv[4]);
        std::cerr << "usage: quarn_mkdemo build GLYPH_FILE SCRIPT_TEXT DIR\n"
                     "       quarn_mkdemo choose CONFIG DEMO_DIR WORK_DIR\n";
        return 2;
    } catch (const std::exception &e) {
        std::cerr << "quarn_mkdemo: " << e.what() << std::endl;
        return 1;
    }
}
