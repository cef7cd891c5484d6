/*
 * Checks what the player's data manager keeps on disk and what it decides from it. Settings and
 * progress live in two key-value stores, and the player record is one JSON text inside the
 * progress store. A restart is played by destroying one PlayerData and building another on the
 * same directory, so values must pass through the stores to survive. Other tests cover the default
 * language, the guest id, damaged records, and which skins are owned or on offer. Tests that
 * depend on time fix the calendar first.
 */
#include "PlayerFixture.h"
#include "base/CalendarClock.h"
#include "customization/CustomizeSpecBGMManager.h"
#include "customization/CustomizeSpecBulletManager.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "platform/KeyValueStore.h"
#include "player/TimeManager.h"

namespace {

// Restores the wall clock and the time difference when a test ends.
struct CalendarAt {
    // The start text must parse, or the test is marked as failed. Resetting the difference makes
    // TimeManager follow the calendar set here rather than an earlier server answer.
    explicit CalendarAt(const char* iso) {
        EXPECT_TRUE(CalendarClock::SetStart(iso));
        TimeManager::Reset();
    }
    ~CalendarAt() {
        CalendarClock::UseWallClock();
        TimeManager::Reset();
    }
};

}  // namespace

TEST(DataManagerStores, FreshDeviceStartsOnTheDefaults) {
    TempDir dir;
    OfflineServerSync server;
    PlayerData player(dir.path(), server);
    const DataManager& data = player.data;
    EXPECT_TRUE(data.GetSound());
    EXPECT_FALSE(data.GetVibration());
    EXPECT_EQ(data.GetLanguage(), 0);
    EXPECT_EQ(data.isPermissionChecked, 0);
    EXPECT_FALSE(data.GetGuestLogin());
    // The default plane 1001 and bullet 10001 are both selected and in the record's owned list, so
    // a new player can start without buying anything.
    EXPECT_EQ(data.nSelectPlaneId, 1001);
    EXPECT_EQ(data.nSelectBulletId, 10001);
    EXPECT_EQ(data.nAdventureHighScore, 0);
    EXPECT_EQ(data.nGetItemCount, 0);
    EXPECT_EQ(data.nAdvPlayCount, 0);
    EXPECT_EQ(data.SelectBGMList, std::vector<int32_t>{101});
    EXPECT_EQ(player.userData.GetUserData().CoinAmount, 0);
    EXPECT_EQ(player.userData.GetUserData().SkinList, (std::vector<int32_t>{1001, 10001}));
    EXPECT_TRUE(data.IsPlaneAvailable(1001));
    EXPECT_TRUE(data.IsBulletAvailable(10001));
    // No guest id until a guest login asks for one.
    EXPECT_FALSE(player.data.ProgressStore().HasKey("GUEST_ID"));
}

