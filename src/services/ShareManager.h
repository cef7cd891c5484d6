#pragma once
// Sharing a result: the picture "Share/ShareImage" and a text about the run, handed to another program.
// This machine has no share sheet yet: the call writes one log line and nothing else; the result screen stays
// as it is (a share's outcome is never observed anyway).
#include <string_view>

class ShareManager {
public:
    // `imagePath`: the picture's resource path; `subject` is not used; `body`: the text.
    static void ShareImageAndText(std::string_view imagePath, std::string_view subject, std::string_view body);
};
