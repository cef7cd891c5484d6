// `volley-data balance`: the summary's figures, the lines it leaves out, and the plot it writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/Files.h"
#include "common/Program.h"

using ::testing::HasSubstr;

namespace {

// Exit status and both output streams of one run of the tool; the tests expect 0, 1 or 2, so -1
// stands for no run.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Each test has a folder of its own, which is also where the tool runs. Files are therefore given
// by bare names, and the tool's messages show those same names.
class VolleyDataBalance : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& text) { WriteFile(dir_.path() / name, text); }
    // Puts the subcommand in front of the arguments, so an empty list still runs balance, only
    // without a file.
    ToolRun Exec(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"balance"};
        all.insert(all.end(), args.begin(), args.end());
        const ProgramRun run = RunProgramIn(dir_.path(), "volley-data", all);
        return {run.exitCode, run.out, run.err};
    }
    TempDir dir_{"sv-balance-"};
};

// Builds one result line in the JSON form the tool reads. A negative session leaves that key out,
// while 0 is a real session. The clears list is fixed at 600 frames, so each of these runs cleared
// stage 1 after 10 seconds, whatever stage it is said to have reached.
std::string RunLine(int stage, int score, int coins, int frames, int session = -1) {
    std::string line = "{";
    if (session >= 0) line += "\"session\":" + std::to_string(session) + ",";
    return line + "\"run\":1,\"seed\":3,\"stage\":" + std::to_string(stage) + ",\"score\":" + std::to_string(score) +
           ",\"coins\":" + std::to_string(coins) + ",\"items\":2,\"fevers\":0,\"frames\":" + std::to_string(frames) +
           ",\"clears\":[600]}\n";
}

// The words after `name` on the summary line that starts with it.
std::vector<std::string> Row(const std::string& out, const std::string& name) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // The blank after the name keeps a longer word from matching, and leading blanks in the
        // name count, which tells rows of different indentation apart. The first match wins, so
        // asking for "stage" relies on that row coming before "stage 1 clear (s)".
        if (line.rfind(name + " ", 0) != 0) continue;
        std::istringstream words(line.substr(name.size()));
        std::vector<std::string> row;
        for (std::string w; words >> w;) row.push_back(w);
        return row;
    }
    // No such row; a test uses this to show that a stage is not listed.
    return {};
}

// A small well-formedness check: one root element, every tag closed in order, attributes quoted, text
// free of a bare '<' or '&' outside entities. Counts the elements whose class is `cls`.
struct XmlCheck {
    // Set only after the whole text has passed; until then error tells what was wrong and at which
    // byte.
    bool ok = false;
    std::string error;
    // Keyed by the whole attribute value, so an element with two classes would count under the
    // pair and not under each.
    std::map<std::string, int> classes;  // class attribute -> elements
    std::map<std::string, int> elements; // tag name -> elements
};

