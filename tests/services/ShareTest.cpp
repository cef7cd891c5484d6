// Sharing a result: a real PNG drawn by the software path into the pictures folder's "Sky Volley", a new
// file per share, the text on the clipboard; an unwritable folder is reported and nothing else happens.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

#include "ServicesWorld.h"
#include "base/PicturesFolder.h"
#include "common/TempDir.h"
#include "platform/Clipboard.h"
#include "platform/Picture.h"
#include "services/ShareManager.h"

using namespace services_test;
namespace fs = std::filesystem;

namespace {

// The pictures folder and the writer for one test; both put back afterwards.
class PicturesHere {
public:
    explicit PicturesHere(const fs::path& folder) {
        // Copied into a string because setenv below may invalidate the pointer getenv returned.
        if (const char* before = std::getenv("XDG_PICTURES_DIR")) before_ = before;
        setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
        platform::SetPictureWriter(platform::CreateSoftwarePictureWriter());
        platform::SetClipboard(nullptr);
    }
    ~PicturesHere() {
        platform::SetPictureWriter(nullptr);
        // A variable that was not set before is removed, not set to an empty string, since code
        // reading it can tell the two apart.
        if (before_) setenv("XDG_PICTURES_DIR", before_->c_str(), 1);
        else unsetenv("XDG_PICTURES_DIR");
    }

private:
    std::optional<std::string> before_;
};

SharePicture ARun() {
    SharePicture picture;
    picture.stageText = "Stage 12";
    picture.score = 123456;
    picture.planeSprite = "sprites/plane_1001";
    return picture;
}

// Distinct colours of a PNG read back with SDL_image, and its size; nullopt when it is no readable PNG.
struct ReadBack {
    int width = 0, height = 0;
    size_t colours = 0;
};
std::optional<ReadBack> ReadPng(const fs::path& file) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return std::nullopt;
    // One fixed format of four bytes per pixel lets the rows be read as uint32_t, whatever layout
    // the PNG was decoded to.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return std::nullopt;
    ReadBack back{argb->w, argb->h, 0};
    std::set<uint32_t> seen;
    // Looks at one pixel in nine: a 9 by 9 picture is read at 0, 3 and 6 on both axes, 9 pixels in
    // all. The count is therefore a lower bound on the real number of colours, which is enough for
    // a "more than" check.
    for (int y = 0; y < argb->h; y += 3) {
        // The pitch is in bytes and can be larger than the width times four, so the row offset is
        // added to a byte pointer before the cast.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; x += 3) seen.insert(row[x]);
    }
    back.colours = seen.size();
    SDL_FreeSurface(argb);
    return back;
}

}  // namespace

TEST(Share, WritesANewReadablePngPerShareAndCopiesTheText) {
    ServicesWorld world;
    TempDir dir;
    // The test does not create this folder, so the share has to make both it and the "Sky Volley"
    // folder inside. Declared after dir, so the environment is put back before the temporary
    // folder object goes.
    PicturesHere here(dir.path() / "Pictures");
    const std::string text = "I scored 123,456 points in Sky Volley! Can you beat me?\nhttps://example.org/skyvolley\n";

    const ShareOutcome first = ShareManager::ShareImageAndText(ARun(), "Sky Volley", text);
    // Stops the test here on failure, because the checks below need a file to read.
    ASSERT_TRUE(first.saved) << first.error;
    EXPECT_EQ(dir.path() / "Pictures" / "Sky Volley", first.folder);
    EXPECT_EQ(first.folder, first.file.parent_path());
    EXPECT_EQ(".png", first.file.extension());
    EXPECT_TRUE(first.copied);
    EXPECT_EQ(text, platform::GetClipboard().Text());

    const std::optional<ReadBack> png = ReadPng(first.file);
    ASSERT_TRUE(png) << IMG_GetError();
    EXPECT_EQ(ShareManager::kPictureWidth, png->width);
    EXPECT_EQ(ShareManager::kPictureHeight, png->height);
    // Art and text, not an empty or flat canvas (a missing sprite or font would leave a few colours).
    EXPECT_GT(png->colours, 500u);

    // Within the same second: a second file beside the first, never over it.
    const ShareOutcome second = ShareManager::ShareImageAndText(ARun(), "Sky Volley", text);
    ASSERT_TRUE(second.saved) << second.error;
    EXPECT_NE(first.file, second.file);
    // Different names alone would not show that the first picture survived the second share, so
    // both files are looked up on disk.
    EXPECT_TRUE(fs::is_regular_file(first.file));
    EXPECT_TRUE(fs::is_regular_file(second.file));
}

