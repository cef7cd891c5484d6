/*
 * Implements `volley-data check`: it reads a resources folder the way the game would and prints a
 * line with file, line number and reason for whatever the game could not use. RunCheckCommand
 * points the shared resource root at the folder, lets DataSetCheck go through tables, patterns,
 * scenes and sound recipes, and turns the number of problems into the exit code. A table is first
 * read row by row to find line numbers, then loaded through its own manager, and the checks work
 * on the loaded rows. Later checks rely on tables and asset names that earlier ones left in
 * DataSetCheck, so their order matters.
 */
#include "CheckCommand.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/Format.h"
#include "base/GameError.h"
#include "base/Log.h"
#include "customization/CustomizeSpecBGMManager.h"
#include "customization/CustomizeSpecBulletManager.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "data/AchievementSpecManager.h"
#include "data/BoosterSpecManager.h"
#include "data/CSVReader.h"
#include "data/ClientConstants.h"
#include "data/ConstStringManager.h"
#include "data/PatternReader.h"
#include "data/SpecLoader.h"
#include "data/SpecLookup.h"
#include "data/StageSpecBlockManager.h"
#include "data/StageSpecItemManager.h"
#include "data/StageSpecManager.h"
#include "data/StageSpecMapManager.h"
#include "data/records/ConstStringDataSpec.h"
#include "gameplay/PlayField.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"
#include "platform/SceneDocument.h"
#include "platform/Widgets.h"
#include "platform/headless/HeadlessBackend.h"
#include "presentation/SoundManager.h"
#include "presentation/synth/SfxRecipe.h"

namespace {

// What the game asks of the data (see the comments where each is checked).
constexpr int32_t kRegularMaps[] = {101, 102, 103, 104, 105};
constexpr int32_t kFeverMap = PatternReader::FeverMapId;
// Counted per map and level range in CheckPatterns; fewer candidates than this is a problem of the
// stage table's row.
constexpr size_t kPatternsPerRange = 3;
constexpr size_t kFeverPatterns = 8;
// Ids run from 1 up to this number and each needs a row. The messages for missing blocks and items
// spell out "1 to 8", so a change here must be made there too.
constexpr int32_t kBlockIds = 8;
constexpr int32_t kItemIds = 8;
constexpr int32_t kDefaultPlane = ClientConstants::DefaultPlaneUniqueID;
constexpr int32_t kDefaultBullet = ClientConstants::DefaultBulletUniqueID;
constexpr int32_t kDefaultTrack = ClientConstants::DefaultBGMUniqueID;
// The last page of planes, and likewise of bullets, is the premium one with its own tile count;
// the pages before it are regular. The GroupID messages write these numbers out as text.
constexpr int32_t kPlaneGroups = 6;
constexpr int32_t kBulletGroups = 2;
// Tiles on the customization screen's pages.
constexpr size_t kRegularPlaneTiles = 12;
constexpr size_t kPremiumPlaneTiles = 8;
constexpr size_t kRegularBulletTiles = 20;
constexpr size_t kPremiumBulletTiles = 8;
// The message in CheckCustomization states this limit as 0.025 s in words, so the two must change
// together.
constexpr float kShootingSpeedMin = PlayConstants::ShootingSpeedMin;
// A language added here also needs a case in CellOf, which otherwise falls back to the English
// text and would compare that with itself.
constexpr LanguageType kLanguages[] = {LanguageType::EN, LanguageType::KO, LanguageType::PT, LanguageType::ES,
                                       LanguageType::TW, LanguageType::CN, LanguageType::TH};

// Collects the log messages sent while it lives (the table reader reports bad cells as notices).
class NoticeCapture {
public:
    // The callback keeps `this`, so the object has to stay where it was built. The text arrives as
    // a view and is copied into a string, since it is read after the logging call has returned.
    NoticeCapture() {
        DebugTool::SetCapture([this](LogSeverity, std::string_view text) { messages.emplace_back(text); });
    }
    ~NoticeCapture() { DebugTool::SetCapture(nullptr); }
    // A copy would bring a second destructor that removes the capture while the first object still
    // counts on it.
    NoticeCapture(const NoticeCapture&) = delete;
    NoticeCapture& operator=(const NoticeCapture&) = delete;

    // In the order they were sent; read before the capture goes out of scope.
    std::vector<std::string> messages;
};

// Keeps the output at one line per problem even where a reason or a name from a quoted cell holds
// a line break.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// "Can't read table X: line 2: reason" -> "reason" (the line is the caller's to give).
std::string WithoutLinePrefix(const std::string& text) {
    const size_t at = text.find(": line ");
    if (at == std::string::npos) return text;
    const size_t colon = text.find(": ", at + 7);
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

// Writes findings as they come, so the output follows the order of the checks, and counts the ones
// that make the command fail.
class Checker {
public:
    explicit Checker(std::ostream& out) : out_(out) {}

    void Problem(const std::string& file, size_t line, const std::string& text) {
        out_ << file << ':' << line << ": " << OneLine(text) << '\n';
        ++problems;
    }
    // Notices are left out of `problems`, so a data set with nothing but notices still ends with
    // exit code 0.
    void Note(const std::string& text) { out_ << "notice: " << text << '\n'; }

    // Read by RunCheckCommand for the summary and the exit code.
    int problems = 0;

private:
    std::ostream& out_;
};

// One table file: where it is shown, and the file line of each data row.
struct TableFile {
    // The path handed to the loader, as opposed to `file`, the place on disk that a person can
    // open.
    std::string path;  // resource path
    std::string file;  // shown in messages
    // Index 0 is the first row after the header. The checks look it up with the index of a row in
    // the loaded list, so that list must keep the file's row order.
    std::vector<size_t> rowLines;
    // Stays false on the early returns for a missing or empty table, which keeps LoadManager from
    // loading it and reporting the same fault again.
    bool readable = false;
    size_t notices = 0;  // reported by the per-row pass

    size_t LineOf(size_t row) const { return row < rowLines.size() ? rowLines[row] : 1; }
};

// Reads a table row by row so that every notice and failure can name its row's line, then loads it
// through its manager as the game does.
template <TableRecord T>
TableFile ReadTableFile(std::string_view path, Checker& check) {
    TableFile table;
    table.path = std::string(path);
    // A table that is not found is shown with the path where it was looked for below the root, so
    // the message tells where to put it.
    const auto found = platform::Resources::Find(path);
    table.file = found ? found->string() : (platform::Resources::Root() / (table.path + ".csv")).string();
    const auto resource = platform::Resources::LoadText(path);
    if (!resource) {
        check.Problem(table.file, 1, "the table is missing");
        return table;
    }
    const std::vector<uint8_t>& bytes = resource->bytes;
    // Every quoted cell opens and closes with one quote and doubles the quotes inside, so an odd count
    // means a cell left open: the reader then drops the rest of the file without a word.
    if (std::count(bytes.begin(), bytes.end(), static_cast<uint8_t>('"')) % 2 != 0) {
        size_t line = 1, openLine = 1;
        bool open = false;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '"') {
                if (!open) openLine = line;
                open = !open;
            } else if (bytes[i] == '\n') {
                ++line;
            }
        }
        check.Problem(table.file, openLine, "a quoted cell is never closed; the rows from here on are lost");
    }
    // Works on the raw cells without the record type, so it can find the rows even where a cell
    // would not convert.
    CSVReaderBase raw(table.file, bytes);
    std::vector<size_t> starts;
    {
        NoticeCapture quiet;  // this pass only finds the rows; the per-row pass reports their notices
        // The first call takes the header row; the calls after it yield data rows, whose byte
        // offsets go into `starts`.
        if (!raw.ReadRawCSVFile()) {
            check.Problem(table.file, 1, "the table is empty: it has no header row");
            return table;
        }
        while (raw.ReadRawCSVFile()) starts.push_back(raw.RowOffset());
    }
    // Turned into line numbers from the byte offset, because a quoted cell may span several lines
    // and the row number alone would not give the file line.
    for (size_t start : starts) table.rowLines.push_back(raw.LineAt(start));
    // The header is everything before the first data row. Without data rows this is the whole
    // file, but then the loop below does not run.
    const size_t headerEnd = starts.empty() ? bytes.size() : starts.front();

