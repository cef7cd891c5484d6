// The URL service opens web addresses only; every other address is refused and logged, and never
// reaches the system's opener.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/UrlOpener.h"

namespace {
// An opener that stands for the system: it takes what it is given.
class TakingOpener final : public platform::UrlOpener {
public:
    // Keeps a reference to the caller's list, so the list must outlive the opener. In return the
    // test can still read it after the opener has been replaced.
    explicit TakingOpener(std::vector<std::string>& taken, bool works) : taken_(taken), works_(works) {}
    // Records the address before reporting the result, so a launch that fails still shows up in
    // the list.
    bool Launch(const std::string& url) override {
        taken_.push_back(url);
        return works_;
    }

private:
    std::vector<std::string>& taken_;
    bool works_;
};
}  // namespace

TEST(UrlOpener, OnlyHttpAndHttpsAddressesAreOpened) {
    std::vector<std::string> warnings;
    // The hook writes into a local vector, so it has to be removed before the test returns. Only
    // warnings are kept; other messages would upset the count below.
    platform::SetLogHook([&](std::string_view text, std::string_view, platform::LogType type) {
        if (type == platform::LogType::Warning) warnings.emplace_back(text);
    });
    platform::ClearRecordedUrls();
    const struct {
        const char* url;
        platform::UrlOpenResult result;
    } cases[] = {
        {"https://skyvolley.example/store", platform::UrlOpenResult::Opened},
        {"http://skyvolley.example/terms?lang=ko#top", platform::UrlOpenResult::Opened},
        {"HTTPS://SKYVOLLEY.EXAMPLE/", platform::UrlOpenResult::Opened},
        {"file:///etc/passwd", platform::UrlOpenResult::Refused},
        {"javascript:alert(1)", platform::UrlOpenResult::Refused},
        {"mailto:someone@example.com", platform::UrlOpenResult::Refused},
        {"ftp://example.com/", platform::UrlOpenResult::Refused},
        {"https://", platform::UrlOpenResult::Refused},
        {"https:///etc/passwd", platform::UrlOpenResult::Refused},
        {"https://example.com/a b", platform::UrlOpenResult::Refused},
        {"https://example.com/\n--x", platform::UrlOpenResult::Refused},
        {" https://example.com/", platform::UrlOpenResult::Refused},
        {"", platform::UrlOpenResult::Refused},
    };
    std::vector<std::string> opened;
    for (const auto& c : cases) {
        // Addresses expected to open are gathered as they were written. Comparing them with the
        // recorded list afterwards checks their order too, and that the upper-case one is passed
        // on unchanged.
        EXPECT_EQ(c.result, platform::OpenUrl(c.url)) << c.url;
        if (c.result == platform::UrlOpenResult::Opened) opened.push_back(c.url);
    }
    EXPECT_EQ(opened, platform::RecordedUrls()) << "the headless opener records what was opened, and only that";
    // Ten of the thirteen cases are refused, with one warning each. The count is asserted because
    // the next line reads the first entry, which belongs to the file address.
    ASSERT_EQ(warnings.size(), 10u);
    EXPECT_NE(warnings[0].find("refused to open 'file:///etc/passwd'"), std::string::npos) << warnings[0];
    platform::ClearRecordedUrls();
    platform::SetLogHook({});
}

TEST(UrlOpener, AnInstalledOpenerGetsTheAddressAndItsFailureIsReported) {
    std::vector<std::string> taken;
    std::vector<std::string> warnings;
    platform::SetLogHook([&](std::string_view text, std::string_view, platform::LogType type) {
        if (type == platform::LogType::Warning) warnings.emplace_back(text);
    });
    platform::SetUrlOpener(std::make_unique<TakingOpener>(taken, true));
    EXPECT_EQ(platform::UrlOpenResult::Opened, platform::OpenUrl("https://skyvolley.example/privacy"));
    EXPECT_EQ(platform::UrlOpenResult::Refused, platform::OpenUrl("javascript:void(0)"));
    // Installing a second opener replaces the first. Both write to the same list, so it ends up
    // with the opened address and the failed one, but not the refused one, which reached neither.
    platform::SetUrlOpener(std::make_unique<TakingOpener>(taken, false));
    EXPECT_EQ(platform::UrlOpenResult::Failed, platform::OpenUrl("https://skyvolley.example/store"));
    EXPECT_EQ(taken, (std::vector<std::string>{"https://skyvolley.example/privacy", "https://skyvolley.example/store"}));
    // One warning is for the refusal and one for the failed launch; the successful launch logs
    // none.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[1].find("could not open https://skyvolley.example/store"), std::string::npos);
    platform::SetUrlOpener(nullptr);
    // Addresses handed to an installed opener do not enter the headless record.
    EXPECT_TRUE(platform::RecordedUrls().empty());
    platform::SetLogHook({});
}
