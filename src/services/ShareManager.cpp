/*
 * Composes a square picture of a run's result, saves it as a PNG under a name not yet used, and
 * copies the share text. ShareImageAndText runs the steps in order: clipboard, folder, file name,
 * drawing. DescribePicture and NewFileName supply the layers and the name and write nothing
 * themselves. Failures end up in the returned ShareOutcome or the log.
 */
#include "services/ShareManager.h"

#include <ctime>
#include <system_error>

#include "base/CalendarClock.h"
#include "base/Format.h"
#include "base/Log.h"
#include "base/PicturesFolder.h"
#include "platform/Clipboard.h"

namespace {
constexpr uint32_t kSkyTop = 0x5EC8F2FFu;
constexpr uint32_t kDeepBlue = 0x27415EFFu;
constexpr uint32_t kGold = 0xFFC93CFFu;
}  // namespace

// Layers are listed from back to front, starting with the fill over the whole picture, so their
// order matters. Rectangles are x, y, width, height: the logo starts at 240 and is 600 wide, which
// centres it on 540, half of 1080.
platform::PictureDescription ShareManager::DescribePicture(const SharePicture& picture) {
    using platform::PictureLayer;
    platform::PictureDescription d;
    d.width = kPictureWidth;
    d.height = kPictureHeight;
    d.layers.push_back(PictureLayer::Fill({0, 0, kPictureWidth, kPictureHeight}, kSkyTop));
    d.layers.push_back(PictureLayer::Sprite("sprites/title_backdrop", {0, 340, 1080, 740}));
    d.layers.push_back(PictureLayer::Sprite("sprites/ui_rays", {290, 330, 500, 500}));
    d.layers.push_back(PictureLayer::Sprite("sprites/logo_sky_volley", {240, 30, 600, 280}));
    // The game's name in words as well: the logo is a picture, a reader may need the text.
    d.layers.push_back(PictureLayer::Text(picture.gameName, {0, 300, 1080, 60}, 48, kDeepBlue));
    // Without a plane the layer is left out and the others keep their places.
    if (!picture.planeSprite.empty()) d.layers.push_back(PictureLayer::Sprite(picture.planeSprite, {390, 400, 300, 300}));
    d.layers.push_back(PictureLayer::Sprite("sprites/ui_panel_light", {190, 730, 700, 300}));
    d.layers.push_back(PictureLayer::Text(picture.stageText, {210, 750, 660, 80}, 56, kDeepBlue));
    d.layers.push_back(PictureLayer::Text(Format("{0:n0}", picture.score), {210, 840, 660, 150}, 120, kGold));
    return d;
}

// Returns the bare name, which the caller joins to `folder`. If "SkyVolley_20261223_080000.png"
// exists, "_2" is tried next, then "_3"; the bound ends the search at "_999".
std::filesystem::path ShareManager::NewFileName(const std::filesystem::path& folder, int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // Fills our own struct, whereas plain localtime returns a pointer to shared storage.
    localtime_r(&t, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    const std::string base = std::string("SkyVolley_") + stamp;
    std::error_code ec;
    std::filesystem::path name = base + ".png";
    // With the error code, exists does not throw; when the check itself fails it returns false and
    // the current name is used.
    for (int n = 2; std::filesystem::exists(folder / name, ec) && n < 1000; ++n) name = base + "_" + std::to_string(n) + ".png";
    return name;
}

// The clipboard and the picture succeed or fail separately: an early return below still carries
// `copied`. `error` is about the picture alone; a clipboard failure is just logged.
ShareOutcome ShareManager::ShareImageAndText(const SharePicture& picture, std::string_view subject, std::string_view body) {
    (void)subject;
    ShareOutcome outcome;
    // The text first: it is useful even when the picture cannot be written.
    std::string clipboardError;
    outcome.copied = platform::GetClipboard().SetText(body, clipboardError);
    if (!outcome.copied) Log::Warning("[ShareManager] the share text was not copied: {0}", clipboardError);

    const std::filesystem::path pictures = PicturesFolder();
    if (pictures.empty()) {
        outcome.error = "there is no pictures folder (no XDG_PICTURES_DIR and no home folder)";
        Log::Warning("[ShareManager] {0}", outcome.error);
        return outcome;
    }
    // Set before the folder is made, so the caller can name the place even when a later step
    // fails.
    outcome.folder = pictures / kSubfolder;
    std::error_code ec;
    // Missing parent folders are made too, and a folder that already exists is not an error.
    std::filesystem::create_directories(outcome.folder, ec);
    if (ec) {
        outcome.error = "cannot make the folder " + outcome.folder.string() + ": " + ec.message();
        Log::Warning("[ShareManager] {0}", outcome.error);
        return outcome;
    }
    const std::filesystem::path file = outcome.folder / NewFileName(outcome.folder, CalendarClock::UnixSeconds());
    Log::Notice("Texture EncodeTo Png");
    // An empty string from the writer means success.
    const std::string error = platform::GetPictureWriter().WritePng(DescribePicture(picture), file);
    if (!error.empty()) {
        outcome.error = error;
        Log::Warning("[ShareManager] the share picture was not saved: {0}", error);
        return outcome;
    }
    // `file` is filled in only now, so it never names a picture that was not written.
    outcome.saved = true;
    outcome.file = file;
    Log::Notice("[ShareManager] share picture saved to {0}; text copied: {1}", file.string(), outcome.copied);
    return outcome;
}
