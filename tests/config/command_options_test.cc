/*
 * Drives the argv parser through a fixed set of registered options and checks the variables bound
 * to them. Start_options registers the options, runs the parser and collects what it printed to
 * stderr, so a test compares both values and messages. The order of registration matters, because
 * a consumed value is compared with the later records but not with the earlier ones. Tests of one
 * narrow rule use a bare Command_options instead.
 */
#include "config/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The start-up's options, registered in its order, plus an unsigned one.
struct Start_options {
    // Registering a flag does not write its target, so the false that an absent flag leaves behind
    // comes from these initialisers.
    bool help = false, tq = false, qm = false, nomenu = false, version = false, nocrc = false;
    std::string game, cfg;
    // Differs from the registered default of -1, so a test that sees -1 knows that registration
    // stored it.
    int buildmap = 0;
    unsigned int count = 0;
    std::string err;

    // Takes the arguments by value because the program name is inserted in front. The targets are
    // members, so the results outlive the local parser.
    void parse(std::vector<const char *> args) {
        Command_options opts;
        opts.register_bool("-h", &help, true);
        opts.register_bool("--help", &help, true);
        opts.register_bool("/?", &help, true);
        opts.register_bool("/h", &help, true);
        opts.register_bool("--tq", &tq, true);
        opts.register_bool("--qm", &qm, true);
        opts.register_bool("--nomenu", &nomenu, true);
        opts.register_bool("-v", &version, true);
        opts.register_bool("--version", &version, true);
        opts.register_string("--game", &game, "default");
        opts.register_int("--buildmap", &buildmap, -1);
        opts.register_bool("--nocrc", &nocrc, true);
        opts.register_string("-c", &cfg, "");
        opts.register_unsigned("--count", &count, 7);
        // The parser skips argv[0]. Without this entry the first argument of each case would be
        // lost.
        args.insert(args.begin(), "quarn");
        testing::internal::CaptureStderr();
        opts.parse_argv(static_cast<int>(args.size()), args.data());
        err = testing::internal::GetCapturedStderr();
    }
};

} // namespace

TEST(CommandOptionsTest, NoArgumentsKeepDefaults) {
    Start_options o;
    o.parse({});
    EXPECT_FALSE(o.help || o.tq || o.qm || o.nomenu || o.version || o.nocrc);
    EXPECT_EQ(o.game, "default");
    EXPECT_EQ(o.cfg, "");
    EXPECT_EQ(o.buildmap, -1);
    EXPECT_EQ(o.count, 7u);
    EXPECT_EQ(o.err, "");
}

// The target starts true and the option stores false, so both the untouched value after
// registration and the write by parse_argv can be seen.
TEST(CommandOptionsTest, FlagTargetIsNotWrittenAtRegistration) {
    bool flag = true;
    Command_options opts;
    opts.register_bool("-x", &flag, false);
    EXPECT_TRUE(flag);
    const char *argv[] = {"prog", "-x"};
    opts.parse_argv(2, argv);
    EXPECT_FALSE(flag);
}

TEST(CommandOptionsTest, ValuesAndFlags) {
    struct Case {
        std::vector<const char *> args;
        std::string game, cfg;
        int buildmap;
        unsigned count;
        bool help, nocrc;
    };
    // A number that does not parse gives 0, not the registered -1, and trailing text is dropped,
    // so "-3x" gives -3. Values out of range stop at the limit of the type: 99999999999 becomes
    // 2147483647 for the int and 4294967295 for the unsigned.
    const Case cases[] = {
        {{"-c", "my.cfg"}, "default", "my.cfg", -1, 7, false, false},
        {{"--buildmap", "2"}, "default", "", 2, 7, false, false},
        {{"--buildmap", "abc"}, "default", "", 0, 7, false, false},
        {{"--buildmap", "-3x"}, "default", "", -3, 7, false, false},
        {{"--buildmap", "99999999999"}, "default", "", 2147483647, 7, false, false},
        {{"--count", "42"}, "default", "", -1, 42, false, false},
        {{"--count", "99999999999"}, "default", "", -1, 4294967295u, false, false},
        {{"-c", "a", "-c", "b"}, "default", "b", -1, 7, false, false},
        {{"-h", "-h"}, "default", "", -1, 7, true, false},
        {{"/?", "--nocrc"}, "default", "", -1, 7, true, true},
        {{"--unknown", "stray", "-C"}, "default", "", -1, 7, false, false},
        {{"--game", "quillomar", "--nocrc"}, "quillomar", "", -1, 7, false, true},
        // The value taken by "--game" is compared with the later records,
        // so it is also read as "-c", whose value is the next argument.
        {{"--game", "-c", "file"}, "-c", "file", -1, 7, false, false},
        // An option text taken as a value is not an option for the earlier
        // records: "-h" here is only the configuration file.
        {{"-c", "-h"}, "default", "-h", -1, 7, false, false},
    };
    for (const Case &k : cases) {
        Start_options o;
        o.parse(k.args);
        std::string where = k.args.empty() ? "" : k.args[0];
        EXPECT_EQ(o.game, k.game) << where;
        EXPECT_EQ(o.cfg, k.cfg) << where;
        EXPECT_EQ(o.buildmap, k.buildmap) << where;
        EXPECT_EQ(o.count, k.count) << where;
        EXPECT_EQ(o.help, k.help) << where;
        EXPECT_EQ(o.nocrc, k.nocrc) << where;
        EXPECT_EQ(o.err, "") << where;
    }
}

TEST(CommandOptionsTest, ProgramNameIsNeverAnOption) {
    bool help = false;
    Command_options opts;
    opts.register_bool("-h", &help, true);
    const char *argv[] = {"-h"};
    opts.parse_argv(1, argv);
    EXPECT_FALSE(help);
}

TEST(CommandOptionsTest, ValueOptionAtTheEnd) {
    const std::vector<const char *> ends[] = {{"--game"}, {"--tq", "--buildmap"}, {"-c"}};
    const char *names[] = {"--game", "--buildmap", "-c"};
    for (int i = 0; i < 3; ++i) {
        Start_options o;
        o.parse(ends[i]);
        // The whole captured text is compared, so exactly one message may appear, and it names the
        // option that lacks its value, not the "--tq" in front of it.
        EXPECT_EQ(o.err, std::string("Data not specified for argument '") + names[i] +
                             "'. Using default.\n");
        EXPECT_EQ(o.game, "default");
        EXPECT_EQ(o.buildmap, -1);
        EXPECT_EQ(o.cfg, "");
    }
}

TEST(CommandOptionsTest, NullStringDefaultIsEmpty) {
    std::string s = "x";
    Command_options opts;
    opts.register_string("-s", &s, nullptr);
    // No parse_argv is needed here: unlike a flag, a string option writes its default when it is
    // registered, replacing the "x".
    EXPECT_EQ(s, "");
}
