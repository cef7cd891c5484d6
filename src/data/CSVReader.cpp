/*
 * Turns the bytes of a table into rows of trimmed cells and converts cell text into typed values.
 * ReadRows takes one row at a time from ReadRawCSVFile, which decodes lines into mLine and cuts
 * them into mTemp; the cells are then copied out, because the next call reuses that storage. The
 * first row becomes the column index. mOffset is the shared read position, and mRowOffset marks
 * where the current row began, from which messages work out a line number.
 */
#include "data/CSVReader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/Format.h"

namespace {

// Appends the UTF-8 decoding of [p, p + n): valid sequences as they are, each maximal invalid
// subpart as U+FFFD, so every string the reader makes is valid UTF-8.
void AppendUtf8(std::string& out, const uint8_t* p, size_t n) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    size_t i = 0;
    while (i < n) {
        // A run of ASCII is copied in one append; only bytes from 0x80 up go through the sequence
        // checks.
        size_t run = i;
        while (run < n && p[run] < 0x80) ++run;
        out.append(reinterpret_cast<const char*>(p + i), run - i);
        i = run;
        if (i >= n) break;
        const uint8_t c = p[i];
        size_t length = 0;
        uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
        // C0 and C1 could only begin overlong forms of ASCII, so two-byte sequences start at C2. A
        // length still 0 after these tests marks a byte that can't begin a sequence.
        if (c >= 0xC2 && c <= 0xDF) length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        }
        if (length == 0) {
            out.append(kReplacement, 3);
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < length && i + k < n; ++k) {
            const uint8_t b = p[i + k];
            // Only the second byte has a narrowed range; it is what rules out overlong forms,
            // surrogates and values that are too high.
            const uint8_t lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
            if (b < lo || b > hi) break;
        }
        if (k == length) out.append(reinterpret_cast<const char*>(p + i), length);
        else out.append(kReplacement, 3);
        // k counts the accepted bytes, so the byte that broke a sequence is looked at again: E2 82
        // 41 gives one U+FFFD and then the letter A.
        i += k;
    }
}

// White space as the trim of cells counts it: ASCII tab to carriage return and space, and the
// Unicode space and separator characters (no-break, ideographic and the rest).
size_t SpaceLengthAt(std::string_view s, size_t i) {
    // Reading past the end gives 0, which matches no pattern below, so a sequence cut off by the
    // end is not white space.
    const auto b = [&](size_t k) { return i + k < s.size() ? static_cast<uint8_t>(s[i + k]) : 0; };
    const uint8_t c = b(0);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
    if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
    if (c == 0xE2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
        return 3;
    if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
    if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
    return 0;
}

// Length of a white-space character that ends at `end` (exclusive), or 0.
size_t SpaceLengthBefore(std::string_view s, size_t end) {
    // `end` must be at least 1, which the loop condition in Trim ensures.
    const uint8_t last = static_cast<uint8_t>(s[end - 1]);
    if (last < 0x80) return (last == ' ' || (last >= 0x09 && last <= 0x0D)) ? 1 : 0;
    // The length has to match exactly: a shorter space found at the start position would not reach
    // up to `end`.
    for (size_t len = 2; len <= 3 && len <= end; ++len) {
        if (SpaceLengthAt(s, end - len) == len) return len;
    }
    return 0;
}

// True for a byte that can't belong to any white-space character, whether alone or as part of a
// longer sequence.
bool IsPlainByte(uint8_t c) { return c > ' ' && c < 0x80; }

// The result is a view into the caller's text and lives only as long as that text does.
std::string_view Trim(std::string_view s) {
    // Most cells start and end with a plain ASCII character.
    if (s.empty() || (IsPlainByte(static_cast<uint8_t>(s.front())) && IsPlainByte(static_cast<uint8_t>(s.back()))))
        return s;
    // For a cell of nothing but white space, the first loop brings start up to end, the second
    // doesn't run, and the result is empty.
    size_t start = 0, end = s.size();
    while (start < end) {
        const size_t n = SpaceLengthAt(s, start);
        if (n == 0 || start + n > end) break;
        start += n;
    }
    while (end > start) {
        const size_t n = SpaceLengthBefore(s, end);
        if (n == 0 || end - n < start) break;
        end -= n;
    }
    return s.substr(start, end - start);
}

// "\n" -> line feed, in place, from `from` on.
void ReplaceNewlineEscapes(std::string& s, size_t from) {
    size_t pos = s.find('\\', from);
    if (pos == std::string::npos) return;
    // The write position never passes the read position, because two characters become one, so the
    // text can be rewritten in place.
    size_t out = pos;
    for (size_t i = pos; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            s[out++] = '\n';
            ++i;
        } else {
            s[out++] = s[i];
        }
    }
    s.resize(out);
}

