// An idle engine uses almost no processor time: the program plays the demo
// game under the dummy drivers with standard input at end of file, or
// closed, and its CPU time over a few seconds of idle play is measured
// from /proc. A termination signal then ends it through the normal quit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/archive_builder.h"

namespace {

// User plus system time of a process, in clock ticks.
long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

void sleep_s(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

class Idle : public ::testing::TestWithParam<bool> {};

TEST_P(Idle, TheMainLoopSleepsBetweenPasses) {
    const bool stdin_closed = GetParam();
    Temp_dir dir;
    write_text_file(dir.file("quarn.cfg"), "<config><disk><data_path>" +
                                               std::string(QUARN_BUILD_DATA_DIR) +
                                               "</data_path><game><demo><path>" + QUARN_DEMO_DIR +
                                               "</path><gamedat_path>" + dir.file("gamedat") +
                                               "</gamedat_path><savegame_path>" + dir.path() +
                                               "</savegame_path></demo></game></disk></config>\n");
    const std::string cfg = dir.file("quarn.cfg"), log = dir.file("log");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0)
            _exit(120);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", dir.path().c_str(), 1);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        close(0);
        if (!stdin_closed && open("/dev/null", O_RDONLY) != 0)
            _exit(121);
        execl(QUARN_PROGRAM, QUARN_PROGRAM, "-c", cfg.c_str(), "--game", "demo", "--nomenu",
              static_cast<char *>(nullptr));
        _exit(122);
    }
    // Start-up (until the game's archives are loaded), then idle play.
    auto log_text = [&log] {
        std::ifstream in(log);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (int i = 0; i < 200 && log_text().find("quarn_qm.flx...") == std::string::npos; ++i)
        sleep_s(0.05);
    sleep_s(0.5);
    const long before = cpu_ticks(pid);
    const double idle_seconds = 3.0;
    sleep_s(idle_seconds);
    const long after = cpu_ticks(pid);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string output = log_text();
    ASSERT_GE(before, 0) << output;
    ASSERT_GE(after, 0) << output;
    const double cpu =
        static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::cout << "idle CPU over " << idle_seconds << " s: " << cpu << " s" << std::endl;
    EXPECT_LT(cpu, 0.2 * idle_seconds) << output;
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
}

INSTANTIATE_TEST_SUITE_P(Standard_input, Idle, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &p) {
                             return p.param ? std::string("Closed") : std::string("AtEnd");
                         });

} // namespace
