/*
 * Starts a program found on PATH with its standard output on a pipe and its error output sent to
 * /dev/null. It reads the pipe until the pipe closes or two seconds pass, then always waits for
 * the child. A program still running at the deadline is killed, and only a zero exit status yields
 * text.
 */
#include "desktop/command_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

extern char **environ;

namespace wzd {
namespace {

constexpr std::size_t kMaxOutputBytes = 4096;
constexpr auto kTimeLimit = std::chrono::seconds(2);

// Reads the pipe until it closes or the time is up; false when it is up.
bool readUntilClosed(int fd, std::string &output) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    char buffer[1024];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd entry{fd, POLLIN, 0};
        // A zero result means the wait timed out and the next pass returns false; a negative one,
        // such as an interrupted wait, is retried.
        if (::poll(&entry, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return true;
        // Bytes past 4096 are still read and dropped so the child does not block on a full pipe;
        // 10000 bytes end up as 4096.
        if (output.size() < kMaxOutputBytes)
            output.append(buffer, std::min(static_cast<std::size_t>(n), kMaxOutputBytes - output.size()));
    }
}

}  // namespace

std::optional<std::string> commandOutput(const std::vector<std::string> &argv) {
    int pipeFds[2];
    if (argv.empty() || ::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args;
    for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    std::string output;
    const bool finished = readUntilClosed(pipeFds[0], output);
    ::close(pipeFds[0]);
    if (!finished) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
}

}  // namespace wzd