// A cell's text for messages: quoted, control characters shown as escapes, long texts cut.
std::string Shown(std::string_view text) {
    std::string out = "'";
    for (size_t i = 0; i < text.size() && i < 60; ++i) {
        const char c = text[i];
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (static_cast<uint8_t>(c) < 0x20) out += '?';
        else out += c;
    }
    if (text.size() > 60) out += "...";
    return out + "'";
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

enum class NumberResult { Ok, NotNumber, OutOfRange };

// Optional sign and decimal digits, within the 32-bit range.
NumberResult ParseInt32(std::string_view text, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Catches both an empty text and a sign with nothing after it.
    if (i == text.size()) return NumberResult::NotNumber;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return NumberResult::NotNumber;
        // Later digits are still checked after the value stops growing, so a very long number with
        // a letter at its end is NotNumber, not OutOfRange.
        if (v <= int64_t{1} << 32) v = v * 10 + (text[i] - '0');  // stays far from overflow; range checked below
    }
    if (negative) v = -v;
    // The sign is applied before this test, which lets -2147483648 through while 2147483648 is
    // refused.
    if (v < INT32_MIN || v > INT32_MAX) return NumberResult::OutOfRange;
    value = static_cast<int32_t>(v);
    return NumberResult::Ok;
}

// Sign, digits with an optional "." fraction (at least one digit in all), optional exponent.
// Only "." is a decimal point, whatever the machine's locale.
NumberResult ParseFloat(std::string_view text, float& value) {
    // The form is checked by hand first, because from_chars would also take words such as "inf"
    // and "nan".
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    // Digits on either side of the point will do: "5." and ".5" pass, "." and an empty text don't.
    if (digits == 0) return NumberResult::NotNumber;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < text.size() && IsDigit(text[i])) ++i, ++expDigits;
        if (expDigits == 0) return NumberResult::NotNumber;
    }
    if (i != text.size()) return NumberResult::NotNumber;

    // from_chars accepts a leading minus but no plus. The text can't be empty here, since at least
    // one digit was found.
    const std::string_view number = text.front() == '+' ? text.substr(1) : text;
    const char* first = number.data();
    const char* last = first + number.size();
    float f = 0.0f;
    const auto result = std::from_chars(first, last, f);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to tell from zero reads as zero; too large is an error.
        double d = 0.0;
        // The same text is read as a double to tell the two cases apart: 1e-50 fits and lies near
        // zero, so it counts as tiny, while 1e50 fits but is large. If even a double can't hold
        // it, as with 1e-400, the minus after the "e" decides.
        const auto wide = std::from_chars(first, last, d);
        const size_t e = number.find_first_of("eE");
        const bool tiny = wide.ec == std::errc() ? (d > -1.0 && d < 1.0)
                                                 : (e != std::string_view::npos && number[e + 1] == '-');
        if (!tiny) return NumberResult::OutOfRange;
        value = number.front() == '-' ? -0.0f : 0.0f;
        return NumberResult::Ok;
    }
    if (result.ec != std::errc() || result.ptr != last) return NumberResult::NotNumber;
    value = f;
    return NumberResult::Ok;
}

// Folds ASCII letters only, so the answer doesn't depend on the locale; other bytes must be equal.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

CSVReaderBase::CSVReaderBase(std::string name, std::vector<uint8_t> bytes)
    : mBuffer(std::move(bytes)), fileName(std::move(name)) {}

CSVReaderBase::CSVReaderBase(std::string name, std::string_view text)
    : mBuffer(text.begin(), text.end()), fileName(std::move(name)) {}

// Appends to `out` without clearing it, which is how ReadRawCSVFile joins the lines of a quoted
// cell. At the end of the buffer it returns false and leaves `out` alone.
bool CSVReaderBase::ReadLineInto(bool skipEmptyLines, std::string& out) {
    const size_t size = mBuffer.size();
    if (skipEmptyLines) SkipControlBytes();
    if (mOffset >= size) {
        mOffset = size;
        return false;
    }
    const uint8_t* data = mBuffer.data();
    size_t end = mOffset;
    while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
    AppendUtf8(out, data + mOffset, end - mOffset);
    // Only one terminator byte is consumed. After a CR LF pair the LF stays behind, and
    // SkipControlBytes drops it when the next row starts.
    mOffset = std::min(end + 1, size);
    return true;
}

