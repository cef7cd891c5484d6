/*
 * Asks a server at start-up for a promotion, checks what comes back and keeps the result in one
 * process-wide State that the static methods read and change. InitializeOnAwake sends the request;
 * Update polls the transport, whose answer goes through OnCheckAnswer to ReadPromotion and, if the
 * promotion holds, on to FetchPicture and OnPictureAnswer, which saves the picture and registers
 * it as a sprite. OnClicked reuses the check address and the transport, so it can report only once
 * an https origin has been accepted. WebViewController keeps its two flags in the same State, and
 * Shutdown puts everything back to defaults.
 */
#include "services/CrossPromotionManager.h"

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/CalendarClock.h"
#include "base/DataPaths.h"
#include "base/Format.h"
#include "base/Log.h"
#include "data/ClientConstants.h"
#include "net/DeploymentSettings.h"
#include "net/WebClient.h"
#include "platform/Resources.h"
#include "player/DataManager.h"

namespace {

// Lives outside the class, so the answer callbacks capture nothing and look the state up again
// through S() when they run.
struct State {
    bool checking = false;
    std::optional<CrossPromotion> promotion;
    // Kept after the check because the view report is the same address with more parameters; the
    // report therefore carries the time of the check, not of the click.
    std::string checkAddress;
    std::string origin;
    std::function<void(const std::string&)> openLink;
    std::unique_ptr<platform::HttpClient> http;
    // Grows by one for each click whose link passes the https test, repeated links included.
    std::vector<std::string> opened;
    std::string picture;        // the banner's sprite once its picture has arrived
    int pictureDownloads = 0;   // each download gets a sprite path of its own
    bool bannerShown = false;
    bool bannerHidden = false;  // hidden under a popup
};

// Built on first use, so it does not depend on the order in which statics of other source files
// are initialised.
State& S() {
    static State state;
    return state;
}

const char* ErrorTypeName(CrossPromotionManager::ErrorType type) {
    return type == CrossPromotionManager::ErrorType::Error_Http ? "Error_Http" : "Error";
}

// Year, month, day, hour, minute and second in the device's time zone, run together without
// separators.
std::string LocalTimeStamp() {
    const std::time_t t = static_cast<std::time_t>(CalendarClock::UnixSeconds());
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    return stamp;
}

// The file extension of a picture the game can show, from its first bytes (a server's content type is
// not trusted); nullptr for anything else.
const char* PictureExtension(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return ".png";
    if (bytes.starts_with("\xFF\xD8\xFF")) return ".jpg";
    // SVG is text and may have white space before its first tag. An empty body, or one of white
    // space alone, gives npos and ends as nullptr.
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && (bytes.substr(first).starts_with("<svg") || bytes.substr(first).starts_with("<?xml")))
        return ".svg";
    return nullptr;
}

// Each early return leaves s.picture as it was, so a failed download does not take away a sprite
// already in use.
void OnPictureAnswer(platform::HttpResponse response) {
    State& s = S();
    if (response.state != platform::HttpState::Finished || response.status != 200) {
        Log::Notice("[CrossPromotionManager] no picture ({0} {1}): the banner keeps its own",
                    platform::HttpStateName(response.state), static_cast<int64_t>(response.status));
        return;
    }
    if (response.body.size() > CrossPromotionManager::kMaxPictureBytes) {
        Log::Warning("[CrossPromotionManager] a picture of {0} bytes is ignored", static_cast<int64_t>(response.body.size()));
        return;
    }
    const char* extension = PictureExtension(response.body);
    if (!extension) {
        Log::Warning("[CrossPromotionManager] the picture is neither PNG, JPEG nor SVG; ignored");
        return;
    }
    // Written whole under a temporary name and then renamed, so the renderer never reads half a picture.
    const std::filesystem::path file = DataPaths::File(std::string("promotion") + extension);
    // Becomes for example promotion.png.part, in the same folder as the final file, so the rename
    // does not have to cross file systems.
    std::filesystem::path partial = file;
    partial += ".part";
    {
        // The enclosing block closes the stream before the rename below, since some platforms
        // refuse to rename an open file.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(response.body.data(), static_cast<std::streamsize>(response.body.size()));
        // Flushing brings out a write error such as a full disk; a failed open or write has
        // already set the stream's error state and is caught by the same test.
        if (!out.flush()) {
            Log::Warning("[CrossPromotionManager] cannot write the picture to {0}", partial.string());
            return;
        }
    }
    std::error_code error;
    // An existing file of that name is replaced, so a picture left by an earlier run is no
    // obstacle. The error_code form reports a failure instead of throwing.
    std::filesystem::rename(partial, file, error);
    if (error) {
        Log::Warning("[CrossPromotionManager] cannot keep the picture as {0}: {1}", file.string(), error.message());
        std::filesystem::remove(partial, error);
        return;
    }
    // Counted only once the file is in place, so a refused picture uses up no number: the first
    // accepted one is promotion/picture_1, the next promotion/picture_2.
    s.picture = "promotion/picture_" + std::to_string(++s.pictureDownloads);
    platform::Resources::Place("sprites/" + s.picture, file);
    Log::Notice("[CrossPromotionManager] picture of {0} bytes for the banner", static_cast<int64_t>(response.body.size()));
}

