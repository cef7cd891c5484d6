#pragma once
// Runs one of the built programs as a child process and captures what it says, for tests of the
// programs' contracts (exit codes, output lines). Also a temporary folder that cleans up after itself.
// Arguments go to the program as they are, with no shell between: no quoting, no redirection.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/TempDir.h"

struct ProgramRun {
    int exitCode = -1;  // -1: killed by a signal or could not start
    std::string out;
    std::string err;
};

// `program` is a file name in the build folder ("volley", "volley-data"); `env` entries are "NAME=value".
// The program runs in `workingDir`, so the files it is given can be named relative to it; an empty path
// keeps the test's own working folder.
inline ProgramRun RunProgramIn(const std::filesystem::path& workingDir, const std::string& program,
                               const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    const std::string path = std::string(SV_BUILD_DIR) + "/" + program;
    // Everything the child needs is made before the fork: tests run programs from several threads, and
    // allocating in a child forked from a threaded parent can hang it.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry = *e;
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& given : env) replaced = replaced || given.substr(0, given.find('=')) == name;
        if (!replaced) environment.emplace_back(entry);
    }
    for (const std::string& given : env) {
        if (given.find('=') != std::string::npos) environment.push_back(given);  // a bare NAME unsets it
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string chdirProblem = "cannot change to the working folder " + workingDir.string() + "\n";

    int outPipe[2], errPipe[2];
    ProgramRun run;
    if (pipe(outPipe) != 0) return run;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) {
            (void)!write(2, chdirProblem.data(), chdirProblem.size());
            _exit(127);
        }
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) {
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        return run;
    }
    close(outPipe[1]);
    close(errPipe[1]);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char buf[4096];
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? run.out : run.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& env = {}) {
    return RunProgramIn({}, program, args, env);
}
