#pragma once
// An X server of a test's own (Xvfb) on a display number nobody uses, stopped when the test ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

class XvfbDisplay {
public:
    // Tries display numbers from `first` on (tests running at once start at different numbers).
    explicit XvfbDisplay(int first) {
        installed_ = std::system("command -v Xvfb >/dev/null 2>&1") == 0;
        for (int n = first; installed_ && n < first + 80 && name_.empty(); ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") || std::filesystem::exists(socket)) continue;
            const std::string name = ":" + std::to_string(n);
            pid_ = fork();
            if (pid_ == 0) {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1280x24", "-nolisten", "tcp", nullptr);
                _exit(127);
            }
            // Ours once its socket is up and the lock names our server (another test may have raced us to
            // the same number, and then ours exits).
            for (int i = 0; i < 100 && name_.empty(); ++i) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                if (std::filesystem::exists(socket) && LockOwner(n) == pid_) name_ = name;
                else std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (name_.empty() && pid_ > 0) {
                kill(pid_, SIGTERM);
                waitpid(pid_, nullptr, 0);
            }
            if (name_.empty()) pid_ = -1;
        }
    }
    ~XvfbDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool installed() const { return installed_; }
    // ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    static pid_t LockOwner(int n) {
        std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
        long pid = -1;
        lock >> pid;
        return static_cast<pid_t>(pid);
    }

    bool installed_ = false;
    pid_t pid_ = -1;
    std::string name_;
};
