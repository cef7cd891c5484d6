// The golden bot session, the determinism safety net: a seeded 20-run bot session on the shipped data, a
// fresh data folder and a fixed calendar must print the same run lines and leave the same stores and
// analytics, byte for byte, as when the golden was written.
//
//   volley --headless --bot --seed 1 --runs 20 --offline --clock 2026-12-23T08:00:00Z
//          --data-dir <fresh folder> --resources <source resources>    (with LANG=en_US.UTF-8)
//
// The session becomes a transcript, one line per item, each ended by '\n', in this order:
//   stdout <line>                        every line printed on standard output (the run lines)
//   settings.db <key>\t<kind>\t<value>   every row of settings.db's kv table, ordered by key
//   progress.db <key>\t<kind>\t<value>   the same for progress.db
//   analytics.jsonl <line>               every event line (stamped by the fixed calendar)
// The pinned value is the SHA-256 of that transcript. tests/fixtures/golden/bot_session.txt holds the hash
// and, so a failure shows what moved, the transcript itself (`grep -v '^#' | tail -n +2 | sha256sum` of
// the file gives the hash back).
//
// Rewrite the golden only when a change is meant to change a run, and say which run and why in the commit:
//   SV_UPDATE_GOLDEN=1 build/test_app --gtest_filter='GoldenBotSession.*'
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/BotSession.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGoldenFile = fs::path(SV_TEST_FIXTURES) / "golden" / "bot_session.txt";
constexpr const char* kUpdateCommand = "SV_UPDATE_GOLDEN=1 build/test_app --gtest_filter='GoldenBotSession.*'";

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) return "no-digest";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string TranscriptText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

// The guest id is "<digest of /etc/machine-id>_<calendar seconds>": the digest is the same session's one
// honest difference between two machines, so it is replaced; the seconds come from the fixed calendar
// and stay pinned.
std::string WithoutMachineDigest(const std::string& key, const std::string& value) {
    if (key != "GUEST_ID" && key != "UserDataUnsyncedID") return value;
    static const std::regex kGuestId("^[0-9a-f]{32}_");
    return std::regex_replace(value, kGuestId, "<machine>_", std::regex_constants::format_first_only);
}

// Appends "<label> key\tkind\tvalue" for every row of the store's kv table, ordered by key. Returns an
// error text, empty when the store was read.
std::string AppendStoreRows(const fs::path& file, const std::string& label, std::vector<std::string>& out) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const std::string error = "cannot open " + file.string() + ": " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return error;
    }
    sqlite3_stmt* stmt = nullptr;
    std::string error;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM kv ORDER BY key", -1, &stmt, nullptr) != SQLITE_OK) {
        error = "cannot read " + file.string() + ": " + sqlite3_errmsg(db);
    } else {
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
            auto column = [stmt](int i) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                return text ? std::string(reinterpret_cast<const char*>(text)) : std::string("<null>");
            };
            const std::string key = column(0);
            out.push_back(label + " " + key + "\t" + column(1) + "\t" + WithoutMachineDigest(key, column(2)));
        }
        if (step != SQLITE_DONE) error = "cannot read " + file.string() + ": " + sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return error;
}

struct Golden {
    std::string hash;
    std::vector<std::string> lines;
};

// Comment lines start with '#'; then "sha256 <hex>"; every other line is a transcript line.
Golden ReadGolden(const fs::path& file) {
    Golden golden;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#")) continue;
        if (golden.hash.empty() && line.starts_with("sha256 ")) golden.hash = line.substr(7);
        else golden.lines.push_back(line);
    }
    return golden;
}

bool WriteGolden(const fs::path& file, const std::vector<std::string>& transcript, const std::string& hash) {
    std::ofstream out(file, std::ios::trunc);
    out << "# The golden bot session, checked by tests/app/GoldenBotSessionTest.cpp (which says how the hash is\n"
           "# made). Rewrite it only when a change is meant to change a run, saying which and why:\n"
           "#   "
        << kUpdateCommand << "\nsha256 " << hash << '\n'
        << TranscriptText(transcript);
    return static_cast<bool>(out.flush());
}

// The lines of `from` that `other` lacks (as a multiset), in their order, each after `mark`.
std::string Missing(const std::vector<std::string>& from, const std::vector<std::string>& other,
                    const std::string& mark, size_t& count) {
    std::map<std::string, int> left;
    for (const std::string& line : other) ++left[line];
    std::string text;
    count = 0;
    constexpr size_t kShown = 40;
    for (const std::string& line : from) {
        if (left[line]-- > 0) continue;
        if (++count <= kShown) text += mark + line + '\n';
    }
    if (count > kShown) text += mark + "... and " + std::to_string(count - kShown) + " more\n";
    return text;
}

}  // namespace

TEST(GoldenBotSession, TwentySeededRunsGiveThePinnedTranscript) {
    TempDir data("sv-golden-");
    const ProgramRun run = RunBotSession(data, "1", "20");
    ASSERT_EQ(0, run.exitCode) << "the bot session failed:\n" << run.err;

    std::vector<std::string> transcript;
    for (const std::string& line : SplitLines(run.out)) transcript.push_back("stdout " + line);
    for (const char* store : {"settings.db", "progress.db"}) {
        const std::string error = AppendStoreRows(data.path() / store, store, transcript);
        ASSERT_TRUE(error.empty()) << error;
    }
    std::ifstream analytics(data.path() / "analytics.jsonl");
    ASSERT_TRUE(analytics) << "the session left no analytics.jsonl";
    for (std::string line; std::getline(analytics, line);) transcript.push_back("analytics.jsonl " + line);
    const std::string hash = Sha256Hex(TranscriptText(transcript));

    if (const char* update = std::getenv("SV_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        ASSERT_TRUE(WriteGolden(kGoldenFile, transcript, hash)) << "cannot write " << kGoldenFile;
        GTEST_SKIP() << "rewrote " << kGoldenFile << " (sha256 " << hash << "); commit it with the reason";
    }

    ASSERT_TRUE(fs::is_regular_file(kGoldenFile)) << "no golden file " << kGoldenFile << "; write it with\n  "
                                                  << kUpdateCommand;
    const Golden golden = ReadGolden(kGoldenFile);
    ASSERT_EQ(golden.hash, Sha256Hex(TranscriptText(golden.lines)))
        << kGoldenFile << " was edited by hand: its lines no longer give its hash; rewrite it with\n  "
        << kUpdateCommand;
    if (hash == golden.hash) return;

    size_t gone = 0, added = 0;
    const std::string expectedOnly = Missing(golden.lines, transcript, "- ", gone);
    const std::string actualOnly = Missing(transcript, golden.lines, "+ ", added);
    FAIL() << "the seeded bot session no longer gives the golden transcript\n"
           << "  expected sha256 " << golden.hash << "\n  actual   sha256 " << hash << "\n"
           << gone << " expected line(s) missing (-), " << added << " new line(s) (+):\n"
           << expectedOnly << actualOnly
           << "If the change is meant to change these runs, rewrite the golden and say why in the commit:\n  "
           << kUpdateCommand;
}
