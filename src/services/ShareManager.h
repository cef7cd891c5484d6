#pragma once
// Sharing a result on a desktop: the share picture is drawn from the run (the game's name, the stage,
// the score and the run's plane) and written as a new PNG into the pictures folder's "Sky Volley"
// subfolder, named by the local date and time; the share text goes to the clipboard. The caller tells
// the player where the picture is, or that it could not be written; a failure never ends the game.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Picture.h"

// What the picture shows.
struct SharePicture {
    std::string gameName = "Sky Volley";
    std::string stageText;    // the localized stage line ("Stage 12")
    int64_t score = 0;
    std::string planeSprite;  // resource path of the run's plane ("sprites/plane_1001"); empty: none
};

// How one share went.
struct ShareOutcome {
    bool saved = false;            // the picture was written
    std::filesystem::path folder;  // where it goes (the pictures folder's "Sky Volley")
    std::filesystem::path file;    // the picture written (empty when not saved)
    std::string error;             // why it was not saved
    bool copied = false;           // the text is on the clipboard
};

class ShareManager {
public:
    static constexpr int kPictureWidth = 1080;   // pixels
    static constexpr int kPictureHeight = 1080;  // pixels
    static constexpr const char* kSubfolder = "Sky Volley";

    // Writes the picture and copies `body`; `subject` is not used.
    static ShareOutcome ShareImageAndText(const SharePicture& picture, std::string_view subject, std::string_view body);
    // The picture's layers.
    static platform::PictureDescription DescribePicture(const SharePicture& picture);
    // A file name for a share made at `unixSeconds` (local time): "SkyVolley_20261223_080000.png", with
    // "_2", "_3", ... before the extension when `folder` holds that name already.
    static std::filesystem::path NewFileName(const std::filesystem::path& folder, int64_t unixSeconds);
};