// Called from OnCheckAnswer, so the transport has to accept a new Send while it is still
// delivering the check's answer.
void FetchPicture() {
    State& s = S();
    if (!s.http || !s.promotion || !CrossPromotionManager::IsHttpsLink(s.promotion->Image)) return;
    platform::HttpRequest request;
    request.url = s.promotion->Image;
    request.timeoutMilliseconds = CrossPromotionManager::kTimeoutMilliseconds;
    s.http->Send(std::move(request), [](platform::HttpResponse response) { OnPictureAnswer(std::move(response)); });
}

// The checking flag is cleared before anything else, so whatever the outcome, nobody goes on
// waiting on IsChecking.
void OnCheckAnswer(platform::HttpResponse response) {
    State& s = S();
    s.checking = false;
    if (response.state != platform::HttpState::Finished || response.status != 200) {
        Log::Notice("[CrossPromotionManager] NO ADS");
        // Only a transport failure goes to OnError; an answer that arrived with a status other
        // than 200 just gets the line above.
        if (response.state != platform::HttpState::Finished)
            CrossPromotionManager::OnError(CrossPromotionManager::ErrorType::Error_Http,
                                           std::string(platform::HttpStateName(response.state)) + " " + response.transportError);
        return;
    }
    if (response.body.size() > CrossPromotionManager::kMaxAnswerBytes) {
        Log::Warning("[CrossPromotionManager] an answer of {0} bytes is ignored: NO ADS", static_cast<int64_t>(response.body.size()));
        return;
    }
    const std::optional<ResponsePacket> packet = ResponsePacket::Read(response.body);
    if (!packet) {
        Log::Warning("[CrossPromotionManager] the answer is not an envelope; ignored: NO ADS");
        return;
    }
    // An empty value is the ordinary way to say that there is no promotion, hence a notice where
    // unusable answers get a warning.
    if (packet->ReturnValue.empty()) {
        Log::Notice("[CrossPromotionManager] NO ADS");
        return;
    }
    std::string why;
    s.promotion = CrossPromotionManager::ReadPromotion(packet->ReturnValue, s.origin, why);
    if (!s.promotion) {
        Log::Warning("[CrossPromotionManager] the promotion is ignored: {0}", why);
        return;
    }
    Log::Notice("[CrossPromotionManager] promotion of {0}: {1}", s.promotion->TargetPID, s.promotion->Title);
    FetchPicture();
}

}  // namespace

// Works byte by byte, so a UTF-8 character gets one escape for each of its bytes: the bytes C3 A9
// become %C3%A9, and a space becomes %20. The percent sign is escaped too, so a value must be
// encoded once only.
std::string CrossPromotionManager::PercentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        // Where char is signed, a byte such as 0xE9 would be negative and the shift below would
        // index outside kHex; unsigned, it gives E and 9.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The origin goes in as it stands, so it should not end in a slash, or the path would begin with