// Passes over blank lines and leftover line ends, but also over tabs that open a row. A line of
// spaces doesn't count as blank and gives a row with one empty cell.
void CSVReaderBase::SkipControlBytes() {
    while (mOffset < mBuffer.size() && mBuffer[mOffset] < 0x20) ++mOffset;
}

// No value means the end of the buffer; an empty string means an empty line.
std::optional<std::string> CSVReaderBase::ReadLine(bool skipEmptyLines) {
    std::string line;
    if (!ReadLineInto(skipEmptyLines, line)) return std::nullopt;
    return line;
}

std::string CSVReaderBase::ReadLine(size_t start, size_t count) const {
    std::string out;
    if (start >= mBuffer.size()) return out;
    // The count is compared with what is left, not added to `start`, so a huge count can't
    // overflow. The read position doesn't move.
    AppendUtf8(out, mBuffer.data() + start, std::min(count, mBuffer.size() - start));
    return out;
}

void CSVReaderBase::AddCell(size_t start, size_t end, bool quoted) {
    // mTemp only grows; mTempCount says how many of its strings belong to the current row, and the
    // rest are kept for reuse by wider rows.
    if (mTempCount == mTemp.size()) mTemp.emplace_back();
    std::string& cell = mTemp[mTempCount++];
    std::string_view text = std::string_view(mLine).substr(start, end - start);
    if (quoted && text.find('"') != std::string_view::npos) {
        // Inside quotes every double quote is one of a pair: keep one of each pair.
        cell.clear();
        // The text a""b becomes a"b.
        for (size_t i = 0; i < text.size(); ++i) {
            cell += text[i];
            if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') ++i;
        }
        const std::string_view trimmed = Trim(cell);
        // `trimmed` points into `cell` itself, so it is copied to a separate string before the
        // cell is overwritten.
        cell.assign(std::string(trimmed));
        return;
    }
    cell.assign(Trim(text));
}

void CSVReaderBase::NoticeStrayText(size_t start, size_t end) const {
    const std::string_view stray = Trim(std::string_view(mLine).substr(start, end - start));
    if (stray.empty()) return;
    Log::Notice("Text after a closing quote is ignored: {0}, file: {1}, line {2}", Shown(stray), fileName,
                LineAt(mRowOffset));
}

// Reads one row, which may span several lines when a quoted cell contains line ends. The span
// returned points into mTemp and holds only until the next call; no value means that no further
// complete row exists.
std::optional<std::span<const std::string>> CSVReaderBase::ReadRawCSVFile() {
    mTempCount = 0;
    bool inQuotes = false;
    // After a quoted cell closes without a comma behind it, the text up to the next comma belongs to no
    // cell: it is skipped (with a notice) so the columns after it stay where they are.
    bool afterClosedCell = false;
    size_t cellStart = 0;
    size_t scan = 0;
    while (canRead()) {
        if (!inQuotes) {
            mLine.clear();
            // Spreadsheets often save a byte-order mark; it would otherwise hide the first column's name.
            if (mOffset == 0 && mBuffer.size() >= 3 && mBuffer[0] == 0xEF && mBuffer[1] == 0xBB && mBuffer[2] == 0xBF)
                mOffset = 3;
            SkipControlBytes();
            // Taken after the skip and left alone while a quoted cell goes on, so messages name
            // the line on which the row begins.
            mRowOffset = mOffset;
            if (!ReadLineInto(false, mLine)) return std::nullopt;
            // Done before the scan. A line feed made here can't end the row, because the scan
            // covers the whole of mLine and treats it as an ordinary character.
            ReplaceNewlineEscapes(mLine, 0);
            scan = cellStart = 0;
        } else {
            // The open quoted cell goes on in the next line, after one line feed. Everything before the
            // join was scanned already with nothing pending, so scanning resumes at the join.
            const size_t join = mLine.size();
            mLine += '\n';
            if (!ReadLineInto(false, mLine)) return std::nullopt;  // unfinished row at the end: dropped
            // Only the newly read part is converted, since the text before the join went through
            // this already.
            ReplaceNewlineEscapes(mLine, join + 1);
            scan = join;
        }
        const size_t end = mLine.size();
        for (size_t i = scan; i < end; ++i) {
            const char c = mLine[i];
            if (!inQuotes) {
                if (c == ',') {
                    // The quoted cell was added when it closed, so this comma must not add
                    // another: "a"x,b gives the cells a and b, and x is only reported.
                    if (afterClosedCell) NoticeStrayText(cellStart, i);
                    else AddCell(cellStart, i, false);
                    afterClosedCell = false;
                    cellStart = i + 1;
                } else if (c == '"' && !afterClosedCell) {
                    inQuotes = true;
                    cellStart = i + 1;
                }
            } else if (c == '"') {
                // A closing quote at the end of the line finishes the cell and the row together.
                // Testing this first also keeps the look at the next character within the line.
                if (i + 1 == end) {
                    AddCell(cellStart, i, true);
                    return std::span<const std::string>(mTemp.data(), mTempCount);
                }
                // A doubled quote is text and leaves the cell open. Both characters stay in mLine;
                // AddCell reduces the pair to one.
                if (mLine[i + 1] == '"') {
                    ++i;
                    continue;
                }
                AddCell(cellStart, i, true);
                inQuotes = false;
                // The comma after a closing quote is consumed with it; left in place, it would add
                // an empty cell and shift the columns behind it.
                if (mLine[i + 1] == ',') ++i;
                else afterClosedCell = true;
                cellStart = i + 1;
            }
        }
        // An open quote, even one that is the line's last character, goes on in the next line.
        if (inQuotes) continue;
        // A line that ends in a comma gets no empty cell for the place behind it: a,b, gives two
        // cells.
        if (afterClosedCell) NoticeStrayText(cellStart, end);
        else if (cellStart < end) AddCell(cellStart, end, false);
        return std::span<const std::string>(mTemp.data(), mTempCount);
    }
    return std::nullopt;
}

