/*
 * Checks how pattern text becomes levels, map ids and rows of blocks, and how loaded patterns are
 * then picked for a map. The parsing tests hand text straight to ReadPatternsAll with a made-up
 * file name, so they need no files; the last two tests go through Create, which finds the files
 * itself. Results are compared field by field, as one flattened string, or by file name. Broken
 * input has to end in a PatternFormatError carrying file, line and reason.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/TempResources.h"
#include "data/PatternReader.h"

namespace {

const char* kExample =
    "Level = 3\n"
    "TimeScale = 1.2\n"
    "TargetMapId = { 101, 104, }\n"
    "Line = {\n"
    "    Block = { Type = 0, Slot = 2, Id = 1, LifeLevel = 2, MovementSpeed = 0, },\n"
    "    Block = { Type = 1, Slot = 4, Id = 5, LifeLevel = 1, MovementSpeed = 0, },\n"
    "},\n"
    "Line = {\n"
    "    Block = { Type = 0, Slot = 3, Id = 6, LifeLevel = 1, MovementSpeed = 0.5, },\n"
    "}\n";

Patterns Parse(const std::string& text) { return PatternReader::ReadPatternsAll("p.txt", text); }

// Every parsed value except the source lines, for comparing two readings.
std::string Describe(const Patterns& p) {
    // The brackets keep the row borders in the string, so a block that lands in the wrong row
    // changes it. The file name is left out as well.
    std::string s = std::to_string(p.nLevel) + "|" + std::to_string(p.fTimeScale) + "|";
    for (int32_t id : p.TargetMapId) s += std::to_string(id) + ",";
    for (const LineData& line : p.Line) {
        s += "[";
        for (const BlockData& b : line.Block) {
            s += std::to_string(b.nType) + " " + std::to_string(b.nSlot) + " " + std::to_string(b.nId) + " " +
                 std::to_string(b.nLifeLevel) + " " + std::to_string(b.fMovementSpeed) + ";";
        }
        s += "]";
    }
    return s;
}

TEST(PatternReader, ReadsEveryStatementOfAFile) {
    const Patterns p = Parse(kExample);
    EXPECT_EQ(3, p.nLevel);
    EXPECT_FLOAT_EQ(1.2f, p.fTimeScale);
    EXPECT_EQ((std::vector<int32_t>{101, 104}), p.TargetMapId);
    ASSERT_EQ(2u, p.Line.size());
    ASSERT_EQ(2u, p.Line[0].Block.size());
    const BlockData& item = p.Line[0].Block[1];
    EXPECT_EQ(1, item.nType);
    EXPECT_EQ(4, item.nSlot);
    EXPECT_EQ(5, item.nId);
    EXPECT_EQ(1, item.nLifeLevel);
    EXPECT_EQ(6, item.nSourceLine);
    ASSERT_EQ(1u, p.Line[1].Block.size());
    EXPECT_EQ(6, p.Line[1].Block[0].nId);
    EXPECT_FLOAT_EQ(0.5f, p.Line[1].Block[0].fMovementSpeed);
}

TEST(PatternReader, LayoutVariantsReadTheSame) {
    // No spaces, tabs, CR LF, lone CR and a byte-order mark change nothing.
    const std::string compact =
        "Level=3\nTimeScale=1.2\nTargetMapId={101,104,}\nLine={\n"
        "Block={Type=0,Slot=2,Id=1,LifeLevel=2,MovementSpeed=0,},\n"
        "Block={Type=1,Slot=4,Id=5,LifeLevel=1,MovementSpeed=0,},\n},\nLine={\n"
        "Block={Type=0,Slot=3,Id=6,LifeLevel=1,MovementSpeed=0.5,},\n}";
    std::string crlf, cr, tabs;
    for (char c : std::string(kExample)) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
        tabs += c == ' ' ? '\t' : c;
    }
    const std::string reference = Describe(Parse(kExample));
    for (const std::string& text : {compact, crlf, cr, tabs, "\xEF\xBB\xBF" + std::string(kExample)}) {
        EXPECT_EQ(reference, Describe(Parse(text))) << text;
    }
}

TEST(PatternReader, RowCountComesFromEveryLineWord) {
    // The comment names "Line" and so adds an empty row at the end; a TargetMapId after rows
    // makes the next rows fill rows 0, 1 again.
    const Patterns p = Parse(
        "Level = 1\nTimeScale = 1\n-- one Line of comment\nTargetMapId = { 101, }\n"
        "Line = {\n Block = { Type = 0, Slot = 1, Id = 1, LifeLevel = 1, MovementSpeed = 0, },\n}\n"
        "Line = {\n}\n"
        "TargetMapId = { 102, 200 }\n"
        "Line = {\n Block = { Type = 0, Slot = 5, Id = 2, LifeLevel = 1, MovementSpeed = 0, },\n}\n");
    // Three Line statements and the word in the comment make four rows. The first statement fills
    // row 0 with slot 1, the second leaves row 1 empty, and the one after the second TargetMapId
    // starts again at row 0 and appends slot 5 there.
    ASSERT_EQ(4u, p.Line.size());
    // A second TargetMapId adds to the ids already read and doesn't replace them.
    EXPECT_EQ((std::vector<int32_t>{101, 102, 200}), p.TargetMapId);
    ASSERT_EQ(2u, p.Line[0].Block.size());
    EXPECT_EQ(5, p.Line[0].Block[1].nSlot);
    EXPECT_TRUE(p.Line[1].Block.empty());
    EXPECT_TRUE(p.Line[3].Block.empty());
}

std::string Repeat(std::string_view piece, size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(PatternReader, RowsUpToTheLimitAreRead) {
    // MaxRows itself is still accepted; the error cases below go one row further. The text has no
    // TimeScale and no TargetMapId, so a reading succeeds without them.
    const Patterns p = PatternReader::ReadPatternsAll("Patterns/long.txt", "Level = 1\n" + Repeat("Line = {\n},\n", PatternReader::MaxRows));
    EXPECT_EQ(static_cast<size_t>(PatternReader::MaxRows), p.Line.size());
}

TEST(PatternReader, FormatErrorsNameTheFileAndLine) {
    const std::string head = "Level = 2\nTimeScale = 1\nTargetMapId = { 101, }\n";
    const std::string row = "Line = {\n";
    struct Case {
        std::string text;
        int line;
        std::string reason;
    };
    const Case cases[] = {
        {"Level = two\n", 1, "level"},
        {"Level = 3x\n", 1, "level"},
        {"Level = 99999999999\n", 1, "level"},
        {"Level = 1\nTimeScale = 1,2\n", 2, "time scale"},
        {"TimeScale = inf\n", 1, "time scale"},
        {"TargetMapId = { 101, abc }\n", 1, "abc"},
        {"TargetMapId = 101\n", 1, "TargetMapId"},
        {head + "Block = { Type = 0, Slot = 1, Id = 1, LifeLevel = 1, MovementSpeed = 0, },\n", 4, "before"},
        {head + row + "Block = { Type = 0, Slot = 1, Id = 1, LifeLevel = 1, MovementSpeed = 0 },\n", 5, "comma"},
        {head + row + "Block = { Slot = 1, Type = 0, Id = 1, LifeLevel = 1, MovementSpeed = 0, },\n", 5, "order"},
        {head + row + "Block = { Type = 0, Slot = 1, Id = 1, MovementSpeed = 0, },\n", 5, "LifeLevel"},
        {head + row + "Block = { Type = 0, Slot = x, Id = 1, LifeLevel = 1, MovementSpeed = 0, },\n", 5, "Slot"},
        {head + row + "Block = { Type = 0, Slot = 1, Id = 1, LifeLevel = 1, MovementSpeed = .., },\n", 5,
         "MovementSpeed"},
        {head + "\r\n\r\n" + row + "Block = { Type = 0, Slot = 1, Id = 1.5, LifeLevel = 1, MovementSpeed = 0, },\n",
         7, "Id"},
        // Rows are counted before anything is made; the line is that of the first row over the limit.
        {head + Repeat("Line = { },\n", 600000), 3 + PatternReader::MaxRows + 1, "600000 rows"},
        {head + Repeat("Line = { },\n", PatternReader::MaxRows + 1), 3 + PatternReader::MaxRows + 1, "at most 256"},
        {head + Repeat("-- padding\n", PatternReader::MaxFileBytes / 11 + 1), 1, "at most 262144"},
    };
    for (const Case& c : cases) {
        try {
            PatternReader::ReadPatternsAll("Patterns/bad.txt", c.text);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const PatternFormatError& e) {
            EXPECT_EQ("Patterns/bad.txt", e.file());
            EXPECT_EQ(c.line, e.line()) << c.text;
            EXPECT_NE(std::string::npos, e.reason().find(c.reason)) << e.what();
            EXPECT_EQ(0, std::string(e.what()).find("Patterns/bad.txt:" + std::to_string(c.line) + ": "));
        }
    }
}

Patterns Make(std::string name, int level, std::vector<int32_t> maps) {
    Patterns p;
    p.fileName = std::move(name);
    p.nLevel = level;
    p.TargetMapId = std::move(maps);
    return p;
}

std::vector<std::string> Names(const std::vector<const Patterns*>& list) {
    std::vector<std::string> names;
    for (const Patterns* p : list) names.push_back(p->fileName);
    return names;
}

TEST(PatternReader, SelectionByMapLevelAndFever) {
    PatternReader reader;
    reader.SetPatterns({Make("a", 2, {102}), Make("b", 5, {102}), Make("c", 3, {101}), Make("d", 4, {101, 102, 200}),
                        Make("e", 1, {200})});
    struct Case {
        int map, min, max;
        std::vector<std::string> expected;
    };
    // Both ends of the level range count: 2 to 4 on map 102 keeps a at level 2 and d at level 4
    // but drops b at 5, and 5 to 5 finds b alone. A map that no pattern names gives an empty list,
    // not an error.
    const Case cases[] = {
        {102, 2, 4, {"a", "d"}},
        {102, 5, 5, {"b"}},
        {101, 1, 9, {"c", "d"}},
        {103, 1, 9, {}},
        {200, 1, 1, {"e"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Names(reader.GetPaternListWithMapID(c.map, c.min, c.max))) << c.map << " " << c.min;
    }
    // The fever list takes the patterns that name map 200, whatever their level: d at 4 and e at
    // 1.
    EXPECT_EQ((std::vector<std::string>{"d", "e"}), Names(reader.GetPaternListWithMapIDFever()));
}

// A resources folder whose Patterns folder holds the files a test writes.
class PatternFolder : public TempResources {
protected:
    void SetUp() override { std::filesystem::create_directories(root_ / "Patterns"); }
    void Write(const std::string& name, const std::string& text) { TempResources::Write("Patterns/" + name, text); }
};

// The files are written in the reverse of name order, so the order expected can't come from when
// they were made. The .md file must not be read as a pattern.
TEST_F(PatternFolder, LoadsEveryFileInNameOrder) {
    Write("b_second.txt", "Level = 2\nTimeScale = 1\nTargetMapId = { 101, }\nLine = {\n}\n");
    Write("a_first.txt", kExample);
    Write("notes.md", "not a pattern");
    const auto reader = PatternReader::Create();
    ASSERT_EQ(2u, reader->PatternsList.size());
    EXPECT_EQ(3, reader->PatternsList[0].nLevel);
    EXPECT_EQ(2, reader->PatternsList[1].nLevel);
    EXPECT_EQ((root_ / "Patterns" / "a_first.txt").string(), reader->PatternsList[0].fileName);
}

TEST_F(PatternFolder, ABrokenFileStopsLoadingWithItsName) {
    Write("a_good.txt", kExample);
    Write("z_bad.txt", "Level = 1\nTimeScale = 1\nTargetMapId = { 101, }\nBlock = { Type = 0, }\n");
    try {
        PatternReader::Create();
        FAIL() << "loaded a broken file";
    } catch (const PatternFormatError& e) {
        EXPECT_EQ((root_ / "Patterns" / "z_bad.txt").string(), e.file());
        EXPECT_EQ(4, e.line());
    }
}

}  // namespace
