#pragma once
// Where a program finds the game's data set when it is not told: an installed program looks beside itself
// (<program folder>/../share/games/skyvolley for the game), so a staged or moved install works as well as
// one in /usr; a program started from its build folder falls back to the source tree's resources.
#include <filesystem>
#include <string>
#include <vector>

struct DataSetSearch {
    std::filesystem::path program;     // the running program's file
    std::filesystem::path installed;   // the installed data set, relative to the program's folder
    std::filesystem::path buildDir;    // the build folder (empty: none)
    std::filesystem::path sourceData;  // the source tree's data set, tried only from the build folder
};

struct DataSetLocation {
    std::filesystem::path found;               // empty when none of the places holds the data set
    std::vector<std::filesystem::path> tried;  // in the order they were tried

    // "the game's data set is not in A or B" (for the message a program stops with).
    std::string MissingMessage() const;
};

DataSetLocation FindDataSet(const DataSetSearch& search);

// The running program's file: /proc/self/exe, else argv[0] made absolute (the best guess it can make).
std::filesystem::path RunningProgram(const char* argv0);

// The SHA-256 (64 hex digits) of a data set: every regular file under `root`, in the order of their
// paths relative to it, each as its path, its size and its bytes. A replay names the data set it was
// made on with it. Empty, with `error` set, when a file cannot be read.
std::string DataSetHash(const std::filesystem::path& root, std::string& error);