    bool failed = false;
    for (size_t i = 0; i < starts.size(); ++i) {
        // A row reaches to the start of the next, the last one to the end of the file. With starts
        // 20 and 45 in a file of 60 bytes, the rows are bytes 20 to 44 and 45 to 59.
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
        // Header plus one row makes a small table of its own. The typed reader needs the header to
        // match columns, and whatever it reports can only belong to this row.
        std::vector<uint8_t> one(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(headerEnd));
        one.insert(one.end(), bytes.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                   bytes.begin() + static_cast<std::ptrdiff_t>(end));
        // A new capture for each row, set up before the read, so messages of the row before do not
        // carry over.
        NoticeCapture notices;
        CSVReader<T> reader(table.file, std::move(one));
        const bool read = reader.ReadCSV().has_value();
        for (const std::string& notice : notices.messages) {
            // The text of a failed read can also arrive as a notice. It is passed over here
            // because the failure is reported once below.
            if (read || notice != reader.FailureText()) {
                check.Problem(table.file, table.rowLines[i], notice);
                // Tells LoadManager that this table's notices have been shown already.
                ++table.notices;
            }
        }
        if (!read) {
            // The line in the reader's text counts within the small one-row table, so it is cut
            // off and the row's line in the real file is given instead.
            check.Problem(table.file, table.rowLines[i], WithoutLinePrefix(reader.FailureText()));
            failed = true;
        }
    }
    // Notices alone leave the table readable; a row that failed does not, since the manager would
    // fail on the same row. A table with a header and no rows counts as readable.
    table.readable = !failed;
    return table;
}

// Builds a manager as start-up does; a failure is a problem of the table.
template <typename Manager, typename Make>
std::unique_ptr<Manager> LoadManager(const TableFile& table, Checker& check, Make make) {
    // Null means that the table could not be used. Callers test for it and skip the checks that
    // need the table, so one bad table does not cause a flood of follow-up messages.
    if (!table.readable) return nullptr;
    // Set up before `make` runs, so that what the load logs is collected and does not mix with the
    // command's output.
    NoticeCapture notices;
    try {
        auto manager = make();
        // The per-row pass has reported every notice with its row; a notice only this load sends
        // (none is known) still counts.
        if (table.notices == 0) {
            for (const std::string& notice : notices.messages) check.Problem(table.file, 1, notice);
        }
        return manager;
    } catch (const GameError& e) {
        // A load that fails although each row could be read is a matter of the whole table, so
        // there is no better line than 1 to name.
        check.Problem(table.file, 1, e.what());
        return nullptr;
    }
}

// The art and sound files that tables name.
enum class AssetKind { Sprite, Texture, Effect, Music };

// One mention of an asset. The same file named in three rows gives three entries, so that a
// missing file is reported at each place that has to change.
struct AssetUse {
    AssetKind kind;
    std::string name;
    std::string file;
    // From TableFile::LineOf for tables, 1 for scene documents, and 0 for names taken from the
    // code.
    size_t line;
    // Opens the message: a table column, a scene field in its quotes, or a description such as the
    // sound channel.
    std::string column;
};

std::filesystem::path AssetFile(AssetKind kind, const std::string& name) {
    switch (kind) {
    case AssetKind::Sprite: return std::filesystem::path("sprites") / (name + ".svg");
    case AssetKind::Texture: return std::filesystem::path(name + ".svg");
    case AssetKind::Effect: return std::filesystem::path("SFX") / (name + ".sfx");
    case AssetKind::Music: return std::filesystem::path("BGM") / (name + ".sfx");
    }
    // Reached only by a value outside the enum; each named kind returns above.
    return {};
}

// Taken from the full file path and not from the kind alone, since a name may hold subfolders: the
// sprite "a/b" lies in sprites/a.
std::filesystem::path AssetFolder(AssetKind kind, const std::string& name) {
    return AssetFile(kind, name).parent_path();
}

// The "{n}" placeholders of a text (indices only; "{0:n0}" counts as 0).
std::set<std::string> Placeholders(std::string_view text) {
    // A set, so that order and repetition do not count: a translation may turn "{0} of {1}" into
    // "{1}: {0}" and still match.
    std::set<std::string> found;
    for (size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
        // `end` moves over the digits after the brace. For "{0:n0}" it stops at the colon and "0"
        // is taken; for "{}" or "{name}" it does not move, so nothing is taken. The search goes on
        // one character after the brace, so in "{{0}" the second brace is still tried.
        size_t end = at + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end > at + 1 && end < text.size() && (text[end] == '}' || text[end] == ':')) {
            found.insert(std::string(text.substr(at + 1, end - at - 1)));
        }
    }
    return found;
}

// For messages: the indices 0 and 1 become "{0} {1}", and an empty set becomes "none".
std::string Joined(const std::set<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "{" : " {") + s + "}";
    return out.empty() ? "none" : out;
}

// Runs the checks and keeps what they share: the stage, map, block and item tables, the level
// ranges asked for by stages, and the asset names gathered on the way.
class DataSetCheck {
public:
    explicit DataSetCheck(Checker& check) : check_(check) {}

    // CheckPatterns compares patterns with what CheckStages and CheckMapsBlocksItems have loaded,
    // so it must follow both; run earlier, it would find null managers and skip those comparisons.
    // CheckAssets must stay last, since the checks before it add to `assets_` and a name added
    // afterwards would not be looked up.
    void Run() {
        CheckStrings();
        CheckCustomization();
        CheckStages();
        CheckMapsBlocksItems();
        CheckAchievements();
        CheckBoosters();
        CheckPatterns();
        CheckScenes();
        CheckRecipes();
        CheckCodeAssets();
        CheckAssets();
    }

