/*
 * Replaces the engine process with the handheld's menu program, found through one shared record of
 * paths. The open descriptors are marked just before the exec, which on success does not return; a
 * false result means the engine is still running.
 */
#include "handheld/launcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

Launcher_paths &launcher_paths() {
    static Launcher_paths paths;
    return paths;
}

void close_engine_files_on_exec() {
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir) {
        // Without /proc the numbers up to 1023 are probed; F_GETFD fails on a closed one, which is
        // then skipped.
        for (int fd = 3; fd < 1024; ++fd) {
            const int flags = ::fcntl(fd, F_GETFD);
            if (flags >= 0)
                ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
        }
        return;
    }
    const int own = ::dirfd(dir);
    while (dirent *e = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        // Drops the "." and ".." entries, the standard three and the listing's own descriptor,
        // which closedir ends.
        if (end == e->d_name || *end || fd <= 2 || fd == own)
            continue;
        const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0)
            ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(dir);
}

bool replace_with_launcher() {
    const Launcher_paths &p = launcher_paths();
    // Checked first, so a machine without the launcher keeps its directory.
    if (::access(p.program.c_str(), X_OK) != 0)
        return false;
    if (::chdir(p.directory.c_str()) != 0)
        return false;
    close_engine_files_on_exec();
    char *const argv[] = {const_cast<char *>(p.program.c_str()), nullptr};
    ::execv(p.program.c_str(), argv);
    // Reached only when execv failed.
    return false;
}