// Walks the text once, with i as the position that the helper lambdas share and move. The open
// list is a stack of the tags still waiting for their end, innermost last. On a failure the counts
// cover only what was read up to there.
XmlCheck CheckXml(const std::string& x) {
    XmlCheck check;
    std::vector<std::string> open;
    size_t i = 0;
    int roots = 0;
    // Returns a copy of check with ok still false, so a caller can leave in one statement.
    const auto fail = [&](const std::string& why) {
        check.error = why + " at " + std::to_string(i);
        return check;
    };
    // Takes the longest stretch of name characters at i and moves past it. An empty result means
    // there was no name, and it is the caller that turns this into an error.
    const auto name = [&]() {
        const size_t start = i;
        // The cast matters, because isalnum is undefined for negative values and bytes of UTF-8
        // text may be negative as plain char.
        while (i < x.size() && (std::isalnum(static_cast<unsigned char>(x[i])) || x[i] == '-' || x[i] == ':' || x[i] == '_'))
            ++i;
        return x.substr(start, i - start);
    };
    const auto space = [&]() {
        while (i < x.size() && std::isspace(static_cast<unsigned char>(x[i]))) ++i;
    };
    // Starts after the XML declaration when there is one; the 2 steps over its closing mark.
    if (x.rfind("<?xml", 0) == 0) i = x.find("?>") + 2;
    while (i < x.size()) {
        if (x[i] != '<') {
            if (x[i] == '&') {
                const size_t end = x.find(';', i);
                const std::string entity = end == std::string::npos ? "" : x.substr(i, end - i + 1);
                // Just these four entities pass; &apos; and numeric ones are refused. After a good
                // one only the ampersand is stepped over, and its remaining characters go through
                // the loop as plain text.
                if (entity != "&amp;" && entity != "&lt;" && entity != "&gt;" && entity != "&quot;") return fail("bad entity");
            } else if (open.empty() && !std::isspace(static_cast<unsigned char>(x[i]))) {
                return fail("text outside the root");
            }
            ++i;
            continue;
        }
        ++i;
        // Uses compare instead of an index because i may now stand at the end of the text, where
        // compare sees an empty piece and simply does not match.
        if (x.compare(i, 1, "/") == 0) {
            ++i;
            const std::string tag = name();
            space();
            // An end tag must name the innermost open element: in <a><b></a> the stack ends with
            // b, so </a> fails.
            if (open.empty() || open.back() != tag || x.compare(i, 1, ">") != 0) return fail("mismatched </" + tag + ">");
            open.pop_back();
            ++i;
            continue;
        }
        const std::string tag = name();
        // A comment or DOCTYPE fails here too, since an exclamation mark is no name character.
        if (tag.empty()) return fail("no tag name");
        // An element met while nothing is open is a root, and roots is raised only in that case.
        if (open.empty() && ++roots > 1) return fail("a second root");
        ++check.elements[tag];
        // Each pass ends the tag, reads one attribute or fails, so i moves on and the loop cannot
        // stall. A tag cut off by the end of the text fails as a bad attribute.
        for (;;) {
            space();
            // A self-closing element was counted above but is not pushed, as no end tag will
            // follow.
            if (x.compare(i, 2, "/>") == 0) {
                i += 2;
                break;
            }
            if (x.compare(i, 1, ">") == 0) {
                ++i;
                open.push_back(tag);
                break;
            }
            const std::string attribute = name();
            // The equals sign and a double quote must follow the name directly; single quotes or
            // blanks around the sign are refused.
            if (attribute.empty() || x.compare(i, 2, "=\"") != 0) return fail("bad attribute in <" + tag + ">");
            i += 2;
            const size_t end = x.find('"', i);
            if (end == std::string::npos) return fail("unclosed attribute");
            const std::string value = x.substr(i, end - i);
            if (value.find('<') != std::string::npos) return fail("'<' in an attribute");
            if (attribute == "class") ++check.classes[value];
            i = end + 1;
        }
    }
    if (!open.empty()) return fail("<" + open.back() + "> is not closed");
    // Empty text, or nothing but white space, gets through the loop and is caught here.
    if (roots != 1) return fail("no root element");
    check.ok = true;
    return check;
}

}  // namespace

