/*
 * Checks how times are parsed, how the game clock follows the server and how daily counters reset.
 * The tests fix the time zone and start the calendar at a known moment, then move it by hand, so
 * no result depends on the real date. TimeManager adds the server's difference to that calendar,
 * and the daily counters compare the local day with the stored one whenever they are used.
 */
#include <clocale>
#include <cstdlib>
#include <ctime>

#include "PlayerFixture.h"
#include "base/CalendarClock.h"
#include "platform/KeyValueStore.h"
#include "player/TimeManager.h"

namespace {

// Sets TZ for the test and puts the old value back.
struct TimeZone {
    // The old value is copied into a string because setenv may invalidate the pointer from getenv.
    // The C library picks up the new zone at tzset.
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) saved = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // An empty optional means TZ was not set at all, which differs from an empty value, so it is
    // unset again. The calendar and the server difference are shared by the whole process and must
    // not leak into the next test.
    ~TimeZone() {
        if (saved) setenv("TZ", saved->c_str(), 1);
        else unsetenv("TZ");
        tzset();
        CalendarClock::UseWallClock();
        TimeManager::Reset();
    }
    std::optional<std::string> saved;
};

// Rounds down to whole seconds, so 08:00:00.999 counts as 08:00:00. The optional must hold a
// value; callers check that first.
int64_t Seconds(const std::optional<CalendarTime>& t) {
    return std::chrono::floor<std::chrono::seconds>(*t).time_since_epoch().count();
}

}  // namespace

