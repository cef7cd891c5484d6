#pragma once
// `volley --bot --runs N --jobs J`: plays J bot sessions at once, each a process of this same program
// (the game is one set of process-wide singletons, so a session needs a process of its own). Session j
// plays with seed S+j in DIR/session-j, a player of its own there, fresh or continuing; the N runs are
// split as evenly as can be, the first sessions taking one more. Each child prints its run lines; they
// are printed here once all have finished, grouped by session (session 0's first), each gaining
// "session":j, so the same options on the same folders print the same text whatever the order the
// sessions end in. A session that fails (non-zero status, a signal) is reported with its number and its
// standard error, and the command fails; the other sessions' lines are still printed.
#include <cstdint>
#include <string>
#include <vector>

#include "boot/CommandLine.h"

// The runs session `session` of `sessions` plays out of `runs`.
int64_t SessionRuns(int64_t runs, int64_t sessions, int64_t session);

// `args` are the program's own arguments (without argv[0]), `program` its file. Returns the exit status.
int RunBotJobs(const std::string& program, const std::vector<std::string>& args, const GameOptions& options);
