#pragma once
// An error that game code raises for a fault it cannot handle (a missing table, a bad argument).
// Nothing in the game catches it; the frame loop hands it to the log hook, which reports it and quits.
#include <stdexcept>
#include <string>

class GameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