// Every key with its store, kind and encoding after a save, and the values read back by a new start.
TEST(DataManagerStores, EveryKeyIsWrittenWithItsKindAndReadBack) {
    TempDir dir;
    OfflineServerSync server;
    {
        PlayerData player(dir.path(), server);
        DataManager& data = player.data;
        // The two flags are stored inverted: sound set to 1 reads back as off after the restart,
        // and vibration set to 0 reads back as on.
        data.nSound = 1;
        data.nVibration = 0;
        data.nSelectLanguage = 6;
        data.isPermissionChecked = 1;
        data.nSelectPlaneId = 1003;
        data.nSelectBulletId = 10004;
        // This is above 2,147,483,647, the largest 32-bit value, so it survives only if the score
        // is stored and read as a long.
        data.nAdventureHighScore = 9'000'000'000LL;
        data.nGetItemCount = 44;
        data.nAdvPlayCount = 12;
        // The list is set without 102, so the stored [101,102,103] shows that the call below
        // inserts the new track in order. The same call also saves the fields assigned directly
        // above, which nothing has written yet.
        data.SelectBGMList = {101, 103};
        data.AddSelectBGM(102);  // sorts and saves everything
        data.AddCoin(250, false);
        EXPECT_TRUE(data.ProgressStore().SyncsEveryCommit()) << "a pick-up's save leaves later saves synced";
        // These calls come after the last full save, yet their keys are checked in the stores
        // right away, so each has to write its own value.
        data.SetGuestLogin();
        data.IncreaseFeverCount();
        data.IncreaseFeverCount();
        data.IncreaseBoosterUpgradeCount();

        KeyValueStore& settings = data.SettingsStore();
        KeyValueStore& progress = data.ProgressStore();
        struct Key {
            KeyValueStore* store;
            const char* key;
            std::string kind;
            std::string value;
        };
        const Key keys[] = {
            {&settings, "Sound", "int", "1"},
            {&settings, "Vibration", "int", "0"},
            {&settings, "Language", "int", "6"},
            {&settings, "PermissionCheck", "int", "1"},
            {&settings, "GuestLogin", "int", "1"},
            {&progress, "SelectPlane", "int", "1003"},
            {&progress, "SelectBullet", "int", "10004"},
            {&progress, "AdventureHighScore", "long", "9000000000"},
            {&progress, "GetItemCount", "int", "44"},
            {&progress, "AdvPlayCount", "int", "12"},
            {&progress, "SelectBGMList", "string", "[101,102,103]"},
            {&progress, "FeverCount", "int", "2"},
            {&progress, "BoosterUpgrade", "int", "1"},
        };
        for (const Key& k : keys) {
            SCOPED_TRACE(k.key);
            std::string stored;
            // A missing key gives -99 or the absent marker, which no row expects, so it cannot
            // pass by accident. The kind selects the getter, and all results are compared as text.
            if (k.kind == "int") stored = std::to_string(k.store->GetInt(k.key, -99));
            if (k.kind == "long") stored = std::to_string(k.store->GetLong(k.key, -99));
            if (k.kind == "string") stored = k.store->GetString(k.key, "<absent>");
            EXPECT_EQ(stored, k.value);
        }
        const auto record = UserData::FromJson(progress.GetString("UserData"));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->CoinAmount, 250);
        EXPECT_TRUE(record->LastPacketTime) << "every save stamps the record";
    }
    // The first player has been destroyed at the end of the block, so everything below comes from
    // the files.
    PlayerData again(dir.path(), server);
    const DataManager& data = again.data;
    EXPECT_FALSE(data.GetSound());
    EXPECT_TRUE(data.GetVibration());
    EXPECT_EQ(data.GetLanguage(), 6);
    EXPECT_EQ(data.isPermissionChecked, 1);
    EXPECT_TRUE(data.GetGuestLogin());
    EXPECT_EQ(data.nSelectPlaneId, 1003);
    EXPECT_EQ(data.nSelectBulletId, 10004);
    EXPECT_EQ(data.nAdventureHighScore, 9'000'000'000LL);
    EXPECT_EQ(data.nGetItemCount, 44);
    EXPECT_EQ(data.nAdvPlayCount, 12);
    EXPECT_EQ(data.SelectBGMList, (std::vector<int32_t>{101, 102, 103}));
    EXPECT_EQ(again.userData.GetUserData().CoinAmount, 250);
}

TEST(DataManagerStores, MusicListRulesAndRepair) {
    TempDir dir;
    OfflineServerSync server;
    {
        PlayerData player(dir.path(), server);
        DataManager& data = player.data;
        data.DelSelectBGM(101);
        EXPECT_TRUE(data.SelectBGMList.empty()) << "no minimum in memory";
    }
    {
        PlayerData player(dir.path(), server);
        EXPECT_EQ(player.data.SelectBGMList, std::vector<int32_t>{101}) << "an empty list is repaired at start";
        // The text is not a valid list of numbers. The whole list is dropped for the default
        // [101]; the readable 103 is not rescued.
        player.data.ProgressStore().SetString("SelectBGMList", "[103,oops]");
    }
    PlayerData player(dir.path(), server);
    EXPECT_EQ(player.data.SelectBGMList, std::vector<int32_t>{101});
}

TEST(DataManagerStores, DefaultLanguageFromTheSystemLanguage) {
    // The language part decides, in either letter case, and the encoding is ignored. Chinese needs
    // a region or script to choose between 4 and 5, so a bare zh gives 0, as do unknown languages
    // and empty names.
    const std::pair<const char*, int32_t> cases[] = {
        {"en_US.UTF-8", 0}, {"ko_KR.UTF-8", 1}, {"pt_BR.UTF-8", 2}, {"es_ES", 3},    {"zh_TW.UTF-8", 4},
        {"zh-Hant", 4},     {"zh_HK", 4},       {"zh_CN.UTF-8", 5}, {"zh-Hans", 5}, {"th_TH.UTF-8", 6},
        {"zh", 0},          {"ja_JP.UTF-8", 0}, {"C", 0},           {"", 0},        {"KO", 1},
    };
    for (const auto& [name, language] : cases) EXPECT_EQ(DataManager::LanguageFromLocaleName(name), language) << name;
}