TitleIndexMap CSVReaderBase::SetTitleIndexMap(std::span<const std::string> line) {
    TitleIndexMap map;
    for (size_t i = 0; i < line.size(); ++i) {
        // A column without a title can't be looked up, but it still takes up its index.
        if (line[i].empty()) continue;
        const auto it = std::find_if(map.begin(), map.end(), [&](const auto& entry) { return entry.first == line[i]; });
        // When a title appears twice the last column wins: for the titles A, B, A the name A leads
        // to index 2.
        if (it != map.end()) it->second = i;
        else map.emplace_back(line[i], i);
    }
    return map;
}

size_t CSVReaderBase::LineAt(size_t offset) const {
    // Messages ask for lines in file order, so counting goes on from the last answer.
    const size_t end = std::min(offset, mBuffer.size());
    if (end < mLineCountOffset) {
        mLineCountOffset = 0;
        mLineCount = 1;
    }
    for (size_t i = mLineCountOffset; i < end; ++i) {
        const uint8_t b = mBuffer[i];
        // A CR LF pair counts once, at its LF; a CR on its own counts as a line end too.
        if (b == '\n') ++mLineCount;
        else if (b == '\r' && !(i + 1 < mBuffer.size() && mBuffer[i + 1] == '\n')) ++mLineCount;
    }
    mLineCountOffset = end;
    return mLineCount;
}

std::pair<TitleIndexMap, std::vector<CSVRow>> CSVReaderBase::ReadRows() {
    // Checked before any parsing, so an oversized table costs no further work.
    if (mBuffer.size() > MaxFileBytes) {
        throw TableReadError(Format("the file is {0} bytes; a table may hold at most {1}", mBuffer.size(), MaxFileBytes));
    }
    const auto header = ReadRawCSVFile();
    if (!header) throw TableReadError("the file has no header row (it is empty or blank)");
    auto checkWidth = [&](size_t cells) {
        if (cells > MaxCellsPerRow) {
            throw TableReadError(Format("line {0}: the row has {1} cells; a row may have at most {2}",
                                        LineAt(mRowOffset), cells, MaxCellsPerRow));
        }
    };
    checkWidth(header->size());
    std::pair<TitleIndexMap, std::vector<CSVRow>> result;
    result.first = SetTitleIndexMap(*header);
    while (const auto cells = ReadRawCSVFile()) {
        checkWidth(cells->size());
        // Tested once another row has been read, so a table with exactly MaxRows rows is accepted.
        if (result.second.size() == MaxRows) {
            throw TableReadError(Format("line {0}: a table may have at most {1} rows", LineAt(mRowOffset), MaxRows));
        }
        CSVRow& row = result.second.emplace_back();
        // The lengths are summed first so that the row's text is allocated once.
        size_t length = 0;
        for (const std::string& cell : *cells) length += cell.size();
        row.text.reserve(length);
        row.ends.reserve(cells->size());
        for (const std::string& cell : *cells) {
            row.text += cell;
            // Each entry is where its cell ends in the joined text: the cells ab, an empty one and
            // c are stored as abc with the ends 2, 2 and 3.
            row.ends.push_back(row.text.size());
        }
        // The byte offset is kept instead of a line number, so lines are counted only when a
        // message needs one.
        row.offset = mRowOffset;
    }
    return result;
}

