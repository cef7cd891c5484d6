#pragma once
// The desktop's pictures folder, where shared pictures go: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line
// of user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config), else ~/Pictures. Read afresh at every call.
#include <filesystem>
#include <optional>
#include <string_view>

// Empty when there is neither the setting nor a home folder.
std::filesystem::path PicturesFolder();

// The XDG_PICTURES_DIR value of a user-dirs.dirs text ("$HOME/..." or an absolute path), with $HOME
// replaced by `home`; nullopt when the text names none.
std::optional<std::filesystem::path> PicturesDirFromUserDirs(std::string_view text, const std::filesystem::path& home);
