// Start-up through the real run_engine, with a temporary home, data
// directory and configuration file. Each run stops at the media layer,
// which the fixture makes fail (an unknown video driver), so what happened
// before it is all there is to see: options, the data directory, the
// archive check and the configuration's write-backs.
#include "engine/startup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "config/configuration.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "files/exceptions.h"
#include "files/utils.h"
#include "handheld/gp2x.h"
#include "map/savegame.h"
#include "support/archive_builder.h"
#include "support/captured_output.h"
#include "support/path_keys.h"
#include "support/world/demo_run.h"
#include "video/media.h"

namespace {

const std::string kBuiltData = QUARN_BUILD_DATA_DIR;

struct Run_result {
    int status = -1;
    std::string out, err;
};

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd = cwd;
        ASSERT_EQ(chdir(dir.path().c_str()), 0); // no "data" or ".quarn.cfg" here
        const char *h = std::getenv("HOME");
        old_home = h ? h : "";
        setenv("HOME", dir.path().c_str(), 1);
        const char *v = std::getenv("SDL_VIDEODRIVER");
        old_driver = v ? v : "";
        setenv("SDL_VIDEODRIVER", "quarn_no_such_driver", 1);
        // A media layer that an earlier test left running would start
        // whatever the driver says.
        media_quit();
        make_dir(dir.file("home"));
        make_dir(dir.file("data"));
        fresh_archives();
    }
    // The archives as the build made them.
    void fresh_archives() {
        for (const char *a : {"quarn.flx", "quarn_tq.flx", "quarn_qm.flx"})
            write_bytes_file(dir.file("data/") + a, read_bytes_file(kBuiltData + "/" + a));
    }
    void TearDown() override {
        ASSERT_EQ(chdir(old_cwd.c_str()), 0);
        setenv("HOME", old_home.c_str(), 1);
        setenv("SDL_VIDEODRIVER", old_driver.c_str(), 1);
        reset_command_line_state();
    }

    // A configuration naming the temporary data directory, plus the
    // disk keys given.
    void write_config(const std::string &disk_keys, const std::string &more = "") {
        write_text_file(dir.file("quarn.cfg"), "<config><disk><data_path>" + dir.file("data") +
                                                   "</data_path>" + disk_keys + "</disk>" + more +
                                                   "</config>\n");
    }
    void spoil(const std::string &archive) {
        Byte_vector b = read_bytes_file(dir.file("data/" + archive));
        b.push_back(0);
        write_bytes_file(dir.file("data/" + archive), b);
    }

    Run_result run(std::vector<std::string> options = {}) {
        reset_command_line_state();
        for (size_t i = 0; i < options.size(); ++i)
            if (options[i] == "--nocrc")
                no_crc = true;
            else if (options[i] == "--game" && i + 1 < options.size())
                game_name = options[++i];
        config_file_name = dir.file("quarn.cfg");
        Run_result r;
        Captured_output captured;
        try {
            r.status = run_engine((dir.path() + "/bin/quarn").c_str());
        } catch (const quarn_exception &e) {
            ADD_FAILURE() << "run_engine threw: " << e.what();
        }
        captured.take(r.out, r.err);
        return r;
    }

    std::string key(const std::string &k) {
        Configuration c;
        c.read_config_file(dir.file("quarn.cfg"));
        std::string v;
        c.value(k, v, "<missing>");
        return v;
    }

    Kept_path_keys kept_keys;
    Temp_dir dir;
    std::string old_cwd, old_home, old_driver;
};

// What quarn_main sets for the whole process (the child reaper and the
// termination handler), put back when the block ends: a reaper left behind
// would take the children of later tests from their own waits.
class Kept_signal_actions {
public:
    Kept_signal_actions() {
        for (int i = 0; i < 3; ++i)
            sigaction(kept[i], nullptr, &old[i]);
    }
    ~Kept_signal_actions() {
        for (int i = 0; i < 3; ++i)
            sigaction(kept[i], &old[i], nullptr);
    }
    Kept_signal_actions(const Kept_signal_actions &) = delete;
    Kept_signal_actions &operator=(const Kept_signal_actions &) = delete;

private:
    static constexpr int kept[3] = {SIGCHLD, SIGTERM, SIGINT};
    struct sigaction old[3] = {};
};

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

