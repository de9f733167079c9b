// Command-line parser: the input is split at NUL bytes into arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/command_options.h"

// Splits the input into an argument list behind a fixed program name and parses it against bool,
// string, int and unsigned options. The parsed values are not examined.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> words(1, "quarn");
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    // The tail counts even when empty, so "-h" followed by a NUL gives three words: quarn, -h and
    // an empty one.
    words.push_back(cur);
    std::vector<const char *> argv;
    for (const std::string &w : words)
        argv.push_back(w.c_str());
    // Ends the array as C's argv does; the count passed to parse_argv leaves it out.
    argv.push_back(nullptr);

    bool help = false, tq = false, nocrc = false;
    std::string game, cfg;
    int buildmap = 0;
    unsigned int count = 0;
    Command_options opts;
    opts.register_bool("-h", &help, true);
    opts.register_bool("--tq", &tq, true);
    opts.register_string("--game", &game, "default");
    opts.register_int("--buildmap", &buildmap, -1);
    opts.register_bool("--nocrc", &nocrc, true);
    opts.register_string("-c", &cfg, "");
    opts.register_unsigned("-n", &count, 3);
    opts.parse_argv(static_cast<int>(words.size()), argv.data());
    return 0;
}