TEST(Iso8601, ParsesTheFormsAServerWritesWhateverTheLocale) {
    TimeZone tz("KST-9");
    // A locale whose decimal mark is a comma must not change how times are read.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // Offsets are subtracted to reach UTC: 17:00 at +09:00 and 03:30 at -04:30 are both 08:00. The
    // bare date is midnight in UTC+9, or 15:00 UTC the day before, 7 hours (25,200 seconds) after
    // the first row.
    const std::pair<const char*, int64_t> good[] = {
        {"2026-12-23T08:00:00Z", 1798012800},
        {"2026-12-23T08:00:00.999Z", 1798012800},
        {"2026-12-23t08:00:00z", 1798012800},
        {"2026-12-23T17:00:00+09:00", 1798012800},
        {"2026-12-23T03:30:00-0430", 1798012800},
        {"2026-12-23T08:00Z", 1798012800},
        {"2026-12-23 17:00:00", 1798012800},  // no zone: local time (UTC+9 here)
        {"2026-12-24", 1798038000},            // local midnight
        {"2024-02-29T00:00:00Z", 1709164800},
    };
    for (const auto& [text, seconds] : good) {
        const auto parsed = ParseIso8601(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(Seconds(parsed), seconds) << text;
    }
    // Fractions are kept to the nanosecond: a quarter second is 250,000,000.
    EXPECT_EQ((*ParseIso8601("2026-12-23T08:00:00.25Z") - *ParseIso8601("2026-12-23T08:00:00Z")).count(), 250000000);
    // Each text breaks one rule, such as a month 13, a 29 February outside a leap year, an hour
    // 24, trailing text, a one-digit offset or a point with no digits. The whole text must match,
    // not just its beginning.
    for (const char* bad : {"", "yesterday", "2026-13-01T00:00:00Z", "2025-02-29", "2026-12-23T24:00:00Z",
                            "2026-12-23T08:00:00Zjunk", "2026-12-23T08:00:00+9", "2026-12-23T08:00:00.Z",
                            "23/12/2026 08:00:00", "2026-12-23T08:00:00 +09:00"}) {
        EXPECT_FALSE(ParseIso8601(bad)) << bad;
    }
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(FormatIso8601Utc(*ParseIso8601("2026-12-23T08:00:00.5Z")), "2026-12-23T08:00:00.5Z");
}

TEST(TimeManagerClock, FollowsTheServerFromItsLastAnswer) {
    TimeZone tz("UTC");
    CalendarClock::SetStart(*ParseIso8601("2026-12-23T08:00:00Z"));
    TimeManager::Reset();
    EXPECT_EQ(TimeManager::Now(), CalendarClock::UtcNow()) << "the device clock until a server answers";
    // The difference stored is +1 hour, so 30 seconds later the result is 09:00:30: the clock
    // keeps running between answers.
    TimeManager::SetTimeDiff("2026-12-23T09:00:00Z");
    CalendarClock::AdvanceRealSeconds(30);
    EXPECT_EQ(TimeManager::Now(), *ParseIso8601("2026-12-23T09:00:30Z"));
    EXPECT_EQ(TimeManager::UtcNow(), TimeManager::Now());
    TimeManager::SetTimeDiff("");
    TimeManager::SetTimeDiff("not a time");
    EXPECT_EQ(TimeManager::Now(), *ParseIso8601("2026-12-23T09:00:30Z")) << "unreadable answers change nothing";
    // The device clock is now at 08:00:30, so this answer makes the difference -90 seconds. Time
    // may go backwards.
    TimeManager::SetTimeDiff("2026-12-23T07:59:00Z");
    EXPECT_EQ(TimeManager::Now(), *ParseIso8601("2026-12-23T07:59:00Z")) << "each answer replaces the difference";
}

TEST(DailyCounters, ANewLocalDayResetsEveryCounterBeforeItIsRead) {
    TimeZone tz("KST-9");
    TempDir dir;
    OfflineServerSync server;
    CalendarClock::SetStart(*ParseIso8601("2026-12-23T10:00:00+09:00"));
    {
        PlayerData player(dir.path(), server);
        TodayPlayData& today = player.data.GetTodayPlayData();
        today.IncreaseTodayPlayCount();  // a fresh install: the first increase starts the day
        // The day is its number in the year: 334 days up to the end of November plus 23 gives 357.
        EXPECT_EQ(today.nToday(), 357);
        for (int i = 0; i < 10; ++i) today.IncreaseSkinRewardAdsCount();
        today.IncreaseGameOverCount();
        today.IncreaseGameRetryCount();
    }
    {
        // A restart the same day keeps every count, so the ad limit holds.
        PlayerData player(dir.path(), server);
        TodayPlayData& today = player.data.GetTodayPlayData();
        EXPECT_EQ(today.nSkinRewardAdsCount(), 10);
        EXPECT_EQ(today.nTodayPlayCount(), 1);
        EXPECT_EQ(today.nAdvGameOverCount(), 1);
        EXPECT_EQ(today.nAdvGameRetryCount(), 1);
        // 14 hours later it is past local midnight (00:00 on the 24th in UTC+9).
        CalendarClock::AdvanceRealSeconds(14 * 3600);
        // Nothing is increased after midnight; reading a counter is enough to notice the new day.
        EXPECT_EQ(today.nSkinRewardAdsCount(), 0) << "yesterday's ad count must not limit today";
        EXPECT_EQ(today.nTodayPlayCount(), 0);
        EXPECT_EQ(today.nToday(), 358);
        EXPECT_EQ(player.data.SettingsStore().GetInt("Today"), 358);
        // The fallback of -1 tells a stored 0 from a missing key, so the reset must have been
        // written.
        EXPECT_EQ(player.data.SettingsStore().GetInt("SkinRewardAdsCount", -1), 0);
        // Leaves a count of 1 for day 358, so the 0 read after the clock goes back can only come
        // from a reset.
        today.IncreaseSkinRewardAdsCount();
    }
    // A clock set back across midnight is a new day too.
    CalendarClock::SetStart(*ParseIso8601("2026-12-23T23:00:00+09:00"));
    PlayerData player(dir.path(), server);
    EXPECT_EQ(player.data.GetTodayPlayData().nSkinRewardAdsCount(), 0);
    EXPECT_EQ(player.data.GetTodayPlayData().nToday(), 357);
}