// A cell without a backslash comes back as it is; otherwise the result points into `scratch` and
// holds until that string changes. Here \n becomes a line feed and \c a comma, so a\cb reads as
// a,b, and a backslash before anything else stays.
std::string_view CSVReaderBase::UnescapeCell(std::string_view cell, std::string& scratch) {
    size_t pos = cell.find('\\');
    if (pos == std::string_view::npos) return cell;
    scratch.assign(cell.substr(0, pos));
    for (size_t i = pos; i < cell.size(); ++i) {
        if (cell[i] == '\\' && i + 1 < cell.size() && (cell[i + 1] == 'n' || cell[i + 1] == 'c')) {
            scratch += cell[i + 1] == 'n' ? '\n' : ',';
            ++i;
        } else {
            scratch += cell[i];
        }
    }
    return scratch;
}

// Returns false with the reason in `error` when the text doesn't fit the kind. The number parsers
// write their result only on success, so a refused number leaves `value` as it was. `enumInfo` is
// used only for enum fields and must not be null for them.
bool CSVReaderBase::ConvertCell(FieldKind kind, const EnumInfo* enumInfo, std::string_view text, FieldValue& value,
                                std::string& error) {
    switch (kind) {
    case FieldKind::String:
        value.text = text;
        return true;
    case FieldKind::Int32:
        switch (ParseInt32(text, value.i)) {
        case NumberResult::Ok: return true;
        case NumberResult::NotNumber: error = Shown(text) + " is not a whole number"; return false;
        case NumberResult::OutOfRange: error = Shown(text) + " is outside the 32-bit integer range"; return false;
        }
        return false;
    case FieldKind::Float:
        switch (ParseFloat(text, value.f)) {
        case NumberResult::Ok: return true;
        case NumberResult::NotNumber: error = Shown(text) + " is not a decimal number"; return false;
        case NumberResult::OutOfRange: error = Shown(text) + " is outside the float range"; return false;
        }
        return false;
    case FieldKind::Bool:
        if (EqualsIgnoreCase(text, "true")) value.b = true;
        else if (EqualsIgnoreCase(text, "false")) value.b = false;
        else {
            error = Shown(text) + " is not true or false";
            return false;
        }
        return true;
    case FieldKind::Enum: {
        // A member's name is tried first, and the text is read as a number only when no name
        // matches.
        if (const auto named = enumInfo->ValueOf(text)) {
            value.i = *named;
            return true;
        }
        int32_t number = 0;
        if (ParseInt32(text, number) == NumberResult::Ok) {
            // A number must name a member too: an unknown one would leave a value no code expects.
            if (enumInfo->Names(number)) {
                value.i = number;
                return true;
            }
            error = Format("{0} names no member of {1}", number, enumInfo->typeName);
            return false;
        }
        error = Shown(text) + " is not a member of " + std::string(enumInfo->typeName);
        return false;
    }
    }
    return false;
}

void CSVReaderBase::NoticeUnknownColumn(std::string_view column) const {
    Log::Notice("No such spec column : {0}, filname: {1}", column, fileName);
}

void CSVReaderBase::NoticeBadCell(std::string_view column, std::string_view error) const {
    Log::Notice("No such spec column : {0}, filname: {1}\nError : {2}", column, fileName, error);
}

// `index` counts from 0 and the message from 1: a row of 3 cells asked for index 4 is told that
// column 5 needs 5. It always throws, so it doesn't return to the caller.
void CSVReaderBase::FailShortRow(const CSVRow& row, std::string_view column, size_t index) const {
    throw TableReadError(Format("line {0}: the row has {1} {2}, but column {3} ({4}) needs {3}", LineAt(row.offset),
                                row.size(), row.size() == 1 ? "cell" : "cells", index + 1, column));
}

void CSVReaderBase::Fail(std::string_view reason) {
    // The reason is stored as well as logged, and nothing is thrown here.
    mFailure = Format("Can't read table {0}: {1}", fileName, reason);
    Log::Notice("{0}", mFailure);
}