// two.
std::string CrossPromotionManager::CheckAddress(std::string_view origin, std::string_view uuid, std::string_view pid,
                                                std::string_view market, std::string_view localTime) {
    return std::string(origin) + Format("/crosspromotion?uuid={0}&pid={1}&market={2}&t={3}", PercentEncode(uuid),
                                        PercentEncode(pid), PercentEncode(market), PercentEncode(localTime));
}

// Joining with & relies on the check address already having a query, which CheckAddress gives it.
std::string CrossPromotionManager::ViewReportAddress(std::string_view checkAddress, std::string_view targetPid) {
    return Format("{0}&view=view&vpid={1}", checkAddress, PercentEncode(targetPid));
}

bool CrossPromotionManager::IsHttpsLink(std::string_view address) {
    constexpr std::string_view kScheme = "https://";
    // The scheme has 8 characters, so an address needs at least 9, which also makes the look at
    // the first host character below valid. Exactly 2048 is still accepted.
    if (address.size() <= kScheme.size() || address.size() > 2048) return false;
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(address[i])) != kScheme[i]) return false;
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f || ch == '"' || ch == '<' || ch == '>' || ch == '\\' || ch == '`') return false;
    }
    // A slash, question mark or hash here would mean an empty host.
    const char first = address[kScheme.size()];
    return first != '/' && first != '?' && first != '#' && first != '@';
}