TEST_F(Startup, NoDataDirectoryPrintsFourLinesAndEnds255) {
    std::remove(dir.file("data/quarn.flx").c_str()); // "data" is a candidate too
    write_text_file(dir.file("quarn.cfg"), "<config><disk><data_path>" + dir.file("home") +
                                               "</data_path></disk></config>");
    const Run_result r = run();
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(has(r.err, "dpath = " + dir.path() + "/bin/data\n"));
    EXPECT_TRUE(has(r.err, "Could not find 'quarn.flx' anywhere.\n"
                           "Please make sure Quarn is correctly installed,\n"
                           "and the Quarn data path is specified in the configuration file.\n"
                           "(See the README file for more information)\n"));
    EXPECT_FALSE(has(r.out, "Patching MMU"));
}

TEST_F(Startup, ArchiveChecks) {
    const std::string explanation = "This usually means the file(s) mentioned above are from a "
                                    "different version\nof Quarn than this one.";
    struct Case {
        const char *spoilt;  // archive made wrong, or null
        const char *removed; // archive taken away, or null
        bool option;         // --nocrc
        const char *key;     // config/disk/no_crc
        const char *line;    // the checksum line expected, or null
        bool refused;
    } cases[] = {
        {nullptr, nullptr, false, "", nullptr, false},
        {"quarn.flx", nullptr, false, "", "quarn.flx has a wrong checksum!\n", true},
        {"quarn_tq.flx", nullptr, false, "", "quarn_tq.flx has a wrong checksum!\n", true},
        {"quarn_tq.flx", nullptr, true, "", "quarn_tq.flx has a wrong checksum!\n", false},
        {"quarn_qm.flx", nullptr, false, "yes", "quarn_qm.flx has a wrong checksum!\n", false},
        {nullptr, "quarn_qm.flx", false, "", nullptr, false}, // a missing per-game archive
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.spoilt ? c.spoilt : "-") + " " + (c.removed ? c.removed : "-") +
                     (c.option ? " --nocrc" : "") + " key " + c.key);
        fresh_archives();
        std::remove(dir.file("quarn.cfg").c_str());
        if (c.spoilt)
            spoil(c.spoilt);
        if (c.removed)
            std::remove(dir.file(std::string("data/") + c.removed).c_str());
        write_config(std::string("<no_crc>") + c.key + "</no_crc>");
        const Run_result r =
            run(c.option ? std::vector<std::string>{"--nocrc"} : std::vector<std::string>{});
        EXPECT_EQ(has(r.err, "wrong checksum"), c.line != nullptr);
        if (c.line) {
            EXPECT_TRUE(has(r.err, c.line));
        }
        EXPECT_EQ(has(r.err, explanation), c.refused);
        if (c.refused) {
            EXPECT_EQ(r.status, 1);
            // Nothing else is set up, and the configuration is as it was.
            EXPECT_FALSE(has(r.out, "Patching MMU"));
            EXPECT_EQ(key("config/disk/game/tarquel/path"), "<missing>");
        } else {
            // On to the media layer, which the test makes fail; this is no
            // handheld, so its device glue stays out.
            EXPECT_FALSE(has(r.out, "Patching MMU"));
            EXPECT_TRUE(has(r.err, "Unable to initialize SDL: "));
            EXPECT_EQ(r.status, 255);
        }
    }
}

// The memory patch is tried, and reported, on the handheld alone: the one
// whose touchscreen device is there.
TEST_F(Startup, DeviceGlueRunsOnTheHandheldOnly) {
    const Handheld_paths saved = handheld_paths();
    handheld_paths().touchscreen = dir.file("touchscreen");
    handheld_paths().mixer = dir.file("mixer");
    handheld_paths().mmuhack = dir.file("mmuhack");
    const struct {
        bool handheld, patch_device;
        const char *line; // or null
    } cases[] = {{false, true, nullptr},
                 {true, false, "Patching MMU ... FAILED :(\n"},
                 {true, true, "Patching MMU ... OK!\n"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.handheld ? "handheld" : "desktop") +
                     (c.patch_device ? " with the patch device" : ""));
        std::remove(dir.file("touchscreen").c_str());
        std::remove(dir.file("mmuhack").c_str());
        if (c.handheld)
            write_text_file(dir.file("touchscreen"), "");
        if (c.patch_device)
            write_text_file(dir.file("mmuhack"), "");
        write_config("");
        const Run_result r = run();
        if (c.line)
            EXPECT_TRUE(has(r.out, c.line)) << r.out;
        else
            EXPECT_FALSE(has(r.out, "Patching MMU")) << r.out;
    }
    touchscreen_close();
    gp2x_hw_close();
    handheld_paths() = saved;
}