    // Counts the tables tried, so a missing or broken one is included.
    size_t tables = 0;
    // Counts the patterns that could be parsed; files that failed are left out, unlike with scenes
    // and recipes, which are counted before parsing.
    size_t patterns = 0;
    size_t scenes = 0;
    size_t recipes = 0;

private:
    // Every scene document, read as the game reads it, and the art its widgets name.
    void CheckScenes() {
        // A data set without a scenes folder is accepted as it is. The overload with an error code
        // answers false where the other would throw.
        const std::filesystem::path folder = platform::Resources::Root() / "scenes";
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) return;
        // Collider layers are named by the game at start; a document may use their names.
        auto backend = platform::CreateHeadlessBackend();
        // The engine refers to the backend, which is declared first and so is destroyed after it.
        // Both live until the last document has been parsed.
        platform::Engine engine(*backend);
        RegisterPlayLayers();
        for (const std::string& path : platform::Resources::ListFolder("scenes")) {
            const auto resource = platform::Resources::LoadText(path);
            // Other files may lie in the folder; they are passed over without a message.
            if (!resource || resource->file.extension() != ".json") continue;
            const std::string file = resource->file.string();
            ++scenes;
            // Declared outside the `try` so that the widgets can be searched after a successful
            // parse. It is freed at the end of each round, so one tree exists at a time.
            std::unique_ptr<platform::GameObject> tree;
            try {
                tree = platform::ParseSceneDocument(resource->text(), file);
            } catch (const platform::SceneDocumentError& e) {
                // "file: place: reason"; a document has no lines to give.
                const std::string what = e.what();
                // The message already starts with the file, which Problem puts in front again, so
                // the name and the two characters after it are cut off. "x.json: root: bad" leaves
                // "root: bad".
                check_.Problem(file, 1, what.starts_with(file + ": ") ? what.substr(file.size() + 2) : what);
                continue;
            }
            // An empty name means that the widget shows no art, which is allowed. The field is
            // given in quotes, as it stands in the document.
            const auto use = [&](AssetKind kind, const std::string& name, const char* field) {
                if (!name.empty()) assets_.push_back({kind, name, file, 1, field});
            };
            std::vector<platform::Sprite*> sprites;
            tree->GetComponentsInChildren(sprites, true);
            for (const platform::Sprite* s : sprites) use(AssetKind::Sprite, s->spriteName, "\"sprite\"");
            std::vector<platform::ParticleBurst*> bursts;
            // A burst names the sprite of its particles under the same field as a plain sprite.
            tree->GetComponentsInChildren(bursts, true);
            for (const platform::ParticleBurst* b : bursts) use(AssetKind::Sprite, b->spriteName, "\"sprite\"");
            std::vector<platform::Button*> buttons;
            tree->GetComponentsInChildren(buttons, true);
            // The two pictures are recorded separately, so a button may leave out either one.
            for (const platform::Button* b : buttons) {
                use(AssetKind::Sprite, b->normalSprite, "\"normalSprite\"");
                use(AssetKind::Sprite, b->pressedSprite, "\"pressedSprite\"");
            }
            std::vector<platform::Texture*> textures;
            tree->GetComponentsInChildren(textures, true);
            for (const platform::Texture* t : textures) use(AssetKind::Texture, t->textureName, "\"texture\"");
        }
    }

    // Every sound recipe, parsed as the game parses it before rendering.
    void CheckRecipes() {
        for (const char* folder : {"SFX", "BGM"}) {
            for (const std::string& path : platform::Resources::ListFolder(folder)) {
                const auto resource = platform::Resources::LoadText(path);
                if (!resource || resource->file.extension() != ".sfx") continue;
                const std::string file = resource->file.string();
                ++recipes;
                // Parsing is enough to find a faulty recipe, so the result is dropped and no sound
                // is rendered.
                try {
                    (void)synth::ParseRecipe(resource->text(), file);
                } catch (const synth::RecipeError& e) {
                    // "file:line: reason"
                    const std::string what = e.what();
                    size_t line = 1;
                    std::string reason = what;
                    if (what.starts_with(file + ":")) {
                        const std::string rest = what.substr(file.size() + 1);
                        const size_t colon = rest.find(": ");
                        if (colon != std::string::npos) {
                            line = static_cast<size_t>(std::stoul(rest.substr(0, colon)));
                            reason = rest.substr(colon + 2);
                        }
                    }
                    check_.Problem(file, line, reason);
                }
            }
        }
    }

    // Sounds the game names in its code rather than its tables.
    void CheckCodeAssets() {
        // Paths in the code start with their folder, which AssetFile adds itself. "SFX/hit" is cut
        // to "hit" here and becomes SFX/hit.sfx there; left in, the folder would appear twice.
        const auto use = [&](AssetKind kind, std::string path, const char* prefix, const std::string& where) {
            if (path.starts_with(prefix)) path = path.substr(std::string_view(prefix).size());
            // An empty path names no file, so there is nothing to look for.
            if (!path.empty()) assets_.push_back({kind, path, "(the game's code)", 0, where});
        };
        // eSFX_Size stands after the last channel and is the bound, not a channel.
        for (int channel = 0; channel < SoundManager::eSFX_Size; ++channel) {
            use(AssetKind::Effect, SoundManager::DefaultSFXPath(static_cast<SoundManager::eSFX>(channel)), "SFX/",
                "sound channel " + std::to_string(channel));
        }
        use(AssetKind::Music, SoundManager::kTitleMusic, "BGM/", "the title music");
    }

    // Leaves out empty cells. Whether a cell must be filled is for the caller to report, so
    // optional columns such as ShootSound can be passed without a test.
    void UseAsset(AssetKind kind, const std::string& name, const TableFile& table, size_t row,
                  std::string_view column) {
        if (!name.empty()) assets_.push_back({kind, name, table.file, table.LineOf(row), std::string(column)});
    }

    void CheckStrings() {
        const TableFile table = ReadTableFile<ConstStringDataSpec>(ConstStringManager::TablePath, check_);
        ++tables;
        StrSymbolManager symbols;
        // Serves to show that the table loads; the checks below do not ask it for texts.
        const auto strings = LoadManager<ConstStringManager>(
            table, check_, [&] { return ConstStringManager::Create(LanguageType::EN, symbols); });
        if (!strings) return;
        // The raw rows are needed here, since a row holds the texts of all languages side by side.
        const auto rows = SpecLoader<ConstStringDataSpec>(table.path).GetAllSpecList();
        const auto& keys = EnumTraits<ConstStringEnum>::Info.members;

        // Remembers the row where a name first stood, so that a repeated name can point back to
        // it.
        std::map<std::string, size_t> firstRow;
        std::vector<std::string> order;  // distinct names in row order
        for (size_t i = 0; i < rows.size(); ++i) {
            const ConstStringDataSpec& row = *rows[i];
            // `emplace` leaves an existing entry alone, so for a repeated name `it` still holds
            // the first row. Repeated names also stay out of `order`, or they would shift the
            // comparison of positions further down.
            const auto [it, fresh] = firstRow.emplace(row.UniqueName, i);
            if (!fresh) {
                check_.Problem(table.file, table.LineOf(i),
                               Format("key {0} appears again (first on line {1})", row.UniqueName,
                                      table.LineOf(it->second)));
            } else {
                order.push_back(row.UniqueName);
            }
            if (!EnumTraits<ConstStringEnum>::Info.ValueOf(row.UniqueName)) {
                check_.Problem(table.file, table.LineOf(i),
                               Format("key \"{0}\" is not one of the game's text keys", row.UniqueName));
            }
            // The English text is the measure for the row, since the code fills in the same values
            // whatever the language is.
            const std::set<std::string> english = Placeholders(row.EN);
            for (LanguageType lang : kLanguages) {
                const std::string& text = CellOf(row, lang);
                // An empty text is reported as missing and not compared as well, which would give
                // a second message for the same cell.
                if (text.empty()) {
                    check_.Problem(table.file, table.LineOf(i),
                                   Format("key {0} has no {1} text", row.UniqueName, EnumName(lang)));
                } else if (lang != LanguageType::EN && Placeholders(text) != english) {
                    check_.Problem(table.file, table.LineOf(i),
                                   Format("key {0}: the {1} text has placeholders {2}, the English text {3}",
                                          row.UniqueName, EnumName(lang), Joined(Placeholders(text)),
                                          Joined(english)));
                }
            }
        }
        for (const EnumMember& key : keys) {
            if (!firstRow.count(std::string(key.name))) {
                check_.Problem(table.file, 1, Format("key {0} is missing", key.name));
            }
        }
        // A key's number is its position among the names, so the first misplaced name shifts every
        // later text; report it once.
        for (size_t i = 0; i < order.size() && i < keys.size(); ++i) {
            // With the names A, C and the keys A, B, C, the second place holds C where B belongs;
            // the message names both and the loop ends. The lookup in `firstRow` finds an entry
            // for each name in `order`, as both were filled together.
            if (order[i] != keys[i].name) {
                check_.Problem(table.file, table.LineOf(firstRow[order[i]]),
                               Format("key {0} stands where {1} belongs (keys follow the game's order; "
                                      "every later text would show under the wrong key)",
                                      order[i], keys[i].name));
                break;
            }
        }
    }

    // Returns a reference into the row, so the row must outlive its use. English is the default
    // case.
    static const std::string& CellOf(const ConstStringDataSpec& row, LanguageType lang) {
        switch (lang) {
        case LanguageType::KO: return row.KO;
        case LanguageType::PT: return row.PT;
        case LanguageType::ES: return row.ES;
        case LanguageType::TW: return row.TW;
        case LanguageType::CN: return row.CN;
        case LanguageType::TH: return row.TH;
        default: return row.EN;
        }
    }

    template <typename Row>
    void CheckUniqueIds(const SpecList<Row>& rows, const TableFile& table) {
        // Maps an id to the row that has it first. A third row with the same id is reported
        // against the first one too, not against the second.
        std::map<int32_t, size_t> seen;
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto [it, fresh] = seen.emplace(rows[i]->UniqueID, i);
            if (!fresh) {
                check_.Problem(table.file, table.LineOf(i),
                               Format("id {0} appears again (first on line {1}); lookups only see the first",
                                      rows[i]->UniqueID, table.LineOf(it->second)));
            }
        }
    }

    void CheckCustomization() {
        // The three tables stand on their own: if one cannot be loaded, its block below is skipped
        // and the other two are still checked.
        const TableFile bulletFile = ReadTableFile<CustomizeSpecBullet>(CustomizeSpecBulletManager::TablePath, check_);
        const TableFile planeFile = ReadTableFile<CustomizeSpecPlane>(CustomizeSpecPlaneManager::TablePath, check_);
        const TableFile musicFile = ReadTableFile<CustomizeSpecBGM>(CustomizeSpecBGMManager::TablePath, check_);
        tables += 3;
        auto bullets = LoadManager<CustomizeSpecBulletManager>(bulletFile, check_,
                                                               [] { return CustomizeSpecBulletManager::Create(); });
        auto planes = LoadManager<CustomizeSpecPlaneManager>(planeFile, check_,
                                                             [] { return CustomizeSpecPlaneManager::Create(); });
        auto music =
            LoadManager<CustomizeSpecBGMManager>(musicFile, check_, [] { return CustomizeSpecBGMManager::Create(); });

        if (planes) {
            const auto& rows = planes->specList;
            CheckUniqueIds(rows, planeFile);
            // Holds the page numbers in use. A number outside the range may get in too, but it was
            // reported above and the loop over the pages does not ask for it.
            std::set<int32_t> groups;
            for (size_t i = 0; i < rows.size(); ++i) {
                const CustomizeSpecPlane& p = *rows[i];
                const size_t line = planeFile.LineOf(i);
                if (!IsPlaneSkinId(p.UniqueID) || p.UniqueID < 1) {
                    check_.Problem(planeFile.file, line, Format("plane id {0} must lie from 1 to 9999", p.UniqueID));
                }
                // Tested as a number, because an enum variable can hold a value that none of its
                // members has.
                if (!EnumTraits<CostType>::Info.Names(static_cast<int32_t>(p.CostType))) {
                    check_.Problem(planeFile.file, line, Format("plane {0} has no CostType", p.UniqueID));
                }
                if (p.GroupID < 1 || p.GroupID > kPlaneGroups) {
                    check_.Problem(planeFile.file, line,
                                   Format("plane {0}: GroupID {1} is not a page (1 to 6)", p.UniqueID, p.GroupID));
                }
                groups.insert(p.GroupID);
                if (p.ShootingSpeed < kShootingSpeedMin) {
                    check_.Problem(planeFile.file, line,
                                   Format("plane {0}: ShootingSpeed {1} is below the 0.025 s limit", p.UniqueID,
                                          p.ShootingSpeed));
                }
                if (p.ShootingPower < 1) {
                    check_.Problem(planeFile.file, line, Format("plane {0} has no ShootingPower", p.UniqueID));
                }
                if (p.MovementSpeed <= 0) {
                    check_.Problem(planeFile.file, line, Format("plane {0} has no MovementSpeed", p.UniqueID));
                }
                if (p.CostValue < 0) {
                    check_.Problem(planeFile.file, line, Format("plane {0}: CostValue {1} is negative", p.UniqueID, p.CostValue));
                }
                if (p.Sprite.empty()) check_.Problem(planeFile.file, line, Format("plane {0} has no Sprite", p.UniqueID));
                // Sprite has to be filled, as tested above. The two sounds may be empty, and are
                // looked up where they are given.
                UseAsset(AssetKind::Sprite, p.Sprite, planeFile, i, "Sprite");
                UseAsset(AssetKind::Effect, p.ShootSound, planeFile, i, "ShootSound");
                UseAsset(AssetKind::Effect, p.StartSound, planeFile, i, "StartSound");
            }
            for (int32_t g = 1; g <= kPlaneGroups; ++g) {
                if (!groups.count(g)) check_.Problem(planeFile.file, 1, Format("page {0} has no plane", g));
            }
            // The regular pages are filled together, place by place, as far as page 1 goes: each holds
            // as many planes as page 1, and no page more than its tiles.
            const size_t firstPage = planes->FindSpecsByGroupID(1).size();
            // If page 1 holds 9 planes and page 3 holds 8, page 3 is reported. A page over its
            // tiles gets that message alone, an empty page was reported by the loop above, and the
            // premium page may hold another number than page 1.
            for (int32_t g = 1; g <= kPlaneGroups; ++g) {
                const size_t count = planes->FindSpecsByGroupID(g).size();
                const size_t tiles = g == kPlaneGroups ? kPremiumPlaneTiles : kRegularPlaneTiles;
                if (count > tiles) {
                    check_.Problem(planeFile.file, 1, Format("page {0} holds {1} planes, more than its {2} tiles", g, count, tiles));
                } else if (g != kPlaneGroups && g != 1 && count != firstPage && count > 0) {
                    check_.Problem(planeFile.file, 1,
                                   Format("page {0} holds {1} planes and page 1 holds {2}: the regular pages fill together", g,
                                          count, firstPage));
                }
            }
            // Any one of IsDefault, the cost type Cash or IsVIP is enough to count as owned; the
            // problem is reported when none of them holds.
            const CustomizeSpecPlane* first = planes->FindSpecById(kDefaultPlane);
            if (!first) {
                check_.Problem(planeFile.file, 1, Format("the default plane {0} is missing", kDefaultPlane));
            } else if (!first->IsDefault && first->CostType != CostType::Cash && !first->IsVIP) {
                check_.Problem(planeFile.file, 1,
                               Format("the default plane {0} is not owned on a fresh device", kDefaultPlane));
            }
        }
        if (bullets) {
            const auto& rows = bullets->specList;
            CheckUniqueIds(rows, bulletFile);
            std::set<int32_t> groups;
            for (size_t i = 0; i < rows.size(); ++i) {
                const CustomizeSpecBullet& b = *rows[i];
                const size_t line = bulletFile.LineOf(i);
                if (!IsBulletSkinId(b.UniqueID)) {
                    check_.Problem(bulletFile.file, line, Format("bullet id {0} must lie above 10000", b.UniqueID));
                }
                if (!EnumTraits<CostType>::Info.Names(static_cast<int32_t>(b.CostType))) {
                    check_.Problem(bulletFile.file, line, Format("bullet {0} has no CostType", b.UniqueID));
                }
                if (b.GroupID < 1 || b.GroupID > kBulletGroups) {
                    check_.Problem(bulletFile.file, line,
                                   Format("bullet {0}: GroupID {1} is not a page (1 or 2)", b.UniqueID, b.GroupID));
                }
                groups.insert(b.GroupID);
                if (b.Sprite.empty()) {
                    check_.Problem(bulletFile.file, line, Format("bullet {0} has no Sprite", b.UniqueID));
                }
                if (b.CostValue < 0) {
                    check_.Problem(bulletFile.file, line, Format("bullet {0}: CostValue {1} is negative", b.UniqueID, b.CostValue));
                }
                UseAsset(AssetKind::Sprite, b.Sprite, bulletFile, i, "Sprite");
            }
            // Bullet pages have no rule of equal filling, since there is one regular page and one
            // premium page. An empty page passes the tile test, so it gets a single message.
            for (int32_t g = 1; g <= kBulletGroups; ++g) {
                if (!groups.count(g)) check_.Problem(bulletFile.file, 1, Format("page {0} has no bullet", g));
                const size_t count = bullets->FindSpecsByGroupID(g).size();
                const size_t tiles = g == kBulletGroups ? kPremiumBulletTiles : kRegularBulletTiles;
                if (count > tiles)
                    check_.Problem(bulletFile.file, 1, Format("page {0} holds {1} bullets, more than its {2} tiles", g, count, tiles));
            }
            const CustomizeSpecBullet* first = bullets->FindSpecById(kDefaultBullet);
            if (!first) {
                check_.Problem(bulletFile.file, 1, Format("the default bullet {0} is missing", kDefaultBullet));
            } else if (!first->IsDefault && first->CostType != CostType::Cash && !first->IsVIP) {
                check_.Problem(bulletFile.file, 1,
                               Format("the default bullet {0} is not owned on a fresh device", kDefaultBullet));
            }
        }
        if (music) {
            const auto& rows = music->specList;
            CheckUniqueIds(rows, musicFile);
            if (rows.size() > CustomizeSpecBGMManager::MaxTracks) {
                // Rows count from 0, so the row with index MaxTracks is the first that finds no
                // slot.
                check_.Problem(musicFile.file, musicFile.LineOf(CustomizeSpecBGMManager::MaxTracks),
                               Format("{0} tracks; the music tab has 5 slots", rows.size()));
            }
            // An id of 0 is how the manager shows that no row set the default.
            if (music->defaultID == 0) check_.Problem(musicFile.file, 1, "no track is marked IsDefault");
            if (!music->IsOwned(kDefaultTrack)) {
                check_.Problem(musicFile.file, 1, Format("the default track {0} is missing", kDefaultTrack));
            }
            for (size_t i = 0; i < rows.size(); ++i) {
                if (rows[i]->Sound.empty()) {
                    check_.Problem(musicFile.file, musicFile.LineOf(i),
                                   Format("track {0} has no Sound", rows[i]->UniqueID));
                }
                UseAsset(AssetKind::Music, rows[i]->Sound, musicFile, i, "Sound");
            }
        }
    }

    void CheckStages() {
        // Kept as a member because CheckPatterns later reports missing patterns at lines of this
        // table.
        stageFile_ = ReadTableFile<StageSpec>(StageSpecManager::TablePath, check_);
        ++tables;
        stages_ = LoadManager<StageSpecManager>(stageFile_, check_, [] { return StageSpecManager::Create(); });
        if (!stages_) return;
        const auto& rows = stages_->specList;
        std::map<int32_t, size_t> seen;
        // Running total of the life ratios in row order. A stage builds on the rows before it, so
        // a single row can look harmless and still bring the total too low.
        float sum = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const StageSpec& s = *rows[i];
            const size_t line = stageFile_.LineOf(i);
            if (s.Stage < 1) check_.Problem(stageFile_.file, line, Format("stage number {0} is below 1", s.Stage));
            const auto [it, fresh] = seen.emplace(s.Stage, i);
            if (!fresh) {
                check_.Problem(stageFile_.file, line,
                               Format("stage {0} appears again (first on line {1})", s.Stage,
                                      stageFile_.LineOf(it->second)));
            }
            // Both ends belong to the range, so 2 to 2 is a valid range of one level, while 3 to 2
            // is not.
            if (s.PatternLevelMin < 1 || s.PatternLevelMin > s.PatternLevelMax) {
                check_.Problem(stageFile_.file, line,
                               Format("stage {0}: pattern levels {1} to {2} are no range", s.Stage, s.PatternLevelMin,
                                      s.PatternLevelMax));
            }
            if (s.PatternCount < 1) {
                check_.Problem(stageFile_.file, line, Format("stage {0}: PatternCount must be 1 or more", s.Stage));
            }
            // Zero is allowed and means no pause.
            if (s.PatternInterval < 0 || s.StageInterval < 0) {
                check_.Problem(stageFile_.file, line, Format("stage {0}: intervals cannot be negative", s.Stage));
            }
            if (s.DefaultBlockSpeed <= 0) {
                check_.Problem(stageFile_.file, line, Format("stage {0}: blocks would not fall", s.Stage));
            }
            sum += s.BlockLifeIncreaseRatio;
            // Block lives scale with 1 plus the total so far. With ratios of -0.5, -0.25 and -0.25
            // the factor goes 0.5, 0.25, 0, so the third row is reported.
            if (1.0f + sum <= 0.0f) {
                check_.Problem(stageFile_.file, line, Format("stage {0}: block lives would fall to 0", s.Stage));
            }
            // `emplace` keeps the first stage for a range. Ten stages that share one range thus
            // lead to one lookup per map, and a lack of patterns is reported once for them.
            levelRanges_.emplace(std::make_pair(s.PatternLevelMin, s.PatternLevelMax), std::make_pair(s.Stage, line));
        }
        // Looks for gaps up to the highest stage. With stages 1, 2 and 4, number 3 is missing and
        // the message points at the row of stage 4, the first in the file with a higher number,
        // which is where the new row belongs.
        for (int32_t n = 1; n <= stages_->maxStageIndex; ++n) {
            if (seen.count(n)) continue;
            size_t line = 1;
            for (size_t i = 0; i < rows.size(); ++i) {
                if (rows[i]->Stage > n) {
                    line = stageFile_.LineOf(i);
                    break;
                }
            }
            check_.Problem(stageFile_.file, line, Format("stage {0} is missing (stages run from 1 without gaps)", n));
        }
    }

    void CheckMapsBlocksItems() {
        // These three stay in members: CheckPatterns looks up the maps, blocks and items that a
        // pattern names.
        mapFile_ = ReadTableFile<StageSpecMap>(StageSpecMapManager::TablePath, check_);
        blockFile_ = ReadTableFile<StageSpecBlock>(StageSpecBlockManager::TablePath, check_);
        itemFile_ = ReadTableFile<StageSpecItem>(StageSpecItemManager::TablePath, check_);
        tables += 3;
        maps_ = LoadManager<StageSpecMapManager>(mapFile_, check_, [] { return StageSpecMapManager::Create(); });
        blocks_ = LoadManager<StageSpecBlockManager>(blockFile_, check_, [] { return StageSpecBlockManager::Create(); });
        items_ = LoadManager<StageSpecItemManager>(itemFile_, check_, [] { return StageSpecItemManager::Create(); });

        if (maps_) {
            CheckUniqueIds(maps_->specList, mapFile_);
            for (int32_t id : kRegularMaps) {
                if (!FindSpecByUniqueId(maps_->specList, id)) {
                    check_.Problem(mapFile_.file, 1, Format("map {0} is missing (regular stages use 101 to 105)", id));
                }
            }
            for (size_t i = 0; i < maps_->specList.size(); ++i) {
                const StageSpecMap& m = *maps_->specList[i];
                if (m.TextureName.empty()) {
                    check_.Problem(mapFile_.file, mapFile_.LineOf(i), Format("map {0} has no TextureName", m.UniqueID));
                }
                UseAsset(AssetKind::Texture, m.TextureName, mapFile_, i, "TextureName");
                // SpriteBottom may be empty, unlike TextureName; it is looked up where it is
                // given.
                UseAsset(AssetKind::Sprite, m.SpriteBottom, mapFile_, i, "SpriteBottom");
            }
        }
        if (blocks_) {
            CheckUniqueIds(blocks_->specList, blockFile_);
            // Ids 7 and 8 need a row as well, although CheckPattern reports a pattern that places
            // them.
            for (int32_t id = 1; id <= kBlockIds; ++id) {
                if (!blocks_->FindBlockSpecById(id)) {
                    check_.Problem(blockFile_.file, 1, Format("block {0} is missing (the game uses 1 to 8)", id));
                }
            }
            for (size_t i = 0; i < blocks_->specList.size(); ++i) {
                const StageSpecBlock& b = *blocks_->specList[i];
                const size_t line = blockFile_.LineOf(i);
                // Numbered blocks (1 to 5) show a face per life level; the bomb (6) only sounds.
                if (b.UniqueID >= 1 && b.UniqueID <= 5) {
                    // Pointers avoid copying the strings. Index 0 is life level 1, which is why
                    // the message adds 1.
                    const std::string* faces[] = {&b.Sprite_Lv1, &b.Sprite_Lv2, &b.Sprite_Lv3, &b.Sprite_Lv4};
                    for (int level = 0; level < 4; ++level) {
                        if (faces[level]->empty()) {
                            check_.Problem(blockFile_.file, line,
                                           Format("block {0} has no Sprite_Lv{1}", b.UniqueID, level + 1));
                        }
                    }
                }
                if (b.UniqueID >= 1 && b.UniqueID <= 6 && (b.HitSound.empty() || b.DestroySound.empty())) {
                    check_.Problem(blockFile_.file, line, Format("block {0} needs a HitSound and a DestroySound",
                                                                 b.UniqueID));
                }
                // Recorded for each row and not just for the blocks that must have them, so a
                // wrong name in an optional cell is found as well.
                UseAsset(AssetKind::Sprite, b.Sprite_Lv1, blockFile_, i, "Sprite_Lv1");
                UseAsset(AssetKind::Sprite, b.Sprite_Lv2, blockFile_, i, "Sprite_Lv2");
                UseAsset(AssetKind::Sprite, b.Sprite_Lv3, blockFile_, i, "Sprite_Lv3");
                UseAsset(AssetKind::Sprite, b.Sprite_Lv4, blockFile_, i, "Sprite_Lv4");
                UseAsset(AssetKind::Effect, b.HitSound, blockFile_, i, "HitSound");
                UseAsset(AssetKind::Effect, b.DestroySound, blockFile_, i, "DestroySound");
            }
        }
        if (items_) {
            CheckUniqueIds(items_->specList, itemFile_);
            for (int32_t id = 1; id <= kItemIds; ++id) {
                if (!FindSpecByUniqueId(items_->specList, id)) {
                    check_.Problem(itemFile_.file, 1, Format("item {0} is missing (the game uses 1 to 8)", id));
                }
            }
            for (size_t i = 0; i < items_->specList.size(); ++i) {
                const StageSpecItem& it = *items_->specList[i];
                const size_t line = itemFile_.LineOf(i);
                if (it.UniqueID >= 1 && it.UniqueID <= kItemIds && it.RewardValue <= 0) {
                    check_.Problem(itemFile_.file, line, Format("item {0} has no RewardValue", it.UniqueID));
                }
                // Extra lines, shields and fever points are counted in whole numbers.
                if ((it.UniqueID == 3 || it.UniqueID == 4 || it.UniqueID == 6) &&
                    it.RewardValue != static_cast<float>(static_cast<int32_t>(it.RewardValue))) {
                    // The cast to int32_t drops the fraction: 2.5 becomes 2 and differs from the
                    // cell, while 3.0 comes back unchanged.
                    check_.Problem(itemFile_.file, line,
                                   Format("item {0}: RewardValue {1} must be a whole number", it.UniqueID,
                                          it.RewardValue));
                }
                // The coin item plays the coin sound instead of its own.
                if (it.UniqueID >= 1 && it.UniqueID <= kItemIds && it.UniqueID != 5 && it.CollectSound.empty()) {
                    check_.Problem(itemFile_.file, line, Format("item {0} has no CollectSound", it.UniqueID));
                }
                UseAsset(AssetKind::Sprite, it.Sprite, itemFile_, i, "Sprite");
                UseAsset(AssetKind::Effect, it.CollectSound, itemFile_, i, "CollectSound");
            }
        }
    }

    void CheckAchievements() {
        const TableFile table = ReadTableFile<AchievementSpec>(AchievementSpecManager::TablePath, check_);
        ++tables;
        const auto achievements =
            LoadManager<AchievementSpecManager>(table, check_, [] { return AchievementSpecManager::Create(); });
        if (!achievements) return;
        const auto& rows = achievements->specList;
        CheckUniqueIds(rows, table);
        // Holds, for each kind of progress, the first row without an online id. Kinds are kept
        // apart, so an empty id in one does not affect the rows of another.
        std::map<AchievementType, size_t> firstWithoutId;
        for (size_t i = 0; i < rows.size(); ++i) {
            const AchievementSpec& a = *rows[i];
            if (a.ConditionType == AchievementType::None ||
                !EnumTraits<AchievementType>::Info.Names(static_cast<int32_t>(a.ConditionType))) {
                check_.Problem(table.file, table.LineOf(i), Format("achievement {0} watches no progress", a.UniqueID));
                // Without a valid kind the row belongs to no sequence, so it is kept out of the
                // order test below.
                continue;
            }
            // Unlocking stops at the first reached row without an online id, so those rows come last.
            const auto open = firstWithoutId.find(a.ConditionType);
            // For rows of one kind with the ids "a", "" and "b", the second is remembered and the
            // third is reported with the second's line. With "a", "b" and "" nothing is reported.
            if (a.GoogleAchievementID.empty()) {
                if (open == firstWithoutId.end()) firstWithoutId.emplace(a.ConditionType, i);
            } else if (open != firstWithoutId.end()) {
                check_.Problem(table.file, table.LineOf(i),
                               Format("achievement {0} follows a row of its kind without an id (line {1}) and "
                                      "would never unlock",
                                      a.UniqueID, table.LineOf(open->second)));
            }
        }
    }

    void CheckBoosters() {
        const TableFile table = ReadTableFile<BoosterSpec>(BoosterSpecManager::TablePath, check_);
        ++tables;
        const auto boosters =
            LoadManager<BoosterSpecManager>(table, check_, [] { return BoosterSpecManager::Create(); });
        if (!boosters) return;
        const auto& rows = boosters->GetAllSpecs();
        CheckUniqueIds(rows, table);
        // The effects are numbered 1 to 6, and the row test below uses the same bounds. A new
        // effect type must raise both, or it is neither required nor accepted.
        for (int32_t t = 1; t <= 6; ++t) {
            if (!boosters->GetSpecByType(static_cast<BoosterEffectType>(t))) {
                check_.Problem(table.file, 1,
                               Format("no booster has the effect {0}",
                                      EnumName(static_cast<BoosterEffectType>(t))));
            }
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const BoosterSpec& b = *rows[i];
            const size_t line = table.LineOf(i);
            const int32_t type = static_cast<int32_t>(b.EffectType);
            if (type < 1 || type > 6) {
                check_.Problem(table.file, line, Format("booster {0} has no effect", b.UniqueID));
                // The level tests depend on the kind of effect, so a row without one is not looked
                // at further.
                continue;
            }
            // For these two effects the value is a probability and gets an upper bound; the values
            // of the others may be above 1.
            const bool chance = b.EffectType == BoosterEffectType::ExtraLifeChance ||
                                b.EffectType == BoosterEffectType::ExtraContinueChance;
            for (int32_t level = 1; level <= BoosterSpecManager::MaxLevel; ++level) {
                if (b.CostValue.at(level) <= 0) {
                    check_.Problem(table.file, line, Format("booster {0}: level {1} costs nothing", b.UniqueID, level));
                }
                // Levels count from 1, so the comparison starts at level 2. Equal neighbours pass:
                // 0.1, 0.2, 0.2 is accepted, while 0.1, 0.2, 0.15 is reported at level 3.
                if (level > 1 && b.EffectValue.at(level) < b.EffectValue.at(level - 1)) {
                    check_.Problem(table.file, line,
                                   Format("booster {0}: level {1} is worth less than level {2}", b.UniqueID, level,
                                          level - 1));
                }
                if (chance && (b.EffectValue.at(level) < 0 || b.EffectValue.at(level) > 1)) {
                    check_.Problem(table.file, line,
                                   Format("booster {0}: level {1} is a chance outside 0 to 1", b.UniqueID, level));
                }
            }
            UseAsset(AssetKind::Sprite, b.IconSprite, table, i, "IconSprite");
        }
    }

    void CheckPatterns() {
        const std::string folder = (platform::Resources::Root() / "Patterns").string();
        std::vector<Patterns> loaded;
        for (const std::string& path : platform::Resources::ListFolder("Patterns")) {
            const auto resource = platform::Resources::LoadText(path);
            if (!resource) {
                check_.Problem(path, 1, "cannot be read");
                continue;
            }
            try {
                // A file that cannot be parsed throws before it is added. One that parses stays in
                // the list even if CheckPattern finds problems in it, so it still counts as a
                // candidate below.
                loaded.push_back(PatternReader::ReadPatternsAll(resource->file.string(), resource->text()));
                CheckPattern(loaded.back(), resource->text());
            } catch (const PatternFormatError& e) {
                // The exception brings its own file, line and reason, so nothing has to be cut out
                // of a message text.
                check_.Problem(e.file(), static_cast<size_t>(e.line()), e.reason());
            }
        }
        // Has to be read before the list is moved into the reader on the lines below.
        patterns = loaded.size();
        PatternReader reader;
        // Candidates are counted through the reader's own lookup, so the numbers follow its rules
        // for maps and levels.
        reader.SetPatterns(std::move(loaded));

        // Every map a regular stage can show, with every level range the stage table asks for: the game
        // draws one of the candidates (never the last of several), so three give it a real choice.
        if (stages_) {
            for (int32_t map : kRegularMaps) {
                // `range` is the lowest and highest level, `where` the first stage that asks for
                // it and its line. With the five regular maps and two distinct ranges this makes
                // ten lookups.
                for (const auto& [range, where] : levelRanges_) {
                    const size_t count = reader.GetPaternListWithMapID(map, range.first, range.second).size();
                    if (count < kPatternsPerRange) {
                        check_.Problem(stageFile_.file, where.second,
                                       Format("map {0} has {1} pattern(s) of levels {2} to {3}, which stage {4} "
                                              "asks for; at least {5} are needed",
                                              map, count, range.first, range.second, where.first, kPatternsPerRange));
                    }
                }
            }
        }
        // Fever patterns are counted without a level range, so they do not depend on the stage
        // table. No single file is at fault for a lack of them, so the folder is named.
        const size_t fever = reader.GetPaternListWithMapIDFever().size();
        if (fever < kFeverPatterns) {
            check_.Problem(folder, 1,
                           Format("{0} fever pattern(s) (map {1}); at least {2} are needed", fever, kFeverMap,
                                  kFeverPatterns));
        }
    }

    static size_t LineOfWord(std::string_view text, std::string_view word) {
        const size_t at = text.find(word);
        if (at == std::string_view::npos) return 1;
        size_t line = 1;
        for (size_t i = 0; i < at; ++i) {
            if (text[i] == '\n' || (text[i] == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))) ++line;
        }
        return line;
    }

    // Checks one parsed pattern against the loaded tables. The text is passed along because the
    // lines of the fields at the top are found by searching it, while blocks carry their own line.
    void CheckPattern(const Patterns& p, std::string_view text) {
        const std::string& file = p.fileName;
        const size_t mapLine = LineOfWord(text, "TargetMapId");
        if (p.TargetMapId.empty()) check_.Problem(file, mapLine, "names no map (TargetMapId)");
        bool fever = false;
        for (int32_t map : p.TargetMapId) {
            // The fever map is accepted without a row in the map table. Other maps are looked up
            // only if that table could be loaded; otherwise each pattern would be blamed for it.
            if (map == kFeverMap) {
                fever = true;
            } else if (maps_ && !FindSpecByUniqueId(maps_->specList, map)) {
                check_.Problem(file, mapLine, Format("names map {0}, which the map table lacks", map));
            }
        }
        if (p.fTimeScale <= 0) {
            check_.Problem(file, LineOfWord(text, "TimeScale"), "states no TimeScale above 0 (the game clock would stop)");
        }
        if (p.Line.empty()) check_.Problem(file, 1, "has no rows");
        // True if the pattern names a map besides the fever one. A pattern for the fever map alone
        // is not held against the level ranges of the stages, and one without maps has been
        // reported already.
        const bool regular = p.TargetMapId.size() > (fever ? 1u : 0u);
        if (regular && stages_) {
            bool drawn = false;
            // One fitting range is enough, ends included: level 4 fits 3 to 5.
            for (const auto& [range, where] : levelRanges_) drawn |= p.nLevel >= range.first && p.nLevel <= range.second;
            if (!drawn) {
                // A notice and not a problem, since the pattern does no harm where it is; it
                // merely goes unused.
                check_.Note(Format("{0}: level {1} lies in no stage's range; the pattern is never drawn", file,
                                   p.nLevel));
            }
        }
        for (const LineData& row : p.Line) {
            for (const BlockData& b : row.Block) {
                const size_t line = static_cast<size_t>(b.nSourceLine);
                if (b.nSlot < 1 || b.nSlot > 5) check_.Problem(file, line, Format("slot {0} is not 1 to 5", b.nSlot));
                if (b.nLifeLevel < 1 || b.nLifeLevel > 4) {
                    check_.Problem(file, line, Format("life level {0} is not 1 to 4", b.nLifeLevel));
                }
                // Zero passes: it leaves the speed of the block as it is.
                if (b.fMovementSpeed < 0) check_.Problem(file, line, "a negative MovementSpeed slows the block");
                if (b.nType == 0) {
                    // An id without a row is reported as unknown. Ids 7 and 8 do have rows in a
                    // complete table, so they need the separate test to be noticed.
                    if (blocks_ && !blocks_->FindBlockSpecById(b.nId)) {
                        check_.Problem(file, line, Format("block id {0} is not in the block table", b.nId));
                    } else if (b.nId == 7 || b.nId == 8) {
                        check_.Problem(file, line, Format("block id {0} places nothing", b.nId));
                    }
                } else if (b.nType == 1) {
                    if (items_ && !FindSpecByUniqueId(items_->specList, b.nId)) {
                        check_.Problem(file, line, Format("item id {0} is not in the item table", b.nId));
                    }
                } else {
                    check_.Problem(file, line, Format("type {0} places nothing (0 a block, 1 an item)", b.nType));
                }
            }
        }
    }

    void CheckAssets() {
        // Asset paths are relative, so each lookup joins them to this root, and messages can show
        // the short form.
        const std::filesystem::path root = platform::Resources::Root();
        // A set per folder, so a name used in several rows counts once in the notice.
        std::map<std::filesystem::path, std::set<std::string>> unchecked;  // folder -> names not checked
        std::error_code ec;
        for (const AssetUse& use : assets_) {
            const std::filesystem::path folder = AssetFolder(use.kind, use.name);
            // A folder that does not exist is taken as art still to come: its names are gathered
            // for one notice instead of a problem for each. Once the folder is there, each missing
            // file in it is a problem.
            if (!std::filesystem::is_directory(root / folder, ec)) {
                unchecked[folder].insert(use.name);
                continue;
            }
            const std::filesystem::path file = AssetFile(use.kind, use.name);
            // A folder that happens to bear the name does not count as the file.
            if (!std::filesystem::is_regular_file(root / file, ec)) {
                check_.Problem(use.file, use.line,
                               Format("{0} \"{1}\" has no file {2}", use.column, use.name, file.string()));
            }
        }
        for (const auto& [folder, names] : unchecked) {
            check_.Note(Format("{0} does not exist yet: {1} name(s) the tables give there are not checked",
                               (root / folder).string(), names.size()));
        }
    }

    // Refers to the Checker made in RunCheckCommand, which must outlive this object.
    Checker& check_;
    // Filled by the table, scene and code checks and used up by CheckAssets.
    std::vector<AssetUse> assets_;
    TableFile stageFile_, mapFile_, blockFile_, itemFile_;
    // These four stay null when their table could not be loaded, so each use outside the method
    // that loads them tests the pointer first.
    std::unique_ptr<StageSpecManager> stages_;
    std::unique_ptr<StageSpecMapManager> maps_;
    std::unique_ptr<StageSpecBlockManager> blocks_;
    std::unique_ptr<StageSpecItemManager> items_;
    // Every (PatternLevelMin, PatternLevelMax) of the stage table -> the first stage and line asking for it.
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, size_t>> levelRanges_;
};

}  // namespace

// `args` holds what follows the command's name. Returns 0 without problems, 1 with at least one,
// and 2 when the check could not start. Findings go to `out`, usage errors to `err`.
int RunCheckCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    if (args.size() > 1) {
        err << "usage: volley-data check [resources-dir]\n";
        return 2;
    }
    // The default is relative to the current directory.
    const std::filesystem::path root(args.empty() ? std::string_view("resources") : args[0]);
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        err << root.string() << ": no such folder\n";
        return 2;
    }
    // The root is shared by the whole process, so it is copied before the change and put back
    // after the run; otherwise later code in the same process would read from the checked folder.
    const std::filesystem::path previous = platform::Resources::Root();
    platform::Resources::SetRoot(root);
    // Made before DataSetCheck, which holds a reference to it.
    Checker check(out);
    DataSetCheck data(check);
    data.Run();
    platform::Resources::SetRoot(previous);
    out << "check " << root.string() << ": " << data.tables << " tables, " << data.patterns << " patterns, "
        << data.scenes << " scenes, " << data.recipes << " recipes, " << check.problems << (check.problems == 1 ? " problem\n" : " problems\n");
    return check.problems == 0 ? 0 : 1;
}
