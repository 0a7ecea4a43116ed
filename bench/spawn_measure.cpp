// bench_spawn TIMEOUT_MS LOG_FILE PROGRAM [ARGS...]
// Runs PROGRAM (this process's environment, stdin from /dev/null, stdout and stderr to
// LOG_FILE) and prints one line: "<wall ms> <peak RSS KiB> <wait status> <timed out 0|1>".
// A separate small process because the kernel starts a child's ru_maxrss at the peak of the
// address space it was exec'd from: spawned straight from the Qt bench, a small program would
// report the bench's own peak instead of its own.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

double now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Waits through a pidfd so the time-out costs nothing while the child runs. Called through
// syscall(): glibc 2.36 declares pidfd_open without C linkage for C++.
bool exited_in_time(pid_t pid, int timeout_ms) {
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return true; // no pidfd: wait4 still blocks until the exit
    pollfd p{fd, POLLIN, 0};
    int n;
    do {
        n = poll(&p, 1, timeout_ms);
    } while (n < 0 && errno == EINTR);
    close(fd);
    return n != 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_spawn TIMEOUT_MS LOG_FILE PROGRAM [ARGS...]\n");
        return 2;
    }
    const int timeout_ms = std::atoi(argv[1]);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = 0;
    const double start = now_ms();
    const int error = posix_spawn(&pid, argv[3], &files, nullptr, argv + 3, environ);
    posix_spawn_file_actions_destroy(&files);
    if (error) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[3], std::strerror(error));
        return 1;
    }
    const bool in_time = exited_in_time(pid, timeout_ms);
    if (!in_time) kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double wall = now_ms() - start;
    std::printf("%.3f %ld %d %d\n", wall, usage.ru_maxrss, status, in_time ? 0 : 1);
    return 0;
}
