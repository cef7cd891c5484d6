/*
 * Checks the way of a table from bytes to records: text is split into rows and cells, and each
 * cell is converted by the kind of the field its column names. The reader tests go through Read,
 * which runs a CSVReader over text in memory and gathers records, notices and failure text in a
 * Result. A bad cell costs only a notice, while a broken table gives no records. Later tests put
 * the game's own record types through the same reader, then load tables through SpecManager and
 * SpecLoader from a temporary resource root.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/GameError.h"
#include "base/Log.h"
#include "common/TempResources.h"
#include "data/CSVReader.h"
#include "data/ConstStringEnum.h"
#include "data/SpecLoader.h"
#include "data/SpecManager.h"
#include "data/records/AchievementSpec.h"
#include "data/records/BoosterSpec.h"
#include "data/records/ConstStringDataSpec.h"
#include "data/records/CustomizeSpecBGM.h"
#include "data/records/CustomizeSpecBullet.h"
#include "data/records/CustomizeSpecPlane.h"
#include "data/records/StageSpec.h"
#include "data/records/StageSpecBlock.h"
#include "data/records/StageSpecItem.h"
#include "data/records/StageSpecMap.h"

using ::testing::HasSubstr;

// A record with one field of every kind, so each case below reads one small table.
struct ProbeSpec {
    int32_t Id = 0;
    float Speed = 0.0f;
    bool On = false;
    std::string Text;
    // Starts at 0, which is no member of CostType, so a field that was never filled can be told
    // from one that was.
    CostType Cost{};
};
// Stands outside the unnamed namespace below, because a specialisation must be declared in a
// namespace that encloses its template. It must also come before the first use of
// CSVReader<ProbeSpec>.
template <>
struct FieldTable<ProbeSpec> {
    static constexpr std::string_view Name = "ProbeSpec";
    static constexpr FieldDef<ProbeSpec> Fields[] = {
        SV_FIELD(ProbeSpec, Id), SV_FIELD(ProbeSpec, Speed), SV_FIELD(ProbeSpec, On),
        SV_FIELD(ProbeSpec, Text), SV_FIELD(ProbeSpec, Cost),
    };
};

namespace {

// Collects the texts DebugTool reports while it lives. The destructor clears the capture instead
// of putting an earlier one back, so two of these must not overlap. The callback keeps a pointer
// to the object, which must therefore stay where it was made.
class NoticeCapture {
public:
    NoticeCapture() {
        // Copies the text, since the view need not stay valid after the call; the severity is
        // dropped.
        DebugTool::SetCapture([this](LogSeverity, std::string_view text) { notices.emplace_back(text); });
    }
    ~NoticeCapture() { DebugTool::SetCapture(nullptr); }
    std::vector<std::string> notices;
};

// When the table is rejected, records is empty and failure says why; notices are filled in both
// cases.
struct Result {
    std::optional<std::vector<ProbeSpec>> records;
    std::vector<std::string> notices;
    std::string failure;
};

// Reads one table under the name probe.csv. The capture is made before the reader, so notices from
// its constructor would be caught too, and the notices are copied out before the capture goes.
Result Read(std::string_view bytes) {
    NoticeCapture capture;
    CSVReader<ProbeSpec> reader("probe.csv", bytes);
    Result r;
    r.records = reader.ReadCSV();
    r.failure = reader.FailureText();
    r.notices = capture.notices;
    return r;
}

const std::string kHeader = "Id,Speed,On,Text,Cost\n";

// The exact notice for a rejected cell, in two lines. The tests compare it whole, so the spelling
// filname has to match as well.
std::string BadCell(std::string_view column, std::string_view error) {
    return "No such spec column : " + std::string(column) + ", filname: probe.csv\nError : " + std::string(error);
}

}  // namespace

TEST(CSVReader, ReadsRowsByFormatRules) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> texts;  // Text of each record, in order
    };
    // Names two of the five fields; a table need not have a column for each.
    const std::string h = "Id,Text\n";
    // Inside quotes each line break adds one line feed. CR ends a line by itself and the LF after
    // it ends an empty one, so a CR LF break adds two. In the last case the literals are split
    // because b is a hex digit and would otherwise join the escape before it.
    const Case cases[] = {
        {"plain rows, last line unterminated", h + "1,a\n2,b", {"a", "b"}},
        {"CR LF and blank lines between rows", "Id,Text\r\n\r\n1,a\r\n\t\r\n\r\n2,b\r\n", {"a", "b"}},
        {"lone CR ends a line", "Id,Text\r1,a\r2,b", {"a", "b"}},
        {"cells are trimmed", h + "1,   a b  \t\n", {"a b"}},
        {"Unicode spaces are trimmed too", h + "1,\xE3\x80\x80\xC2\xA0x\xE3\x80\x80\n", {"x"}},
        {"quoted comma, doubled quote, spaces inside quotes", h + "1,\"  a, \"\"b\"\"  \",more\n",
         {"a, \"b\""}},
        {"text before an opening quote is dropped", h + "1,junk\"kept\"\n", {"kept"}},
        {"quoted cell across lines gets one line feed", h + "1,\"first\nsecond\"\n", {"first\nsecond"}},
        {"across CR LF lines it gets two", h + "1,\"first\r\nsecond\"\r\n", {"first\n\nsecond"}},
        {"opening quote last on its line continues the cell", h + "1,\"\ntwo\nlines\",x\n2,b\n",
         {"two\nlines", "b"}},
        {"closing quote last on the line ends the row", h + "1,\"a,b\"\n2,c\n", {"a,b", "c"}},
        {"escapes in data cells", h + "1,one\\ntwo\n2,x\\cy\n3,\"q\\cr\"\n", {"one\ntwo", "x,y", "q,r"}},
        {"a lone backslash is text", h + "1,C:\\path\\\n", {"C:\\path\\"}},
        {"white space after a closing quote is dropped", h + "1,\"a\"  ,\n", {"a"}},
        {"a trailing comma adds no cell", h + "1,a,\n", {"a"}},
        {"unterminated quote at the end drops that row only", h + "1,a\n2,\"never closed\nmore", {"a"}},
        {"a byte-order mark before the header is skipped", "\xEF\xBB\xBFText\nbom\n", {"bom"}},
        {"header only", h, {}},
        {"header only, CR LF", "Id,Text\r\n\r\n", {}},
        {"invalid UTF-8 becomes U+FFFD", h + "1,a\xFF" "b\xE3\x80\n", {"a\xEF\xBF\xBD" "b\xEF\xBF\xBD"}},
    };
    for (const Case& c : cases) {
        const Result r = Read(c.bytes);
        // Ends the test on a rejected table, as the records are dereferenced next.
        ASSERT_TRUE(r.records) << c.what << ": " << r.failure;
        std::vector<std::string> texts;
        for (const ProbeSpec& p : *r.records) texts.push_back(p.Text);
        EXPECT_EQ(c.texts, texts) << c.what;
        // None of these rules gives a notice, not even text dropped before a quote or an
        // unfinished last row.
        EXPECT_EQ(std::vector<std::string>{}, r.notices) << c.what;
    }
}

TEST(CSVReader, ConvertsCellsByFieldKind) {
    // The first three rows are good in each column. The fourth and fifth are bad in each column
    // but Text, and the last two mix good, bad and empty cells.
    const Result r = Read(kHeader +
                          "-2147483648,1e3,TRUE,a,Coin\n"
                          "+7,.5,false,b,1\n"
                          "2147483647,-2.5E-1,True,c,Cash\n"
                          "1.5,abc,1,d,coin\n"
                          "2147483648,inf,yes,e,9\n"
                          " 12 ,1e39,,f,0\n"
                          "0x1F,1e-60,,g,Achievement\n");
    ASSERT_TRUE(r.records) << r.failure;
    const auto& p = *r.records;
    ASSERT_EQ(7u, p.size());
    // Both ends of the 32-bit range are accepted; 2147483648, one past the upper end, is refused
    // in the fifth row.
    EXPECT_EQ(INT32_MIN, p[0].Id);
    EXPECT_EQ(1000.0f, p[0].Speed);
    EXPECT_TRUE(p[0].On);
    EXPECT_EQ(CostType::Coin, p[0].Cost);
    EXPECT_EQ(7, p[1].Id);
    EXPECT_EQ(0.5f, p[1].Speed);
    EXPECT_FALSE(p[1].On);
    EXPECT_EQ(CostType::Coin, p[1].Cost);  // by number
    EXPECT_EQ(INT32_MAX, p[2].Id);
    EXPECT_EQ(-0.25f, p[2].Speed);
    EXPECT_TRUE(p[2].On);
    EXPECT_EQ(CostType::Cash, p[2].Cost);
    // Bad cells keep the initial value; the rest of the record is still filled.
    for (size_t i = 3; i <= 4; ++i) {
        EXPECT_EQ(0, p[i].Id);
        EXPECT_EQ(0.0f, p[i].Speed);
        EXPECT_FALSE(p[i].On);
        EXPECT_EQ(CostType{}, p[i].Cost);
    }
    EXPECT_EQ("d", p[3].Text);
    EXPECT_EQ(12, p[5].Id);
    // 1e39 is above the largest float, about 3.4e38, so the cell is refused and the initial value
    // stays.
    EXPECT_EQ(0.0f, p[5].Speed);
    EXPECT_EQ(CostType{}, p[5].Cost);  // 0 names no member of CostType
    EXPECT_EQ(0.0f, p[6].Speed);       // too small to tell from zero
    EXPECT_EQ(CostType::Achievement, p[6].Cost);
    // The notices come row by row and from left to right within a row. Empty cells give none, and
    // neither does 1e-60, which simply becomes zero.
    const std::vector<std::string> expected = {
        BadCell("Id", "'1.5' is not a whole number"),
        BadCell("Speed", "'abc' is not a decimal number"),
        BadCell("On", "'1' is not true or false"),
        BadCell("Cost", "'coin' is not a member of CostType"),
        BadCell("Id", "'2147483648' is outside the 32-bit integer range"),
        BadCell("Speed", "'inf' is not a decimal number"),
        BadCell("On", "'yes' is not true or false"),
        BadCell("Cost", "9 names no member of CostType"),
        BadCell("Speed", "'1e39' is outside the float range"),
        BadCell("Cost", "0 names no member of CostType"),
        BadCell("Id", "'0x1F' is not a whole number"),
    };
    EXPECT_EQ(expected, r.notices);
}

TEST(CSVReader, HeaderRules) {
    // Rightmost of two equal names wins; an empty header cell is ignored; letter case counts; an
    // unknown column sends a notice for each row with a value there; header cells are not \c-unescaped.
    const Result r = Read("Text,Id,,text,Text,Id\\c\n"
                          "left,1,x,y,right,z\n"
                          "left,2,x,,right, \n");
    ASSERT_TRUE(r.records) << r.failure;
    ASSERT_EQ(2u, r.records->size());
    EXPECT_EQ("right", (*r.records)[0].Text);
    EXPECT_EQ(1, (*r.records)[0].Id);
    EXPECT_EQ(2, (*r.records)[1].Id);
    // The first row has y under text and z under Id\c, which gives two notices. The second has an
    // empty cell and a blank there, so it adds none.
    const std::vector<std::string> expected = {
        "No such spec column : text, filname: probe.csv",
        "No such spec column : Id\\c, filname: probe.csv",
    };
    EXPECT_EQ(expected, r.notices);
}

TEST(CSVReader, StrayTextAfterClosingQuoteIsSkippedWithNotice) {
    const Result r = Read(kHeader + "1,,,\"a\"zz,Cash\n");
    ASSERT_TRUE(r.records) << r.failure;
    EXPECT_EQ("a", (*r.records)[0].Text);
    EXPECT_EQ(CostType::Cash, (*r.records)[0].Cost);
    // The empty Speed and On cells add nothing, so the skipped text is the only notice, and
    // reading goes on with the Cost cell after the next comma.
    EXPECT_THAT(r.notices, ::testing::ElementsAre(HasSubstr("'zz'")));
}

std::string Lines(std::string_view line, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += line;
    return text;
}

TEST(CSVReader, FailuresNameTheFileAndLine) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string failure;
    };
    const Case cases[] = {
        {"empty file", "", "Can't read table probe.csv: the file has no header row"},
        {"blank file", "\r\n\t\r\n", "Can't read table probe.csv: the file has no header row"},
        {"row ending with a comma is one cell short", kHeader + "1,2,true,a,Coin\n2,2,true,b,\n",
         "Can't read table probe.csv: line 3: the row has 4 cells, but column 5 (Cost) needs 5"},
        {"line counted past blank CR LF lines and a quoted line break",
         "Id,Text\r\n\r\n1,\"a\r\nb\"\r\n\r\n2\r\n",
         "Can't read table probe.csv: line 6: the row has 1 cell, but column 2 (Text) needs 2"},
        {"a line of spaces is one empty cell", kHeader + "1,,,a,Coin\n   \n", "line 3: the row has 1 cell"},
        {"the mended quote used to end this row early", kHeader + "1,2,true,\"\nx\",Coin,extra\n3,4,\n",
         "line 4: the row has 2 cells, but column 3 (On) needs 3"},
        {"over the size limit", kHeader + std::string(CSVReaderBase::MaxFileBytes, '\n'), "at most 1048576"},
        {"too wide a header", std::string(CSVReaderBase::MaxCellsPerRow, ',') + "x\n",
         "line 1: the row has 257 cells; a row may have at most 256"},
        {"too wide a row", kHeader + "1,2\n" + std::string(1000, ',') + "\n", "line 3: the row has 1000 cells"},
        {"too many rows", kHeader + Lines("1,2,true,a,Coin\n", CSVReaderBase::MaxRows + 1),
         "line 10002: a table may have at most 10000 rows"},
    };
    for (const Case& c : cases) {
        const Result r = Read(c.bytes);
        EXPECT_FALSE(r.records) << c.what;
        EXPECT_THAT(r.failure, HasSubstr(c.failure)) << c.what;
        // The failure also goes out as a notice, not just through FailureText.
        EXPECT_THAT(r.notices, ::testing::Contains(r.failure)) << c.what;
    }
    // With a single named column, the spaces-only row is simply a record of initial values.
    const Result single = Read("Text\na\n   \n");
    ASSERT_TRUE(single.records);
    EXPECT_EQ(2u, single.records->size());
}

TEST(CSVReader, LineApiAndReusedRowList) {
    // ReadLine(true) skips blank lines, and the first line counts as blank although it holds a
    // control character. ReadLine(false) returns the next line even when it is empty.
    CSVReader<ProbeSpec> reader("probe.csv", std::string_view("\x01\r\nab\xC3\xA9\r\n\nc"));
    EXPECT_EQ("ab\xC3\xA9", reader.ReadLine(true).value());
    EXPECT_EQ("", reader.ReadLine(false).value());  // what the CR leaves behind
    EXPECT_EQ("c", reader.ReadLine(true).value());
    EXPECT_FALSE(reader.canRead());
    EXPECT_FALSE(reader.ReadLine(true));
    // This form takes a byte offset and a length in bytes: b is byte 4 and the accented letter
    // fills bytes 5 and 6. It still works after the last line was read.
    EXPECT_EQ("b\xC3\xA9", reader.ReadLine(4, 3));
    // A length that runs past the end is cut there.
    EXPECT_EQ("c", reader.ReadLine(10, 100));

    CSVReader<ProbeSpec> rows("probe.csv", std::string_view("a,b,c\nd\n"));
    EXPECT_EQ(3u, rows.ReadRawCSVFile()->size());
    const auto second = rows.ReadRawCSVFile();
    ASSERT_TRUE(second);
    // The second row is shorter than the first, so a cell left over from the first would show in
    // the size.
    ASSERT_EQ(1u, second->size());
    EXPECT_EQ("d", (*second)[0]);
    EXPECT_FALSE(rows.ReadRawCSVFile());
}

// Every field of every table's record type is reachable by its own name and keeps the value stored.
template <TableRecord T>
void CheckFieldTableRoundTrip() {
    // Builds a header and one row side by side, reads them back, and compares each field with the
    // value made for its position.
    std::string header, row;
    std::set<std::string_view> names;
    const auto fields = FieldsOf<T>();
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef<T>& f = fields[i];
        // Names must be unique, because with two equal columns only the rightmost would count.
        EXPECT_TRUE(names.insert(f.name).second) << FieldTable<T>::Name << "." << f.name << " twice";
        header += (i ? "," : "") + std::string(f.name);
        row += i ? "," : "";
        // The number and text values carry the field's index, so a name tied to the wrong member
        // shows up. An integer gets i + 1 and a float i.5, so neither is 0 even at index 0, where
        // an unfilled field would otherwise pass.
        switch (f.kind) {
        case FieldKind::Int32: row += std::to_string(i + 1); break;
        case FieldKind::Float: row += std::to_string(i) + ".5"; break;
        case FieldKind::Bool: row += "TRUE"; break;
        case FieldKind::String: row += "s" + std::to_string(i); break;
        case FieldKind::Enum: row += std::string(f.enumInfo->members.back().name); break;
        }
    }
    NoticeCapture capture;
    CSVReader<T> reader(std::string(FieldTable<T>::Name), header + "\n" + row + "\n");
    const auto records = reader.ReadCSV();
    ASSERT_TRUE(records) << reader.FailureText();
    ASSERT_EQ(1u, records->size());
    // An unknown column or a refused cell would leave a notice, so silence means each name was
    // found and each value accepted.
    EXPECT_EQ(std::vector<std::string>{}, capture.notices);
    const T& record = records->front();
    // A record that no cell has touched, to check that its fields start at zero, false or empty.
    const T blank{};
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef<T>& f = fields[i];
        const FieldValue v = f.load(record);
        const FieldValue initial = f.load(blank);
        SCOPED_TRACE(std::string(FieldTable<T>::Name) + "." + std::string(f.name));
        switch (f.kind) {
        case FieldKind::Int32: EXPECT_EQ(int32_t(i + 1), v.i); EXPECT_EQ(0, initial.i); break;
        case FieldKind::Float: EXPECT_EQ(float(i) + 0.5f, v.f); EXPECT_EQ(0.0f, initial.f); break;
        case FieldKind::Bool: EXPECT_TRUE(v.b); EXPECT_FALSE(initial.b); break;
        case FieldKind::String: EXPECT_EQ("s" + std::to_string(i), v.text); EXPECT_EQ("", initial.text); break;
        // Enum values travel in the same integer member as Int32 ones.
        case FieldKind::Enum: EXPECT_EQ(f.enumInfo->members.back().value, v.i); EXPECT_EQ(0, initial.i); break;
        }
    }
}

TEST(RecordTypes, EveryFieldIsReachableByName) {
    CheckFieldTableRoundTrip<StageSpec>();
    CheckFieldTableRoundTrip<StageSpecBlock>();
    CheckFieldTableRoundTrip<StageSpecItem>();
    CheckFieldTableRoundTrip<StageSpecMap>();
    CheckFieldTableRoundTrip<AchievementSpec>();
    CheckFieldTableRoundTrip<ConstStringDataSpec>();
    CheckFieldTableRoundTrip<BoosterSpec>();
    CheckFieldTableRoundTrip<CustomizeSpecBullet>();
    CheckFieldTableRoundTrip<CustomizeSpecPlane>();
    CheckFieldTableRoundTrip<CustomizeSpecBGM>();
    // Pins the size and the order: the last numbered effect value is at index 24 and CostType
    // follows it, so a field added or dropped before them shows here.
    EXPECT_EQ(47u, FieldsOf<BoosterSpec>().size());
    EXPECT_EQ("EffectValue_Lv20", FieldsOf<BoosterSpec>()[24].name);
    EXPECT_EQ("CostType", FieldsOf<BoosterSpec>()[25].name);
}

TEST(RecordTypes, ConstStringEnumIsNumberedInOrder) {
    const EnumInfo& info = EnumTraits<ConstStringEnum>::Info;
    ASSERT_EQ(size_t(kConstStringEnumCount), info.members.size());
    ASSERT_EQ(136, kConstStringEnumCount);
    // Each value equals its position, so the numbers below are also places in the list, and an
    // entry put in the middle would shift those after it.
    for (size_t i = 0; i < info.members.size(); ++i) EXPECT_EQ(int32_t(i), info.members[i].value);
    EXPECT_EQ("UI_Play", EnumName(ConstStringEnum::UI_Play));
    EXPECT_EQ("UI_Booster_Msg_02", info.NameOf(55));
    EXPECT_EQ("UI_AndroidPermission_Cancel", info.NameOf(91));
    EXPECT_EQ("UI_Notice_Fail_Save", info.NameOf(92));
    EXPECT_EQ("UI_Setting_SignedInAs", info.NameOf(134));
    EXPECT_EQ("UI_SignIn_TooManyMinutes", info.NameOf(135));
    // One past the last entry gives an empty name, not an error.
    EXPECT_EQ("", info.NameOf(136));
    // Other enums need not start at 0: this one has a member at -1.
    EXPECT_EQ(-1, EnumTraits<AchievementType>::Info.ValueOf("None").value());
}

TEST(RecordTypes, StringForLanguageFallsBackToEnglish) {
    ConstStringDataSpec row;
    row.EN = "Play";
    row.KO = "플레이";
    EXPECT_EQ("플레이", row.GetStringFor(LanguageType::KO));
    EXPECT_EQ("Play", row.GetStringFor(LanguageType::PT));
    // Empty although EN is still filled: the fallback covers a language without a text, not a
    // value outside the known languages.
    EXPECT_EQ("", row.GetStringFor(static_cast<LanguageType>(7)));
    row.EN.clear();
    EXPECT_EQ("", row.GetStringFor(LanguageType::TH));
}

// Tables loaded through the resource root, from a folder of their own.
using SpecHolders = TempResources;

TEST_F(SpecHolders, LoadFromResourcesAndShareRecords) {
    // Written with its extension, while the loaders name the table without it.
    Write("StageSpec_Data.csv", "Stage,DefaultBlockSpeed\r\n1,2.5\r\n2,3\r\n");
    // The two parts are joined to StageSpec_Data.
    SpecManager<StageSpec> manager("StageSpec_", "Data");
    const SpecList<StageSpec> list = manager.GetAllSpecList();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(2, list[1]->Stage);
    EXPECT_EQ(3.0f, list[1]->DefaultBlockSpeed);
    EXPECT_EQ(list[0].get(), manager.GetAllSpecListReadOnly()[0].get());  // same records, new list
    EXPECT_NE(&list, &manager.GetAllSpecListReadOnly());

    EXPECT_EQ(1, SpecLoader<StageSpec>("StageSpec_Data").GetAllSpecList()[0]->Stage);
    // Here the table's text is passed in. No file of that name was written, so the first argument
    // serves only as a name.
    const auto fromText = SpecLoader<ConstStringDataSpec>("ConstString_Data", "UniqueName,EN\nUI_Play,Play\n");
    EXPECT_EQ("Play", fromText.GetAllSpecList()[0]->EN);
}

// Loading happens in the constructors, so a table that cannot be read throws a GameError there and
// no half-filled holder is left.
TEST_F(SpecHolders, FailuresStopWithTheTableAndRow) {
    try {
        SpecManager<StageSpec> missing("StageSpec_Map");
        FAIL() << "a missing table must not load";
    } catch (const GameError& e) {
        // The message the game has always given, and the file it looked for.
        EXPECT_EQ("Can't read TextAsset File:StageSpec_Map (" + (root_ / "StageSpec_Map").string() +
                      ".csv (or .txt, .json) does not exist)",
                  e.what());
    }
    Write("StageSpec_Data.csv", "Stage,PatternCount\n1,5\n\n2\n");
    try {
        SpecManager<StageSpec> broken("StageSpec_Data");
        FAIL() << "a broken table must not load";
    } catch (const GameError& e) {
        EXPECT_THAT(e.what(), HasSubstr("StageSpec_Data"));
        EXPECT_THAT(e.what(), HasSubstr("Can't read table StageSpec_Data: line 4: the row has 1 cell"));
        // The full path must be in the message as well, since the table's name alone does not tell
        // which folder was read.
        EXPECT_THAT(e.what(), HasSubstr((root_ / "StageSpec_Data.csv").string()));
    }
    EXPECT_THROW(SpecLoader<StageSpec>("StageSpec_Data", ""), GameError);
}