TEST_F(Startup, PathsAndGamesWrittenBackOnFirstStart) {
    write_config("<j4path>/games/tq</j4path>");
    const Run_result r = run();
    EXPECT_TRUE(has(r.out, "Quarn path settings:\nData          : " + dir.file("data") +
                               "\nDigital music : " + dir.file("data") + "/music\n\n"));
    EXPECT_EQ(key("config/disk/game/tarquel/path"), "/games/tq");
    EXPECT_EQ(key("config/disk/game/tarquel/title"), "tarquel");
    // The second part had no path key: it gains ".".
    EXPECT_EQ(key("config/disk/game/quillomar/path"), ".");
    // No work directory beside the games: one under the home directory.
    EXPECT_EQ(key("config/disk/game/tarquel/gamedat_path"), dir.path() + "/.quarn/tarquel/gamedat");
    EXPECT_EQ(key("config/disk/game/tarquel/savegame_path"), dir.path() + "/.quarn/tarquel");
    EXPECT_TRUE(file_exists(dir.path() + "/.quarn/quillomar"));
    EXPECT_EQ(resolve_path_key("<TARQUEL_STATIC>"), "/games/tq/static");
    EXPECT_EQ(resolve_path_key("<QUILLOMAR_PATCH>"), "./patch");
}

// A start that cannot be made writes nothing: a game the configuration
// does not know gains no keys and no directory.
TEST_F(Startup, AnUnknownGameIsRefusedBeforeAnythingIsWritten) {
    write_config("<game><mine><path>/g/mine</path></mine></game>");
    const Byte_vector before = read_bytes_file(dir.file("quarn.cfg"));
    const Run_result r = run({"--game", "nosuchgame"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "no game 'nosuchgame' is configured")) << r.err;
    EXPECT_EQ(read_bytes_file(dir.file("quarn.cfg")), before);
    EXPECT_FALSE(file_exists(dir.path() + "/.quarn"));
}

// Without a home directory to hold them, the work directory and the saved
// games stay beside the game, and start-up says so and why.
TEST_F(Startup, SavesBesideTheGameWhenTheHomeCannotHoldThem) {
    write_text_file(dir.file("not_a_directory"), "");
    setenv("HOME", dir.file("not_a_directory").c_str(), 1);
    write_config("<game><tarquel><path>" + dir.file("tq") + "</path></tarquel></game>");
    const Run_result r = run();
    EXPECT_TRUE(has(r.err, "Cannot make " + dir.file("not_a_directory") +
                               "/.quarn/tarquel: Not a directory; the work directory and saved "
                               "games of 'tarquel' go in " +
                               dir.file("tq")))
        << r.err;
    EXPECT_EQ(key("config/disk/game/tarquel/gamedat_path"), "<missing>");
    EXPECT_EQ(resolve_path_key("<TARQUEL_SAVEGAME>"), dir.file("tq"));
}

TEST_F(Startup, ConfiguredGamesAreKept) {
    write_config("<game><mine><path>/g/mine</path></mine></game>");
    run();
    EXPECT_EQ(key("config/disk/game/tarquel/title"), "<missing>");
    EXPECT_EQ(key("config/disk/game/tarquel/path"), ".");
    EXPECT_EQ(key("config/disk/game/mine/path"), "/g/mine");
}

TEST_F(Startup, CompressionLevelAndTraceKeys) {
    struct Case {
        const char *level;
        int read;
        const char *trace;
        int trace_level;
    } cases[] = {{"5", 1, "VeRbOsE", 2},
                 {"-1", 1, "yes", 1},
                 {"0", 0, "YES", 1},
                 {"2", 2, "maybe", 0},
                 {"", 1, "", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.level) + " / " + c.trace);
        // An empty level stands for no key at all.
        write_config(*c.level ? std::string("<save_compression_level>") + c.level +
                                    "</save_compression_level>"
                              : std::string(),
                     std::string("<debug><trace><usecode>") + c.trace +
                         "</usecode><combat>yes</combat></trace></debug>");
        run();
        EXPECT_EQ(save_compression_level, c.read);
        EXPECT_EQ(key("config/disk/save_compression_level"), std::to_string(c.read));
        EXPECT_EQ(trace_scripts, c.trace_level);
        EXPECT_TRUE(trace_combat);
        EXPECT_FALSE(trace_intrinsics);
    }
}

