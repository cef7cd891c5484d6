#pragma once
// The real volley-server binary, started for a test on 127.0.0.1 with a free port and a temporary
// data folder, and stopped with SIGTERM as an operator would.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

class ServerProcess {
public:
    // Starts `SV_BUILD_DIR/volley-server --port 0 --data-dir dataDir` plus `extra`, and waits for
    // its "listening on https://127.0.0.1:PORT" line.
    ServerProcess(const std::string& dataDir, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {SV_BUILD_DIR "/volley-server", "--port", "0", "--data-dir", dataDir};
        args.insert(args.end(), extra.begin(), extra.end());
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // A test that dies (a sanitizer's abort) takes its server with it; a server left over would
            // hold ctest's output pipe open and stall the whole run.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        output_ = fdopen(out[0], "r");
        char line[256];
        while (std::fgets(line, sizeof line, output_)) {
            int port = 0;
            if (std::sscanf(line, "listening on https://127.0.0.1:%d", &port) == 1) {
                port_ = port;
                return;
            }
        }
        Stop();
        throw std::runtime_error("volley-server did not start (see its standard error)");
    }
    ~ServerProcess() { Stop(); }

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string Origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

    // SIGTERM, then the exit status (-1 when it had to be killed or was already stopped).
    int Stop() { return Signal(SIGTERM); }
    // As a crash or power cut would end it: no chance to close anything.
    void Kill() { Signal(SIGKILL); }

private:
    int Signal(int signal) {
        if (pid_ <= 0) return -1;
        kill(pid_, signal);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int result = 0;
        while ((result = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (result == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            status = -1;
        }
        pid_ = -1;
        if (output_) std::fclose(output_);
        output_ = nullptr;
        return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid_ = -1;
    FILE* output_ = nullptr;
    int port_ = 0;
};

}  // namespace nettest