TEST(Share, AnUnwritablePicturesFolderIsReportedAndNothingIsWritten) {
    struct Case {
        const char* name;
        // Each row puts its own obstacle into a fresh folder and returns the path to use as
        // XDG_PICTURES_DIR.
        std::function<fs::path(const fs::path& dir)> make;  // the pictures folder to use
        bool needsNonRoot;
    };
    const Case cases[] = {
        {"a file where the pictures folder should be",
         [](const fs::path& dir) {
             // The temporary stream closes at the end of the statement, so the file exists before
             // the path is used.
             std::ofstream(dir / "Pictures") << "not a folder";
             return dir / "Pictures";
         },
         false},
        {"a file where its Sky Volley folder should be",
         [](const fs::path& dir) {
             fs::create_directories(dir / "Pictures");
             std::ofstream(dir / "Pictures" / "Sky Volley") << "not a folder";
             return dir / "Pictures";
         },
         false},
        {"a folder of the read-only /proc file system", [](const fs::path&) { return fs::path("/proc/sv-no-pictures"); },
         false},
        {"a read-only folder",
         [](const fs::path& dir) {
             fs::create_directories(dir / "Pictures");
             // Read and execute without write: the folder can be listed and entered, but nothing
             // can be created in it.
             fs::permissions(dir / "Pictures", fs::perms::owner_read | fs::perms::owner_exec);
             return dir / "Pictures";
         },
         true},
    };
    // The world is shared by the rows, while the folder, the environment and the log capture are
    // made anew in each pass, so a log line from one row cannot satisfy the check of the next.
    ServicesWorld world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && geteuid() == 0) continue;  // permissions do not bind root; the rows above do
        TempDir dir;
        const fs::path pictures = c.make(dir.path());
        PicturesHere here(pictures);
        LogLines log;
        const ShareOutcome outcome = ShareManager::ShareImageAndText(ARun(), "Sky Volley", "text");
        EXPECT_FALSE(outcome.saved);
        EXPECT_TRUE(outcome.file.empty());
        EXPECT_FALSE(outcome.error.empty());
        // The folder is filled in on failure too, so the caller can say where the picture could
        // not go.
        EXPECT_EQ(pictures / "Sky Volley", outcome.folder);
        EXPECT_TRUE(outcome.copied) << "the text is copied even when the picture cannot be written";
        EXPECT_TRUE(log.Contains("[ShareManager]"));
        std::error_code ec;
        // Gives the owner full access again to the folder the last row made read-only. The
        // overload with an error_code does not throw, which matters for the /proc row, where the
        // path does not exist.
        fs::permissions(pictures, fs::perms::owner_all, ec);
    }
}

// Adds one source at a time, each outranking those before it: with nothing set the answer is
// home/Pictures, with user-dirs.dirs written it is home/Bilder, and with the variable set it is
// /srv/shots although the file is still there.
TEST(PicturesFolder, FollowsTheEnvironmentThenUserDirsThenHome) {
    TempDir dir;
    const fs::path home = dir.path() / "home";
    fs::create_directories(home / ".config");
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"XDG_PICTURES_DIR", "HOME", "XDG_CONFIG_HOME"}) {
        const char* v = std::getenv(name);
        // Keeps "not set" apart from "set to empty", so the loop at the end can restore either
        // state exactly.
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    // Left in place, this could point the lookup at a configuration folder other than the .config
    // made under the test's home.
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_PICTURES_DIR");

    EXPECT_EQ(home / "Pictures", PicturesFolder()) << "no setting at all";
    std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by the desktop\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(home / "Bilder", PicturesFolder());
    setenv("XDG_PICTURES_DIR", "/srv/shots", 1);
    EXPECT_EQ(fs::path("/srv/shots"), PicturesFolder()) << "the environment comes first";

    // The checks above are EXPECT and not ASSERT, so a failed one still reaches this loop and
    // later tests get their environment back.
    for (const Saved& s : saved) {
        if (s.value) setenv(s.name, s.value->c_str(), 1);
        else unsetenv(s.name);
    }
}

TEST(PicturesFolder, ReadsTheUserDirsLine) {
    // Only joined and compared as text, so the folder need not exist.
    const fs::path home = "/home/ana";
    struct Case {
        const char* text;
        std::optional<fs::path> expected;
    };
    // The rows fix the parsing rules: other keys are passed over, leading blanks and a carriage
    // return at the line end are accepted, and a bare $HOME gives the home folder itself. A
    // commented line, a relative path, a missing key and an empty text all give no folder, which
    // leaves the choice to the caller.
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", home / "Pictures"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/data/photos\"\n", fs::path("/data/photos")},
        {"  XDG_PICTURES_DIR=\"$HOME\"\r\n", home},
        {"# XDG_PICTURES_DIR=\"$HOME/Old\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"relative/path\"\n", std::nullopt},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, PicturesDirFromUserDirs(c.text, home)) << c.text;
}
