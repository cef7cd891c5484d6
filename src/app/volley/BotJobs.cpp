/*
 * Splits a number of bot runs over several child processes that work at the same time, then prints
 * their run lines grouped by session. RunBotJobs gives each Session its share of the runs, a seed
 * and a data folder, and Spawn starts a child with one pipe per output stream. Collect reads all
 * the pipes until they close and then takes each child's exit status. The steps share the Session
 * records, where a filled failure text marks a session that went wrong without stopping the
 * others.
 */
#include "BotJobs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

// posix_spawn needs this to hand the parent's environment to the children.
extern char** environ;

namespace {

// One child process and what was gathered from it. A negative descriptor means that the stream is
// closed or was never opened, and a negative pid that no child was started; DrawProgress and
// Collect rely on both.
struct Session {
    int64_t index = 0;
    uint64_t seed = 0;
    int64_t runs = 0;
    std::filesystem::path dataDir;
    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    std::string out;       // the child's standard output: its run lines
    std::string err;       // its standard error
    int64_t runsDone = 0;  // lines it has printed so far
    std::string failure;   // why it failed; empty while it has not
};

// The child's own arguments: everything the command was given but what makes each session its own, then that.
std::vector<std::string> ChildArgs(const std::vector<std::string>& args, const Session& session) {
    std::vector<std::string> child;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // These options are dropped with their values because each session gets its own seed, runs
        // and folder, and the request to split must not be passed down.
        if (arg == "--jobs" || arg == "--seed" || arg == "--runs" || arg == "--data-dir") {
            ++i;  // and its value, which the parse made sure is there
            continue;
        }
        if (arg == "--headless") continue;
        child.push_back(arg);
    }
    for (const std::string& extra : {std::string("--headless"), std::string("--seed"), std::to_string(session.seed),
                                     std::string("--runs"), std::to_string(session.runs), std::string("--data-dir"),
                                     session.dataDir.string()})
        child.push_back(extra);
    return child;
}

// Starts one child. On failure it returns false with the reason in session.failure, closes the
// pipe ends it opened and leaves the session's descriptors negative.
bool Spawn(const std::string& program, const std::vector<std::string>& args, Session& session) {
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the original pipe ends out of the running child, and keeps later children
    // from inheriting the read ends of earlier sessions.
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        session.failure = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        session.failure = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }
    // The array borrows the strings' text, so program and args must outlive the call. The list has
    // to end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The sessions read nothing; each writes into its own pair of pipes (the duplicates lose O_CLOEXEC).
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // The program is taken as a path, with no search through PATH. Errors come back as the return
    // value, not in errno.
    const int status = posix_spawn(&session.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends, or the reads would never see the end of the stream
    // and Collect would wait forever.
    close(outPipe[1]);
    close(errPipe[1]);
    if (status != 0) {
        session.failure = "cannot start " + program + ": " + std::strerror(status);
        // The pid is not specified after a failed start, so it is reset to keep Collect from
        // waiting for it.
        session.pid = -1;
        close(outPipe[0]);
        close(errPipe[0]);
        return false;
    }
    session.outFd = outPipe[0];
    session.errFd = errPipe[0];
    return true;
}

// "[##########----------] 12/24 runs, 1 of 4 sessions done", redrawn in place.
void DrawProgress(const std::vector<Session>& sessions, int64_t totalRuns) {
    int64_t done = 0, finished = 0;
    for (const Session& s : sessions) {
        done += s.runsDone;
        // A session that never started has no open descriptors either, so it counts as finished.
        finished += s.outFd < 0 && s.errFd < 0;
    }
    constexpr int kWidth = 30;
    // With 12 of 24 runs done, 12 * 30 / 24 fills 15 cells. The cap matters when children print
    // more lines than expected: a negative remainder would turn into a huge string length below.
    const int filled = totalRuns > 0 ? static_cast<int>(std::min<int64_t>(kWidth, done * kWidth / totalRuns)) : 0;
    std::string bar = "\rvolley: [" + std::string(static_cast<size_t>(filled), '#') +
                      std::string(static_cast<size_t>(kWidth - filled), '-') + "] " + std::to_string(done) + "/" +
                      std::to_string(totalRuns) + " runs, " + std::to_string(finished) + " of " +
                      std::to_string(sessions.size()) + " sessions done ";
    std::fputs(bar.c_str(), stderr);
    std::fflush(stderr);
}

