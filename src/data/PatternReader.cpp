/*
 * Turns the text files of the resource folder "Patterns" into Patterns records and picks out those
 * that suit a map and a level range. GetAllReadPatterns loads each text and passes it to
 * ReadPatternsAll, which runs a FileParser over it. Parse checks the limits first, then takes one
 * line after another from NextLine, which leaves the text in line_ and its number in lineNumber_,
 * where Fail finds it for the message. A format error leaves as an exception, so PatternsList is
 * replaced only after the last file has parsed. The queries return pointers into that list.
 */
#include "data/PatternReader.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/Resources.h"

// The base class is initialised before the members, so the message is built while `file` and
// `reason` still hold their text; the moves come after it.
PatternFormatError::PatternFormatError(std::string file, int line, std::string reason)
    : GameError(file + ":" + std::to_string(line) + ": " + reason),
      file_(std::move(file)),
      line_(line),
      reason_(std::move(reason)) {}

namespace {

bool Contains(std::string_view line, std::string_view word) { return line.find(word) != std::string_view::npos; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// An optional sign and decimal digits within 32 bits; nothing else.
std::optional<int32_t> ParseInt(std::string_view text) {
    // std::from_chars accepts a leading minus but no plus, so the plus is taken off by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "12a" stops at the "a" and is refused. 2147483648
    // does not fit and sets `ec`.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A decimal number with "." as the point: [sign] digits [. digits] [e [sign] digits]. No "inf" or "nan".
std::optional<float> ParseFloat(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    // Counts digits on both sides of the point together, so "5." and ".5" pass while "-" and "."
    // fail.
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
        // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
        if (expDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    float value = 0;
    // The shape is already checked here; what can still fail is the range, as with "1e99", which
    // no float can hold.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Parses one text, once: lineNumber_ is not set back between calls. It keeps views of the name and
// the text, so both must outlive the parser.
class FileParser {
public:
    FileParser(std::string_view fileName, std::string_view text) : fileName_(fileName), text_(text) {}

    Patterns Parse() {
        Patterns pattern;
        pattern.fileName = std::string(fileName_);
        // Counted on the raw text before any line is read, so the limit applies before memory is
        // taken for the rows.
        const int32_t rowCount = PatternReader::LineNumCheck(text_);
        if (rowCount > PatternReader::MaxRows) {
            // No line has been read yet, so the number that Fail reports is set by hand.
            lineNumber_ = LineOfRow(PatternReader::MaxRows + 1);
            Fail("the pattern has " + std::to_string(rowCount) + " rows (\"Line\" words); at most " +
                 std::to_string(PatternReader::MaxRows) + " are allowed, and this is row " +
                 std::to_string(PatternReader::MaxRows + 1));
        }
        if (text_.size() > PatternReader::MaxFileBytes) {
            lineNumber_ = 1;
            Fail("the file is " + std::to_string(text_.size()) + " bytes; a pattern may hold at most " +
                 std::to_string(PatternReader::MaxFileBytes));
        }
        // One entry for each counted word. With "Line" once in a comment and two row headers the
        // count is 3: the headers use rows 0 and 1, and row 2 stays empty at the end.
        std::vector<LineData> rows(static_cast<size_t>(rowCount));
        int32_t row = -1;

        std::string_view rest = text_;
        // A byte-order mark would hide a comment marker on the first line.
        if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
        while (NextLine(rest)) {
            const std::string& line = line_;
            // NextLine has already removed the blanks, so indented closing braces and comments are
            // caught by their first characters too.
            if (line.empty() || line.front() == '}' || line.rfind("--", 0) == 0) continue;

            // Block statements contain "LifeLevel", which also matches "Level"; without the second
            // test their text would be read as the difficulty.
            if (Contains(line, "Level") && !Contains(line, "LifeLevel")) {
                pattern.nLevel = IntAfterEquals(line, "level");
            }
            // The first match in this chain decides, so a row header and its blocks must stand on
            // separate lines.
            if (Contains(line, "TimeScale")) {
                const auto value = ParseFloat(AfterEquals(line, "time scale"));
                if (!value) Fail("the time scale is not a decimal number");
                pattern.fTimeScale = *value;
            } else if (Contains(line, "TargetMapId")) {
                ReadMapIds(line, pattern.TargetMapId);
                // Row numbering starts again: a block now needs a new row header first, and that
                // header is row 0.
                row = -1;
            } else if (Contains(line, "Line")) {
                ++row;
            } else if (Contains(line, "Block")) {
                if (row < 0) Fail("a block statement before the first \"Line\"");
                // Cannot happen: every row header adds one to the count of rows.
                if (static_cast<size_t>(row) >= rows.size()) Fail("more rows than \"Line\" words");
                rows[static_cast<size_t>(row)].Block.push_back(ReadBlock(line));
            }
        }
        pattern.Line = std::move(rows);
        return pattern;
    }

private:
    // Reads the next line into line_, trimmed and without any spaces; false at the end of the text.
    bool NextLine(std::string_view& rest) {
        // Only the end of the text gives false. A blank line gives true with an empty line_, so
        // the line numbers stay in step with the file.
        if (rest.empty()) return false;
        const size_t end = rest.find_first_of("\r\n");
        std::string_view raw = rest.substr(0, end);
        if (end == std::string_view::npos) {
            rest = {};
        } else {
            // CR LF is taken as one line end; as two it would add a blank line and shift every
            // later line number.
            const bool crlf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
            rest.remove_prefix(end + (crlf ? 2 : 1));
        }
        ++lineNumber_;
        line_.clear();
        for (char c : raw) {
            if (!IsBlank(c)) line_.push_back(c);
        }
        return true;
    }

    // The file line that holds the n-th "Line" word (from 1), as LineNumCheck counts them.
    int LineOfRow(int32_t n) const {
        size_t at = text_.find("Line");
        // The search resumes 4 characters on, the length of "Line", just as LineNumCheck does;
        // both must step alike or the reported row would be another one.
        for (int32_t i = 1; i < n && at != std::string_view::npos; ++i) at = text_.find("Line", at + 4);
        const std::string_view before = text_.substr(0, at == std::string_view::npos ? text_.size() : at);
        int line = 1;
        for (size_t i = 0; i < before.size(); ++i) {
            // CR LF, LF and CR each end a line, as NextLine reads them.
            if (before[i] == '\n' || (before[i] == '\r' && (i + 1 >= before.size() || before[i + 1] != '\n'))) ++line;
        }
        return line;
    }

    // Never returns, so callers may use an optional's value right after the check that calls it.
    [[noreturn]] void Fail(std::string reason) const {
        throw PatternFormatError(std::string(fileName_), lineNumber_, std::move(reason));
    }

    // The result is a view into the caller's line, which is line_ during a parse, so it must be
    // used before NextLine runs again.
    std::string_view AfterEquals(std::string_view line, std::string_view what) const {
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) Fail("the " + std::string(what) + " statement has no \"=\"");
        return line.substr(eq + 1);
    }

    // Nothing may follow the number: "Level=3" gives 3, but "Level=3," is refused because of the
    // comma.
    int32_t IntAfterEquals(std::string_view line, std::string_view what) const {
        const auto value = ParseInt(AfterEquals(line, what));
        if (!value) Fail("the " + std::string(what) + " is not a whole number");
        return *value;
    }

    // Ids are appended, so a second statement in the same file adds to the first. "{101,104,}"
    // splits into "101", "104" and an empty piece, which is skipped; that is what allows the
    // trailing comma.
    void ReadMapIds(std::string_view line, std::vector<int32_t>& out) const {
        const size_t open = line.find('{');
        const size_t close = line.rfind('}');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
            Fail("\"TargetMapId\" needs its ids between \"{\" and \"}\"");
        }
        std::string_view list = line.substr(open + 1, close - open - 1);
        while (true) {
            const size_t comma = list.find(',');
            const std::string_view piece = list.substr(0, comma);
            if (!piece.empty()) {
                const auto id = ParseInt(piece);
                if (!id) Fail("map id \"" + std::string(piece) + "\" is not a whole number");
                out.push_back(*id);
            }
            // Tested after the piece is stored, because the last id may have no comma behind it.
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
    }

    // The five values of a block statement, in their fixed order, each followed by a comma.
    BlockData ReadBlock(std::string_view line) const {
        static constexpr std::string_view kKeys[] = {"Type", "Slot", "Id", "LifeLevel", "MovementSpeed"};
        std::string_view values[5];
        // Each key is searched from the place of the one before it, which enforces the order: in
        // "Slot=2,Type=0," finding "Type" drops the text before it, and "Slot" is then reported as
        // missing.
        for (size_t k = 0; k < 5; ++k) {
            const size_t at = line.find(kKeys[k]);
            if (at == std::string_view::npos) {
                Fail("block statement: \"" + std::string(kKeys[k]) +
                     "\" is missing or out of order (Type, Slot, Id, LifeLevel, MovementSpeed)");
            }
            line.remove_prefix(at);
            const size_t eq = line.find('=');
            if (eq == std::string_view::npos) Fail("block statement: \"" + std::string(kKeys[k]) + "\" has no \"=\"");
            const size_t comma = line.find(',', eq + 1);
            // "MovementSpeed = 0 }," would otherwise read "0}" and blame the number.
            const size_t brace = line.find('}', eq + 1);
            // When there is no brace, `brace` is npos, which is greater than any comma position,
            // so only a brace in front of the comma is refused.
            if (comma == std::string_view::npos || brace < comma) {
                Fail("block statement: the value of \"" + std::string(kKeys[k]) + "\" is not followed by a comma");
            }
            values[k] = line.substr(eq + 1, comma - eq - 1);
        }
        BlockData block;
        block.nSourceLine = lineNumber_;
        // Must list the fields in the order of kKeys, since values[k] is written through ints[k].
        int32_t* ints[] = {&block.nType, &block.nSlot, &block.nId, &block.nLifeLevel};
        for (size_t k = 0; k < 4; ++k) {
            const auto value = ParseInt(values[k]);
            if (!value) {
                Fail("block statement: " + std::string(kKeys[k]) + " \"" + std::string(values[k]) +
                     "\" is not a whole number");
            }
            *ints[k] = *value;
        }
        const auto speed = ParseFloat(values[4]);
        if (!speed) Fail("block statement: MovementSpeed \"" + std::string(values[4]) + "\" is not a decimal number");
        block.fMovementSpeed = *speed;
        return block;
    }

    std::string_view fileName_;
    std::string_view text_;
    // Buffer reused for each line; the views handed to the helpers point into it.
    std::string line_;
    // 0 until the first line is read, then counted from 1.
    int lineNumber_ = 0;
};

bool HasMap(const Patterns& pattern, int32_t mapId) {
    return std::find(pattern.TargetMapId.begin(), pattern.TargetMapId.end(), mapId) != pattern.TargetMapId.end();
}

}  // namespace

std::unique_ptr<PatternReader> PatternReader::Create() {
    auto reader = std::make_unique<PatternReader>();
    reader->GetAllReadPatterns();
    return reader;
}

void PatternReader::GetAllReadPatterns() {
    // Filled apart from PatternsList, so an unreadable or malformed file leaves the earlier
    // patterns in place.
    std::vector<Patterns> loaded;
    for (const std::string& path : platform::Resources::ListFolder("Patterns")) {
        const auto resource = platform::Resources::LoadText(path);
        if (!resource) {
            throw GameError("Can't read TextAsset File:" + path + " (" + (platform::Resources::Root() / path).string() +
                            ".txt cannot be read)");
        }
        loaded.push_back(ReadPatternsAll(resource->file.string(), resource->text()));
    }
    PatternsList = std::move(loaded);
}

// The parser lives only for this call, and the returned pattern owns its strings and vectors, so
// the caller may release `text` afterwards.
Patterns PatternReader::ReadPatternsAll(std::string_view fileName, std::string_view text) {
    return FileParser(fileName, text).Parse();
}

// Matches the exact letters anywhere, even inside a longer word, so "TimeLine" counts as well.
int32_t PatternReader::LineNumCheck(std::string_view strPatterns) {
    int32_t count = 0;
    for (size_t at = strPatterns.find("Line"); at != std::string_view::npos; at = strPatterns.find("Line", at + 4)) {
        ++count;
    }
    return count;
}

std::vector<const Patterns*> PatternReader::GetPaternListWithMapID(int32_t nMapId, int32_t nMinLv,
                                                                   int32_t nMaxLv) const {
    std::vector<const Patterns*> result;
    for (const Patterns& pattern : PatternsList) {
        // Both bounds are inclusive, and a minimum above the maximum matches nothing. A pattern
        // that states no level has level 0 and is found only when the range includes 0.
        if (pattern.nLevel >= nMinLv && pattern.nLevel <= nMaxLv && HasMap(pattern, nMapId)) {
            result.push_back(&pattern);
        }
    }
    return result;
}

std::vector<const Patterns*> PatternReader::GetPaternListWithMapIDFever() const {
    std::vector<const Patterns*> result;
    for (const Patterns& pattern : PatternsList) {
        // The level plays no part here, so fever patterns of any difficulty are returned.
        if (HasMap(pattern, FeverMapId)) result.push_back(&pattern);
    }
    return result;
}
