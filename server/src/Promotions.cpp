/*
 * Loads cross-promotions from a JSON file, picks one for a given game and market, and finds the
 * image files the server hands out. Load builds the list once and drops bad entries one by one, so
 * For, AnswerFor and ImageFile rely on its checks and change nothing. Order in the file matters,
 * since the first match wins.
 */
#include "Promotions.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace volleyserver {

// The scheme is compared without regard to case, and at least one character must follow it, so
// accepted lengths run from 9 to 2048. Spaces, control characters, quotes, angle brackets and
// backslashes are refused anywhere in the address.
bool IsHttpsAddress(const std::string& address) {
    constexpr std::string_view kScheme = "https://";
    if (address.size() <= kScheme.size() || address.size() > 2048) return false;
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(address[i])) != kScheme[i]) return false;
    for (char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\') return false;
    return address[kScheme.size()] != '/';
}

namespace {
bool ServedImageName(const std::string& name) {
    // With exactly one dot and no slash allowed, a name can neither climb to a parent folder nor
    // enter a subfolder.
    if (name.empty() || name.size() > 100 || std::count(name.begin(), name.end(), '.') != 1) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    // The extension is compared case-sensitively: "ball.png" passes, "ball.PNG" does not.
    const std::string ext = name.substr(name.find('.'));
    return ext == ".png" || ext == ".jpg" || ext == ".svg";
}
}  // namespace

Promotions Promotions::Load(const std::filesystem::path& file, std::string& problem) {
    Promotions promotions;
    promotions.imagesDir_ = file.parent_path() / "images";
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) return promotions;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    // A text that fails to parse comes back as a discarded value, which is not an object, so
    // syntax errors end here too.
    if (!doc.is_object() || !doc.contains("promotions") || !doc["promotions"].is_array()) {
        problem = file.string() + ": not a JSON object with a \"promotions\" list; nothing is promoted";
        return promotions;
    }
    size_t index = 0;
    for (const nlohmann::json& item : doc["promotions"]) {
        // The index advances for skipped entries as well, so messages give the zero-based position
        // in the file.
        const std::string where = file.string() + ": promotion " + std::to_string(index++);
        const auto text = [&](const char* key) -> std::optional<std::string> {
            // The object and key checks must come first: indexing a const JSON value needs an
            // existing key.
            if (!item.is_object() || !item.contains(key) || !item[key].is_string()) return std::nullopt;
            return item[key].get<std::string>();
        };
        Promotion p;
        const auto title = text("Title"), image = text("Image"), link = text("Link"), target = text("TargetPID");
        if (!title || !image || !link || !target) {
            problem += where + " lacks Title, Image, Link or TargetPID; ";
            continue;
        }
        p.Title = *title;
        p.Image = *image;
        p.Link = *link;
        p.TargetPID = *target;
        if (!IsHttpsAddress(p.Link)) {
            problem += where + " has a link that is not https; ";
            continue;
        }
        if (!IsHttpsAddress(p.Image) && !ServedImageName(p.Image)) {
            problem += where + " has an image that is neither https nor a file name under images/; ";
            continue;
        }
        if (item.contains("Markets") && item["Markets"].is_array())
            for (const auto& m : item["Markets"])
                if (m.is_string()) p.Markets.push_back(m.get<std::string>());
        promotions.list_.push_back(std::move(p));
    }
    return promotions;
}

std::optional<Promotion> Promotions::For(const std::string& pid, const std::string& market) const {
    for (const Promotion& p : list_) {
        if (p.TargetPID == pid) continue;
        if (!p.Markets.empty() && std::find(p.Markets.begin(), p.Markets.end(), market) == p.Markets.end()) continue;
        return p;
    }
    return std::nullopt;
}

std::string Promotions::AnswerFor(const std::string& pid, const std::string& market) const {
    const std::optional<Promotion> p = For(pid, market);
    if (!p) return {};
    nlohmann::ordered_json answer;
    answer["Title"] = p->Title;
    // A file name such as "ball.png" becomes "/crosspromotion/image/ball.png"; an https address
    // goes out unchanged.
    answer["Image"] = IsHttpsAddress(p->Image) ? p->Image : "/crosspromotion/image/" + p->Image;
    answer["Link"] = p->Link;
    answer["TargetPID"] = p->TargetPID;
    return answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::filesystem::path> Promotions::ImageFile(const std::string& name) const {
    if (!ServedImageName(name)) return std::nullopt;
    // A file lying in the images folder is not enough: its exact name must be the Image of a
    // loaded promotion.
    const bool listed = std::any_of(list_.begin(), list_.end(), [&](const Promotion& p) { return p.Image == name; });
    if (!listed) return std::nullopt;
    std::error_code ec;
    const std::filesystem::path file = imagesDir_ / name;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

}  // namespace volleyserver