// Quartiles with interpolation between the closest ranks; frames become seconds at 60 a second.
TEST_F(VolleyDataBalance, QuartilesOfEachFigure) {
    struct Case {
        const char* name;
        std::vector<int> stages;
        std::vector<std::string> expected;  // min Q1 median Q3 max
    };
    // The stages are out of order, so the tool has to sort them. For 3 and 8, Q1 lies a quarter of
    // the way up: 3 + 0.25 * 5 = 4.25. For 1 to 4 its rank is 0.25 * 3 = 0.75 above the lowest,
    // which gives 1.75.
    const Case cases[] = {
        {"one run", {7}, {"7", "7", "7", "7", "7"}},
        {"two runs", {8, 3}, {"3", "4.25", "5.5", "6.75", "8"}},
        {"four runs", {4, 1, 3, 2}, {"1", "1.75", "2.5", "3.25", "4"}},
        {"five runs", {5, 1, 4, 2, 3}, {"1", "2", "3", "4", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string lines;
        // Score, coins and frames follow the stage, so each row has the same shape.
        for (const int s : c.stages) lines += RunLine(s, s * 100, s * 10, s * 120);
        // Takes the place of the file from the case before, so the run count checked below is this
        // case's alone.
        Write("runs.jsonl", lines);
        const ToolRun r = Exec({"runs.jsonl"});
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ("", r.err);
        EXPECT_THAT(r.out, HasSubstr("runs: " + std::to_string(c.stages.size()) + " from runs.jsonl\n"));
        EXPECT_EQ(c.expected, Row(r.out, "stage")) << r.out;
        std::vector<std::string> seconds;  // s * 120 frames = s * 2 s
        for (const std::string& e : c.expected) {
            // A stream prints 4.25 * 2 as 8.5, the short form the summary uses, where
            // std::to_string would give 8.500000.
            std::ostringstream text;
            text << std::stod(e) * 2;
            seconds.push_back(text.str());
        }
        EXPECT_EQ(seconds, Row(r.out, "length (s)")) << r.out;
        // Appending digits multiplies by 100, which works because the lowest and highest stages
        // are whole numbers; a quartile such as 4.25 could not be checked this way.
        EXPECT_EQ(c.expected.front() + "00", Row(r.out, "score").front());
        EXPECT_EQ(c.expected.back() + "0", Row(r.out, "coins").back());
    }
}

// Stages 2, 2, 3, 5: every stage from the lowest end to the highest, a gap included, with its share of
// the runs and its end rate among the runs that reached it; the plot has a bar per stage some run ended
// at and a rate point for every stage up to the highest.
TEST_F(VolleyDataBalance, EndsPerStageInTheSummaryAndThePlot) {
    // The arguments are stage, score, coins, frames and session, so stages 2 and 3 belong to
    // session 0 and stages 2 and 5 to session 1.
    Write("runs.jsonl", RunLine(2, 10, 1, 600, 0) + RunLine(3, 20, 2, 700, 0) + RunLine(2, 30, 3, 800, 1) +
                            RunLine(5, 40, 4, 900, 1));
    const ToolRun r = Exec({"runs.jsonl", "--plot", "plot.svg"});
    ASSERT_EQ(0, r.status) << r.err;
    using Words = std::vector<std::string>;
    // The columns are runs ended here, their share of all runs, runs that got this far, and the
    // end rate among those. Two of four runs ended at stage 2, which all four reached: 50% and
    // 50%.
    EXPECT_EQ((Words{"2", "50%", "4", "50%"}), Row(r.out, "    2")) << r.out;
    // One of four runs is 25%, but only the runs ending at 3 and 5 got here, so the rate is 50%.
    EXPECT_EQ((Words{"1", "25%", "2", "50%"}), Row(r.out, "    3"));
    EXPECT_EQ((Words{"0", "0%", "1", "0%"}), Row(r.out, "    4"));
    EXPECT_EQ((Words{"1", "25%", "1", "100%"}), Row(r.out, "    5"));
    EXPECT_TRUE(Row(r.out, "    1").empty()) << "no run ended before stage 2";
    // Per session: runs, then the medians of stage, score, coins and length.
    EXPECT_EQ((Words{"2", "2.5", "15", "1.5", "10.83"}), Row(r.out, "      0"));
    // Stages 2 and 5 have the median 3.5. The lengths 800 and 900 frames have the median 850, and
    // 850 / 60 is 14.17 seconds.
    EXPECT_EQ((Words{"2", "3.5", "35", "3.5", "14.17"}), Row(r.out, "      1"));
    EXPECT_THAT(r.out, HasSubstr("plot: plot.svg"));

    const std::string svg = ReadFile(dir_.path() / "plot.svg");
    // Not const, because reading a count with [] adds a missing name with 0.
    XmlCheck xml = CheckXml(svg);
    ASSERT_TRUE(xml.ok) << xml.error << "\n" << svg;
    // Bars for stages 2, 3 and 5; stage 4 has none, as no run ended there.
    EXPECT_EQ(3, xml.classes["bar"]);
    // Stages 1 to 5: unlike the summary, the rate line starts at stage 1.
    EXPECT_EQ(5, xml.classes["rate-point"]);
    EXPECT_EQ(1, xml.classes["rate"]);
    EXPECT_EQ(1, xml.elements["svg"]);
    // The angle brackets make a label match the whole text of an element, so the word runs inside
    // the title does not count.
    for (const char* label : {">stage reached<", ">runs<", ">end rate<", ">100%<", "Stage reached by 4 runs (runs.jsonl)"})
        EXPECT_THAT(svg, HasSubstr(label));
    // Nothing but the plot was left in the folder.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) files += entry.is_regular_file();
    // The input runs.jsonl and plot.svg; a leftover temporary file would make it 3.
    EXPECT_EQ(2, files);
}

// The opening's pace from "clears": stage 1 over every run that cleared it, stage 3 over those that got there.
TEST_F(VolleyDataBalance, ClearTimesOfTheOpening) {
    // Each entry is the frame at which a stage was cleared, counted from the start of the run.
    // Stage 1 took 600 and 900 frames, or 10 and 15 seconds, so the median is 12.5 and the
    // quartiles are 11.25 and 13.75.
    Write("runs.jsonl", "{\"stage\":4,\"score\":1,\"coins\":1,\"frames\":9000,\"clears\":[600,1200,1800]}\n"
                        "{\"stage\":2,\"score\":1,\"coins\":1,\"frames\":9000,\"clears\":[900]}\n");
    const ToolRun r = Exec({"runs.jsonl"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ((std::vector<std::string>{"10", "11.25", "12.5", "13.75", "15"}), Row(r.out, "stage 1 clear (s)")) << r.out;
    // Only the first run has a third entry. Its 1800 frames are taken as they are, not less the
    // 1200 before them, and give 30 seconds. Row splits the note (1 run) into two words.
    EXPECT_EQ((std::vector<std::string>{"30", "30", "30", "30", "30", "(1", "run)"}), Row(r.out, "stage 3 clear (s)"));
}

TEST_F(VolleyDataBalance, BadLinesAreNamedAndLeftOut) {
    // The numbers beside the lines are those the messages must give. The blank line counts in that
    // numbering but is not a bad line, which leaves five: 2, 4, 5, 6 and 7.
    Write("runs.jsonl", RunLine(4, 1, 1, 60) +
                            "not json\n"                                     // 2
                            "\n"                                             // 3: blank, skipped quietly
                            "{\"run\":2,\"stage\":5,\"coins\":1,\"frames\":9}\n"  // 4: no score
                            "{\"stage\":0,\"score\":1,\"coins\":1,\"frames\":9}\n"  // 5: stage 0
                            "[1,2]\n"                                       // 6
                            "{\"stage\":3,\"score\":1,\"coins\":1,\"frames\":9,\"clears\":[\"x\"]}\n" +  // 7
                            RunLine(6, 1, 1, 60));
    const ToolRun r = Exec({"runs.jsonl"});
    // Bad lines alone do not fail the command as long as some good run remains.
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_THAT(r.out, HasSubstr("runs: 2 from runs.jsonl (5 bad lines left out)"));
    // Only the good runs at stages 4 and 6 are left, so Q1 is 4 + 0.25 * 2 = 4.5. The 5 and the 3
    // from the bad lines must not count.
    EXPECT_EQ((std::vector<std::string>{"4", "4.5", "5", "5.5", "6"}), Row(r.out, "stage"));
    EXPECT_THAT(r.err, HasSubstr("runs.jsonl:2: not a run line: not JSON"));
    EXPECT_THAT(r.err, HasSubstr("runs.jsonl:4: not a run line: no \"score\""));
    EXPECT_THAT(r.err, HasSubstr("runs.jsonl:5: not a run line: \"stage\" is 0"));
    EXPECT_THAT(r.err, HasSubstr("runs.jsonl:6: not a run line: not a JSON object"));
    EXPECT_THAT(r.err, HasSubstr("runs.jsonl:7: not a run line: \"clears\" holds \"x\""));
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr("runs.jsonl:3:")));
}

TEST_F(VolleyDataBalance, FailsWithoutRunsOrWhereThePlotCannotGo) {
    Write("junk.jsonl", "hello\n");
    Write("empty.jsonl", "");
    Write("runs.jsonl", RunLine(3, 1, 1, 60));
    // A folder that already has the plot's name makes the last step, putting the finished plot in
    // place, fail.
    std::filesystem::create_directory(dir_.path() / "taken.svg");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Status 1 is for files that cannot be read, used or written, and 2 for a wrong command line.
    const Case cases[] = {
        {{"junk.jsonl"}, 1, "junk.jsonl holds no run lines (1 bad lines)"},
        {{"empty.jsonl"}, 1, "empty.jsonl holds no run lines"},
        {{"missing.jsonl"}, 1, "can't read missing.jsonl"},
        {{"runs.jsonl", "--plot", "no/such/folder/plot.svg"}, 1, "cannot make a file in no/such/folder"},
        {{"runs.jsonl", "--plot", "taken.svg"}, 1, "cannot put the plot in place as taken.svg"},
        {{}, 2, "usage: volley-data balance"},
        {{"runs.jsonl", "--plot"}, 2, "--plot needs a file"},
        {{"runs.jsonl", "other.jsonl"}, 2, "unexpected 'other.jsonl'"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure report, as the checks below are the same for each.
        SCOPED_TRACE(c.message);
        const ToolRun r = Exec(c.args);
        EXPECT_EQ(c.status, r.status) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
    // The failed write left no temporary file behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) files += entry.is_regular_file();
    // The three .jsonl inputs; taken.svg is a folder and is not counted.
    EXPECT_EQ(3, files);
}
