#pragma once
// Block arrangements ("patterns"), one text file each in the resource folder "Patterns".
//
// A file is read line by line; spaces are ignored everywhere and keywords are found as substrings:
//   Level = 3
//   TimeScale = 1.2
//   TargetMapId = { 101, 104, }
//   Line = {
//       Block = { Type = 0, Slot = 2, Id = 1, LifeLevel = 2, MovementSpeed = 0, },
//   },
// Lines that start with "--" are comments and lines that start with "}" are skipped. The number of
// rows is the number of times the word "Line" occurs in the file (comments too); rows that receive
// no block stay empty and only take up space. A file that breaks the format throws
// `PatternFormatError` naming the file and its line, and the game does not start.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/GameError.h"

// One entry of a row.
struct BlockData {
    int32_t nType = 0;           // 0 a block, 1 an item; other values place nothing
    int32_t nSlot = 0;           // column 1..5, left to right
    int32_t nId = 0;             // block id (type 0) or item id (type 1)
    int32_t nLifeLevel = 0;      // numbered blocks: life level 1..4
    float fMovementSpeed = 0;    // extra fall speed in block heights per second; > 0 marks a fast block
    int32_t nSourceLine = 0;     // line of the file that stated it (diagnostics only)
};

struct LineData {
    std::vector<BlockData> Block;
};

struct Patterns {
    int32_t nLevel = 0;                 // difficulty; 0 when the file states none
    float fTimeScale = 0;               // game clock rate while the pattern is placed
    std::vector<int32_t> TargetMapId;   // maps it suits; 200 marks a fever pattern
    std::vector<LineData> Line;         // row 0 enters the screen first
    std::string fileName;               // where it came from (diagnostics only)
};

// `what()` is "file:line: reason".
class PatternFormatError : public GameError {
public:
    PatternFormatError(std::string file, int line, std::string reason);
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    std::string file_;
    int line_;
    std::string reason_;
};

class PatternReader {
public:
    // Limits on one file, far above the shipped patterns (at most 15 rows, 7 KB): every row of a pattern is
    // walked while it is on the screen, so a pattern of thousands of rows slows every frame. Over either the
    // file is refused naming the file and the line.
    static constexpr int32_t MaxRows = 256;
    static constexpr size_t MaxFileBytes = 256 * 1024;
    static constexpr int32_t FeverMapId = 200;
    static constexpr int32_t FirstMapId = 101;  // the map every run starts on
    static constexpr int32_t MapCount = 5;      // the regular maps: 101 to 105

    // A reader with every pattern of the resource folder "Patterns" loaded.
    static std::unique_ptr<PatternReader> Create();

    // Replaces `PatternsList` with the patterns of every file of "Patterns", in file-name order.
    void GetAllReadPatterns();

    // Parses one file's text; `fileName` is used in the error and kept in the pattern.
    static Patterns ReadPatternsAll(std::string_view fileName, std::string_view text);
    // The number of times "Line" occurs in the text: the row count of the pattern.
    static int32_t LineNumCheck(std::string_view strPatterns);

    // The lists below point into PatternsList: they stay valid until the patterns are loaded again.
    // Patterns whose maps contain `nMapId` and whose level lies in [nMinLv, nMaxLv], in load order.
    std::vector<const Patterns*> GetPaternListWithMapID(int32_t nMapId, int32_t nMinLv, int32_t nMaxLv) const;
    // Patterns marked for fever (map 200), in load order.
    std::vector<const Patterns*> GetPaternListWithMapIDFever() const;

    // For tools and tests that bring their own patterns.
    void SetPatterns(std::vector<Patterns> patterns) { PatternsList = std::move(patterns); }

    std::vector<Patterns> PatternsList;
};