// An engine error after the window and the audio object exist: the one
// teardown of run_engine still removes everything, and the error reaches
// the caller. The named game has no menu shapes, which is such an error.
TEST_F(Startup, TeardownRunsWhenAnErrorEndsTheRun) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    make_dir(dir.file("mine"));
    write_config("<game><mine><path>" + dir.file("mine") + "</path></mine></game>");
    reset_command_line_state();
    game_name = "mine";
    config_file_name = dir.file("quarn.cfg");
    Captured_output captured;
    EXPECT_THROW(run_engine("quarn"), file_exception);
    std::string out, err;
    captured.take(out, err);
    media_quit();
    EXPECT_TRUE(has(out, "Starting 'mine' game\n")) << out;
    EXPECT_EQ(Game_window::get_instance(), nullptr);
    EXPECT_EQ(Audio::get_ptr(), nullptr);
    EXPECT_EQ(Game::get_current(), nullptr);
    EXPECT_EQ(config, nullptr);
    // The named game's directories were set up for it.
    EXPECT_EQ(key("config/disk/game/mine/gamedat_path"), dir.path() + "/.quarn/mine/gamedat");
}

// The command line, up to the point where the run would start.
TEST(StartupOptions, EarlyEnds) {
    struct Case {
        std::vector<const char *> args;
        int status;
        const char *err; // expected on the error stream
    } cases[] = {
        {{"quarn", "--help"}, 1, "Usage: quarn [--help|-h] [-v|--version] [-c configfile]\n"},
        {{"quarn", "--tq", "-h", "--nocrc"}, 1, "--nocrc\t\tDon't check crc's of .flx files\n"},
        {{"quarn", "/?"}, 1, "\t\t(0 = all roofs, 1 = no level 2 roofs, 2 = no roofs)\n"},
        {{"quarn", "--tq", "--qm"}, 1, "Error: You may only specify either -tq or -qm!\n"},
        {{"quarn", "-v"}, 0, "Quarn version 1.2\nBuilt at: "},
        {{"quarn", "--version", "--tq"}, 0, "Compile-time options: HAVE_ZIP_SUPPORT\n"},
        {{"quarn", "--game", "../escape"}, 1, "Error: --game needs the plain name"},
        {{"quarn", "--game", "a/b"}, 1, "Error: --game needs the plain name"},
        {{"quarn", "--game", ".."}, 1, "Error: --game needs the plain name"},
    };
    Kept_signal_actions kept;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[1]);
        testing::internal::CaptureStderr();
        const int status =
            quarn_main(static_cast<int>(c.args.size()), const_cast<char **>(c.args.data()));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(has(err, c.err)) << err;
    }
    reset_command_line_state();
}

TEST(StartupOptions, UsageHasFourteenLines) {
    const char *args[] = {"quarn", "-h"};
    Kept_signal_actions kept;
    testing::internal::CaptureStderr();
    quarn_main(2, const_cast<char **>(args));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 14);
    EXPECT_TRUE(has(err, "--game <game>\tRun original game\n--buildmap\tCreate a fullsize map"));
}

TEST(StartupOptions, PlainGameNames) {
    for (const char *ok : {"mine", "tarquel", ".hidden", "a.b"})
        EXPECT_TRUE(is_plain_game_name(ok)) << ok;
    for (const char *bad : {"", ".", "..", "a/b", "/abs", "a\\b"})
        EXPECT_FALSE(is_plain_game_name(bad)) << bad;
    EXPECT_FALSE(is_plain_game_name(std::string("a\0b", 3)));
}

