// Starts the administration command without a shell and waits for it.
#include "admin_command.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char **environ;

namespace migrate {

std::vector<std::string> rebuildCommand(std::string_view id, std::string_view database) {
    return {"sefx", "update", "index", std::string(id), "DATABASE", std::string(database)};
}

std::string commandLineText(const std::vector<std::string> &arguments) {
    std::string text;
    for (const std::string &argument : arguments) {
        if (!text.empty()) text += ' ';
        text += argument;
    }
    return text;
}

std::optional<std::string> runAndWait(const std::vector<std::string> &arguments) {
    std::vector<char *> argv;
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawnError = ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (spawnError != 0) {
        return "Cannot start " + arguments[0] + ": " + std::strerror(spawnError);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return "Cannot wait for " + arguments[0] + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

}  // namespace migrate
