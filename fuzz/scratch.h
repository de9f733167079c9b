// A scratch directory of the fuzz process, made once under $TMPDIR (or
// /tmp); the process ends without removing it, as a crash would.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string fuzz_scratch_dir(const char *what) {
    const char *base = std::getenv("TMPDIR");
    std::string templ =
        std::string(base && *base ? base : "/tmp") + "/quarn_fuzz_" + what + "_XXXXXX";
    if (!::mkdtemp(&templ[0]))
        std::abort();
    return templ;
}