TEST(StartupSignals, ReapChildReapsEveryFinishedChildAndKeepsErrno) {
    Kept_signal_actions kept;
    signal(SIGCHLD, SIG_DFL);
    for (int i = 0; i < 3; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(0);
    }
    usleep(300000); // all three have ended, none is reaped
    errno = 1234;
    reap_child(SIGCHLD);
    EXPECT_EQ(errno, 1234);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// SIGTERM or SIGINT while the game is being chosen ends start-up with a
// message and its own status: nothing is played and no work directory made.
TEST(StartupSignals, ATerminationSignalEndsStartUp) {
    Kept_signal_actions kept;
    install_termination_handler();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const char *h = std::getenv("HOME");
    const std::string old_home = h ? h : "";
    const bool media_was_up = media_is_up();
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        Temp_dir dir;
        write_demo_config(dir);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        setenv("HOME", dir.path().c_str(), 1);
        reset_command_line_state();
        game_name = "demo";
        skip_game_menu = true;
        config_file_name = dir.file("quarn.cfg");
        std::raise(sig);
        EXPECT_EQ(termination_requested, 1); // the engine's handler caught it
        int status = -1;
        std::string out, err;
        {
            Kept_path_keys kept_keys;
            Captured_output captured;
            status = run_engine("quarn");
            captured.take(out, err);
        }
        termination_requested = 0;
        EXPECT_EQ(status, status_terminated) << out << err;
        EXPECT_TRUE(has(err, "Start-up ended: termination requested")) << err;
        EXPECT_NE(access(dir.file("gamedat").c_str(), F_OK), 0);
        reset_command_line_state();
        setenv("HOME", old_home.c_str(), 1);
        ASSERT_EQ(chdir(cwd), 0);
    }
    if (!media_was_up)
        media_quit();
}

TEST(StartupVersion, RecordLines) {
    std::ostringstream out;
    print_version_info(out);
    const std::string v = out.str();
    EXPECT_EQ(v.rfind("Quarn version 1.2\nBuilt at: ", 0), 0u);
    EXPECT_TRUE(has(v, "\nCompile-time options: HAVE_ZIP_SUPPORT\nCompiler: "));
    EXPECT_TRUE(has(v, "\n\nPlatform: "));
    EXPECT_EQ(v.find('(', v.find("Platform: ")), std::string::npos);
}

// ---- The chosen game's work directory ----

std::string file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program itself on the demo game without its menu, ended after at most
// `seconds`; -1 when it had to be killed.
int run_program_on_demo(const Temp_dir &dir, std::string &err, int seconds) {
    const std::string cfg = dir.file("quarn.cfg"), out_file = dir.file("out.txt"),
                      err_file = dir.file("err.txt");
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0) {
        if (!freopen(out_file.c_str(), "w", stdout) || !freopen(err_file.c_str(), "w", stderr))
            _exit(120);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(QUARN_PROGRAM, QUARN_PROGRAM, "--game", "demo", "--nomenu", "-c", cfg.c_str(),
              static_cast<char *>(nullptr));
        _exit(121);
    }
    int status = 0;
    int waited = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (waited++ > seconds * 20) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            err = file_text(err_file);
            return -1;
        }
        usleep(50000);
    }
    err = file_text(err_file);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A work directory that is not the demo's own ends start-up at once with a
// message naming it and what is wrong, instead of asking again for ever.
TEST(StartupWorkDirectory, OneThatCannotBeUsedEndsStartUpNamingIt) {
    std::string demo_identity;
    ASSERT_TRUE(Savegame::read_identity(std::string(QUARN_DEMO_DIR) + "/static/initgame.dat",
                                        demo_identity));
    struct Case {
        const char *identity; // null: no identity file
        bool npcs, nbuf;
        std::string problem;
    } cases[] = {
        {"SOMEONE\n", true, false,
         "its identity 'SOMEONE' is not the game's ('" + demo_identity + "')"},
        {"", true, false, "its identity file is empty"},
        {demo_identity.c_str(), false, false, "it has no npc.dat"},
        {demo_identity.c_str(), true, true, "it holds j4nbuf.dat"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.problem);
        Temp_dir dir;
        write_demo_config(dir);
        make_dir(dir.file("gamedat"));
        if (c.identity)
            write_text_file(dir.file("gamedat/identity"), c.identity);
        if (c.npcs)
            write_text_file(dir.file("gamedat/npc.dat"), "npcs");
        if (c.nbuf)
            write_text_file(dir.file("gamedat/j4nbuf.dat"), "x");
        std::string err;
        EXPECT_EQ(run_program_on_demo(dir, err, 60), status_bad_gamedat) << err;
        EXPECT_TRUE(
            has(err, "the work directory " + dir.file("gamedat") + " cannot be used: " + c.problem))
            << err;
        // Nothing in it was touched.
        EXPECT_EQ(file_text(dir.file("gamedat/npc.dat")), c.npcs ? "npcs" : "");
    }
}

} // namespace
