#pragma once
// The cross-promotions volley-server offers, read from a JSON file of its config:
//   {"promotions": [{"Title": "...", "Image": "https://... or a file name", "Link": "https://...",
//                    "TargetPID": "K816", "Markets": ["google"]}]}
// "Markets" is optional (every market). An image that is a file name is served by the server itself from
// the "images" folder beside the promotions file. Links and image addresses must be https.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace volleyserver {

struct Promotion {
    std::string Title;
    std::string Image;  // https address, or a file name under images/
    std::string Link;   // https address
    std::string TargetPID;
    std::vector<std::string> Markets;  // empty: all
};

class Promotions {
public:
    // A missing file promotes nothing; a broken one too, with its fault in `problem`.
    static Promotions Load(const std::filesystem::path& file, std::string& problem);
    // The promotion for a game (never itself) in a market, or none.
    std::optional<Promotion> For(const std::string& pid, const std::string& market) const;
    // The answer's "ReturnValue": empty, or the promotion as JSON text with a served image's path
    // ("/crosspromotion/image/<name>").
    std::string AnswerFor(const std::string& pid, const std::string& market) const;
    // A served image's file, when `name` is one of ours (letters, digits, '-', '_', one '.', png/jpg/svg).
    std::optional<std::filesystem::path> ImageFile(const std::string& name) const;

    size_t size() const { return list_.size(); }

private:
    std::vector<Promotion> list_;
    std::filesystem::path imagesDir_;
};

bool IsHttpsAddress(const std::string& address);

}  // namespace volleyserver