TEST(DataManagerStores, UnreadableUserDataIsKeptAsideAndReported) {
    TempDir dir;
    // The text has no closing brace and its coin amount is a string. Its UserIndex of 3 looks
    // readable, but the record must not be partly used: the index is expected to be 0 below.
    const std::string broken = R"({"UserIndex":3,"CoinAmount":"lots")";
    {
        // The block closes this store before the player opens the same file.
        KeyValueStore progress(dir.path() / "progress.db");
        progress.SetString("UserData", broken);
    }
    // The calendar has to be fixed before the player is built, because loading happens there and
    // the name of the kept copy contains the current time.
    CalendarAt at("2026-12-23T08:00:00Z");
    OfflineServerSync server;
    LogCapture log;
    // Capturing starts before the player is built, since the report is written during
    // construction.
    testing::internal::CaptureStderr();
    PlayerData player(dir.path(), server);
    const std::string stderrText = testing::internal::GetCapturedStderr();

    EXPECT_EQ(player.userData.GetUserData().UserIndex, 0) << "a new empty record";
    EXPECT_EQ(player.userData.GetUserData().SkinList, (std::vector<int32_t>{1001, 10001}));
    KeyValueStore& progress = player.data.ProgressStore();
    const char* asideKey = "UserData.corrupt-20261223T080000Z";
    // The copy must match the original byte for byte, so that nothing the player had is lost. Its
    // name has to appear both in the log, as an error, and on stderr.
    EXPECT_EQ(progress.GetString(asideKey), broken);
    EXPECT_TRUE(log.Contains(asideKey, LogSeverity::Error));
    EXPECT_NE(stderrText.find(asideKey), std::string::npos);
    // The next save replaces "UserData" but the kept copy stays.
    player.data.SaveLocalData();
    EXPECT_TRUE(UserData::FromJson(progress.GetString("UserData")));
    EXPECT_EQ(progress.GetString(asideKey), broken);
}

TEST(DataManagerIdentity, GuestIdIsMadeOnceFromDeviceAndCalendar) {
    TempDir dir;
    OfflineServerSync server;
    std::string first;
    {
        CalendarAt at("2026-12-23T08:00:00.75Z");
        PlayerData player(dir.path(), server);
        first = player.data.GetDeviceUniqueIdentifier();
        // The id is the device name, an underscore and the whole seconds of the calendar time; the
        // .75 is dropped.
        EXPECT_EQ(first, "device-1_1798012800");
        // An id made again now would end in a number 90 higher, so an equal result means the first
        // one was kept.
        CalendarClock::AdvanceRealSeconds(90);
        EXPECT_EQ(player.data.GetDeviceUniqueIdentifier(), first);
    }
    CalendarAt later("2027-03-01T00:00:00Z");
    DataManager::Hooks hooks;
    // With both the device name and the date changed, a newly made id would differ in both parts.
    // Only the stored one can match.
    hooks.deviceUniqueIdentifier = [] { return std::string("another-device"); };
    PlayerData player(dir.path(), server, hooks);
    EXPECT_EQ(player.data.GetDeviceUniqueIdentifier(), first) << "kept across restarts and device changes";
}