// Reads what is there; false at the end of the stream (or on an error, which ends it too).
bool Drain(int fd, std::string& into) {
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            // One read per call is enough. The descriptor blocks, so a second read could stall
            // here while other children wait on full pipes; poll reports any remaining bytes
            // again.
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// Serves both streams of all the children in one loop, because a child whose pipe is full stops
// until somebody reads it.
void Collect(std::vector<Session>& sessions, int64_t totalRuns, bool progress) {
    if (progress) DrawProgress(sessions, totalRuns);
    for (;;) {
        // Rebuilt each round so that closed descriptors drop out; owners runs parallel to fds and
        // leads back to the session.
        std::vector<pollfd> fds;
        std::vector<std::pair<size_t, bool>> owners;  // session, standard output (else error)
        for (size_t i = 0; i < sessions.size(); ++i) {
            if (sessions[i].outFd >= 0) {
                fds.push_back({sessions[i].outFd, POLLIN, 0});
                owners.emplace_back(i, true);
            }
            if (sessions[i].errFd >= 0) {
                fds.push_back({sessions[i].errFd, POLLIN, 0});
                owners.emplace_back(i, false);
            }
        }
        if (fds.empty()) break;
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        bool changed = false;
        for (size_t k = 0; k < fds.size(); ++k) {
            // Any event leads to a read, including a hang-up without data, since the read itself
            // tells data from the end.
            if (fds[k].revents == 0) continue;
            Session& s = sessions[owners[k].first];
            int& fd = owners[k].second ? s.outFd : s.errFd;
            std::string& into = owners[k].second ? s.out : s.err;
            if (!Drain(fd, into)) {
                close(fd);
                fd = -1;
                changed = true;
            }
            if (owners[k].second) {
                // Counting newlines over the whole text gets a line right even when it arrives
                // split between two reads.
                const auto lines = static_cast<int64_t>(std::count(s.out.begin(), s.out.end(), '\n'));
                changed = changed || lines != s.runsDone;
                s.runsDone = lines;
            }
        }
        if (changed && progress) DrawProgress(sessions, totalRuns);
    }
    // Every session has closed both streams; what is left is its exit.
    for (Session& s : sessions) {
        // Never started; Spawn has already recorded why.
        if (s.pid < 0) continue;
        int status = 0;
        while (waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A zero exit status is not enough: a child given 6 runs that prints 5 lines and exits
        // with 0 still fails.
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            s.failure = "ended with status " + std::to_string(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            s.failure = std::string("was killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                        strsignal(WTERMSIG(status)) + ")";
        else if (s.failure.empty() && s.runsDone != s.runs)
            s.failure = "printed " + std::to_string(s.runsDone) + " of its " + std::to_string(s.runs) + " run lines";
    }
    if (progress) std::fputs("\n", stderr);
}

// The line with "session":j first: {"session":2,"run":1,...}.
std::string WithSession(const std::string& line, int64_t session) {
    // A line that does not begin an object is passed on unchanged.
    if (line.empty() || line[0] != '{') return line;
    // The comma is left out for an empty object: {} becomes {"session":2}.
    return "{\"session\":" + std::to_string(session) + (line.size() > 1 && line[1] == '}' ? "" : ",") + line.substr(1);
}

}  // namespace

int64_t SessionRuns(int64_t runs, int64_t sessions, int64_t session) {
    // The first sessions take the remainder, one run each: 10 runs over 4 sessions give 3, 3, 2
    // and 2. The session count must not be zero.
    return runs / sessions + (session < runs % sessions ? 1 : 0);
}

int RunBotJobs(const std::string& program, const std::vector<std::string>& args, const GameOptions& options) {
    const int64_t jobs = options.jobs.value_or(1);
    const int64_t totalRuns = options.runs.value_or(0);
    // Without --seed the sessions are as unrepeatable as one session is, but each line names its seed.
    uint64_t base = 0;
    if (options.seed) {
        base = *options.seed;
    } else {
        std::random_device random;
        // Each call yields 32 bits, so two are joined into a 64-bit seed.
        base = (static_cast<uint64_t>(random()) << 32) ^ random();
    }
    std::vector<Session> sessions(static_cast<size_t>(jobs));
    // All folders are made before the first child starts, so an error here can return with nothing
    // running.
    for (int64_t j = 0; j < jobs; ++j) {
        Session& s = sessions[static_cast<size_t>(j)];
        s.index = j;
        // Seeds are consecutive: base 100 with three sessions gives 100, 101 and 102.
        s.seed = base + static_cast<uint64_t>(j);
        s.runs = SessionRuns(totalRuns, jobs, j);
        s.dataDir = std::filesystem::path(options.dataDir) / ("session-" + std::to_string(j));
        std::error_code ec;
        std::filesystem::create_directories(s.dataDir, ec);
        if (ec || !std::filesystem::is_directory(s.dataDir, ec)) {
            std::fprintf(stderr, "volley: cannot make the folder %s for session %lld: %s\n", s.dataDir.c_str(),
                         static_cast<long long>(j), ec ? ec.message().c_str() : "a file of that name is in the way");
            return 1;
        }
    }
    // The result can be ignored because Spawn keeps the reason in the session, and the remaining
    // sessions still run.
    for (Session& s : sessions) Spawn(program, ChildArgs(args, s), s);
    Collect(sessions, totalRuns, isatty(STDERR_FILENO) == 1);

    std::string text;
    for (const Session& s : sessions) {
        size_t start = 0;
        // Copies only lines that end in a newline, which are the ones runsDone counts; a last line
        // cut short is dropped.
        for (size_t end; (end = s.out.find('\n', start)) != std::string::npos; start = end + 1)
            text += WithSession(s.out.substr(start, end - start), s.index) + '\n';
    }
    bool failed = false;
    for (const Session& s : sessions) {
        if (s.failure.empty()) {
            // What a session says on standard error (--verbose) is kept, under its number.
            if (!s.err.empty())
                std::fprintf(stderr, "volley: session %lld (seed %llu):\n%s", static_cast<long long>(s.index),
                             static_cast<unsigned long long>(s.seed), s.err.c_str());
            continue;
        }
        failed = true;
        std::fprintf(stderr, "volley: session %lld (seed %llu, %lld %s, %s) %s%s\n%s",
                     static_cast<long long>(s.index), static_cast<unsigned long long>(s.seed),
                     static_cast<long long>(s.runs), s.runs == 1 ? "run" : "runs", s.dataDir.c_str(), s.failure.c_str(),
                     s.err.empty() ? "" : "; its standard error:", s.err.c_str());
        if (!s.err.empty() && s.err.back() != '\n') std::fputs("\n", stderr);
    }
    // The flush brings out write errors that buffering would hide until exit.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "volley: cannot write the run lines: %s\n", std::strerror(errno));
        return 1;
    }
    if (failed) std::fprintf(stderr, "volley: a session failed; standard output holds the runs the sessions finished\n");
    return failed ? 1 : 0;
}