std::optional<CrossPromotion> CrossPromotionManager::ReadPromotion(std::string_view returnValue, std::string_view origin,
                                                                  std::string& why) {
    // The last argument turns exceptions off: malformed or empty text gives a discarded value,
    // which is_object() refuses just as it does an array or a number.
    const nlohmann::json doc = nlohmann::json::parse(returnValue, nullptr, false);
    if (!doc.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    CrossPromotion p;
    for (const auto& [key, out] : {std::pair<const char*, std::string*>{"Title", &p.Title}, {"Image", &p.Image},
                                   {"Link", &p.Link}, {"TargetPID", &p.TargetPID}}) {
        const auto found = doc.find(key);
        if (found == doc.end() || !found->is_string()) {
            // Only a missing TargetPID is forgiven; one that is present but not text, such as a
            // number, fails like the other fields.
            if (std::string_view(key) == "TargetPID" && found == doc.end()) continue;  // the report then names none
            why = Format("no text field \"{0}\"", key);
            return std::nullopt;
        }
        *out = found->get<std::string>();
    }
    // The size counts bytes: a title of three-byte characters may have 66 of them (198 bytes) but
    // not 67 (201).
    if (p.Title.empty() || p.Title.size() > 200) {
        why = "the title is empty or too long";
        return std::nullopt;
    }
    if (!IsHttpsLink(p.Link)) {
        why = "the link is not an https address: " + p.Link.substr(0, 80);
        return std::nullopt;
    }
    // A single leading slash marks a path on the server. Two slashes name another host, so they
    // are not joined and the test below refuses them for lack of a scheme. Testing after the join
    // covers the origin as well.
    if (!p.Image.empty() && p.Image.front() == '/' && (p.Image.size() < 2 || p.Image[1] != '/')) p.Image = std::string(origin) + p.Image;
    if (!IsHttpsLink(p.Image)) {
        why = "the image is not an https address: " + p.Image.substr(0, 80);
        return std::nullopt;
    }
    return p;
}

void CrossPromotionManager::InitializeOnAwake(Hooks hooks) {
    State& s = S();
    s.promotion.reset();
    s.checking = false;
    s.openLink = std::move(hooks.openLink);
    const DeploymentSettings& settings = DeploymentSettings::Current();
    s.origin = hooks.origin.empty() ? settings.crossPromotionAddress : hooks.origin;
    std::string uuid = hooks.deviceId;
    // Without a DataManager the uuid stays empty and the check still goes out.
    if (uuid.empty())
        if (const DataManager* data = DataManager::Instance()) uuid = data->DeviceIdentifier();
    s.checkAddress = CheckAddress(s.origin, uuid, DeploymentSettings::ProductCode, "google", LocalTimeStamp());
    Log::Notice("[CrossPromotionManager] URL : {0}", s.checkAddress);
    if (!IsHttpsLink(s.origin)) {
        Log::Warning("[CrossPromotionManager] the promotion server {0} is not an https address: NO ADS", s.origin);
        return;
    }
    if (hooks.http) {
        s.http = std::move(hooks.http);
    } else {
        platform::HttpClientOptions options;
        options.caFile = settings.ServerCaPath().string();
        s.http = platform::CreateHttpClient(options);
    }
    // Set before Send: if a transport answered from inside Send, setting it afterwards would leave
    // IsChecking true for good. The refused-origin path above never sets it, so nobody waits
    // there.
    s.checking = true;
    platform::HttpRequest request;
    request.url = s.checkAddress;
    request.timeoutMilliseconds = kTimeoutMilliseconds;
    s.http->Send(std::move(request), [](platform::HttpResponse response) { OnCheckAnswer(std::move(response)); });
}

void CrossPromotionManager::Update() {
    if (S().http) S().http->Poll();
}

// The transport goes first, while the rest of the state is intact, and the sprite name has to be
// used before the reset wipes it.
void CrossPromotionManager::Shutdown() {
    State& s = S();
    s.http.reset();
    if (!s.picture.empty()) platform::Resources::Place("sprites/" + s.picture, {});
    s = State{};
}

bool CrossPromotionManager::IsChecking() { return S().checking; }
bool CrossPromotionManager::IsAdsExist() { return S().promotion.has_value(); }
// This and the next two return references into the State, so their contents change with later
// answers, clicks or Shutdown; copy what must last longer.
const std::optional<CrossPromotion>& CrossPromotionManager::Current() { return S().promotion; }
const std::vector<std::string>& CrossPromotionManager::OpenedLinks() { return S().opened; }
const std::string& CrossPromotionManager::PictureSprite() { return S().picture; }

// The report's answer is not waited for, so a failed report does not keep the link from opening.
// The report is sent even when the link is then refused.
void CrossPromotionManager::OnClicked(const CrossPromotionInfo& info) {
    State& s = S();
    Log::Notice("[CrossPromotionManager] OnClicked {0} {1}", info.TargetPID, info.Link);
    if (s.http) {
        platform::HttpRequest report;
        report.url = ViewReportAddress(s.checkAddress, info.TargetPID);
        report.timeoutMilliseconds = kTimeoutMilliseconds;
        s.http->Send(std::move(report), [](platform::HttpResponse response) {
            const bool ok = response.state == platform::HttpState::Finished && response.status == 200;
            Log::Notice("[CrossPromotionManager] view report: {0}", ok ? "Success" : "Error");
        });
    }
    // Tested here again because the link comes from the caller, not directly from the promotion
    // ReadPromotion checked.
    if (!IsHttpsLink(info.Link)) {
        Log::Warning("[CrossPromotionManager] only https links open; not opening {0}", info.Link.substr(0, 80));
        return;
    }
    s.opened.push_back(info.Link);
    if (s.openLink) s.openLink(info.Link);
    else Log::Notice("[CrossPromotionManager] no browser on this device; the link {0} is not opened", info.Link);
}

void CrossPromotionManager::OnError(ErrorType type, std::string_view message) {
    Log::Notice("[CrossPromotionManager] {0} : {1}", ErrorTypeName(type), message);
}

// The promotion is looked for at the moment of the call: Show(true) while the check is still
// running leaves the banner off until Show is called again.
void WebViewController::Show(bool show) {
    S().bannerShown = show && CrossPromotionManager::IsAdsExist();
}

// Kept apart from bannerShown, so closing a popup brings the banner back only if it was shown
// before.
void WebViewController::ShowOnlyWebview(bool show) {
    S().bannerHidden = !show;
}

void WebViewController::Remove() {
    S().bannerShown = false;
}

bool WebViewController::Visible() { return S().bannerShown && !S().bannerHidden; }