TEST(DataManagerOwnership, TablesDecideWhatIsOwnedAndOffered) {
    TempDir dir;
    OfflineServerSync server;
    PlayerData player(dir.path(), server);
    CustomizeSpecPlaneManager planes;
    CustomizeSpecBulletManager bullets;
    CustomizeSpecBGMManager bgms;
    auto plane = [](int32_t id, CostType cost, bool vip, bool isDefault) {
        auto row = std::make_shared<CustomizeSpecPlane>();
        row->UniqueID = id;
        row->CostType = cost;
        row->IsVIP = vip;
        row->IsDefault = isDefault;
        return row;
    };
    // Each plane has its own case: the default, one bought with coins, one sold for cash, and one
    // marked VIP. Only the coin plane that is not the default has to be unlocked first.
    planes.specList = {plane(1001, CostType::Coin, false, true), plane(1002, CostType::Coin, false, false),
                       plane(1003, CostType::Cash, false, false), plane(1004, CostType::Ad, true, false)};
    auto bullet = std::make_shared<CustomizeSpecBullet>();
    bullet->UniqueID = 10002;
    bullet->CostType = CostType::Coin;
    bullets.specList = {bullet};
    auto track = std::make_shared<CustomizeSpecBGM>();
    track->UniqueID = 101;
    bgms.specList = {track};
    player.data.SetSkinTables(&planes, &bullets, &bgms);

    EXPECT_FALSE(player.data.IsPlaneAvailable(1002));
    EXPECT_TRUE(player.data.IsPlaneAvailable(1003)) << "cash planes are owned from the start";
    EXPECT_TRUE(player.data.IsPlaneAvailable(1004)) << "VIP planes are owned from the start";
    EXPECT_FALSE(player.data.IsBulletAvailable(10002));
    EXPECT_TRUE(player.data.IsBGMUnlocked(101));

    UserData record = player.userData.GetUserData();
    // One offer is a bullet and the other a plane, and neither is owned yet. An owned skin would
    // no longer count as an offer.
    record.TodayFreeSkin = 10002;
    record.TimeLimitedFreeSkin = 1002;
    player.userData.UpdateUserDataFromLocal(record);
    EXPECT_TRUE(player.data.IsFreeSkinAvailable());
    EXPECT_FALSE(player.data.IsLimitedGiftAvailable()) << "no first-packet time";

    CalendarAt at("2026-12-23T08:00:00Z");
    record = player.userData.GetUserData();
    // The gift window starts at the first packet of the day, here set to the current calendar
    // time.
    record.TodayFirstPacketTime = RecordTimestamp::From(TimeManager::Now());
    player.userData.UpdateUserDataFromLocal(record);
    // The window is 900 seconds long. At 899.999 the gift is still offered, and the last
    // millisecond brings it to exactly 900, which is already outside.
    CalendarClock::AdvanceRealSeconds(15 * 60 - 0.001);
    EXPECT_TRUE(player.data.IsLimitedGiftAvailable());
    CalendarClock::AdvanceRealSeconds(0.001);
    EXPECT_FALSE(player.data.IsLimitedGiftAvailable()) << "the window ends exactly at 15 minutes";

    player.data.AddUnlockBullet(10002);
    EXPECT_FALSE(player.data.IsFreeSkinAvailable()) << "owned now";

    // A selection the live record does not own falls back to the default, without a save.
    player.data.ChangePlane(1002);
    player.data.CheckCurrentSkinAvailable();
    EXPECT_EQ(player.data.nSelectPlaneId, 1001);
    EXPECT_EQ(player.data.ProgressStore().GetInt("SelectPlane"), 1002);
    // The cash plane counts as owned, so the same check must leave this selection alone.
    player.data.ChangePlane(1003);
    player.data.CheckCurrentSkinAvailable();
    EXPECT_EQ(player.data.nSelectPlaneId, 1003);
}

// The locale variables in the C library's order: the first one set and not empty names the language.
TEST(DataManagerStores, SystemLanguageIsLcAllThenLcMessagesThenLang) {
    // A null pointer means the variable is not set, and an empty string means it is set but empty.
    // Both must be skipped in favour of the next variable.
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int32_t language;
    };
    // In the second row LC_ALL is empty, so LC_MESSAGES decides and Spanish gives 3, although LANG
    // names Korean. With nothing set, the result is 0. The region matters for Chinese but not for
    // Portuguese: pt_PT gives 2, the same as pt_BR.
    const Case cases[] = {
        {"th_TH.UTF-8", "es_ES.UTF-8", "ko_KR.UTF-8", 6},
        {"", "es_ES.UTF-8", "ko_KR.UTF-8", 3},
        {nullptr, "zh_TW.UTF-8", "en_US.UTF-8", 4},
        {nullptr, "", "zh_SG.UTF-8", 5},
        {nullptr, nullptr, "pt_PT.UTF-8", 2},
        {nullptr, nullptr, "zh_HK", 4},
        {nullptr, nullptr, "de_DE.UTF-8", 0},
        {nullptr, nullptr, nullptr, 0},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // Copies are kept because the pointers from getenv may become invalid once the variables are
    // changed.
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i)
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    for (const Case& c : cases) {
        const char* values[] = {c.lcAll, c.lcMessages, c.lang};
        // Every variable is set or removed for each row, so no value from the row before can
        // decide the result.
        for (int i = 0; i < 3; ++i) {
            if (values[i]) setenv(names[i], values[i], 1);
            else unsetenv(names[i]);
        }
        EXPECT_EQ(DataManager::LanguageFromLocaleName(DataManager::SystemLocaleName()), c.language)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
    // The environment belongs to the whole process, so later tests must find it as it was, with
    // variables that were not set removed again rather than left empty.
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
        else unsetenv(names[i]);
    }
}
