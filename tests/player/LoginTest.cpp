// Which record is live after a login, and what reaches the server, across restarts.
#include "PlayerFixture.h"
#include "base/RandomGenerator.h"
#include "customization/CustomizeSpecBulletManager.h"
#include "customization/CustomizeSpecPlaneManager.h"
#include "gameplay/BoosterManager.h"
#include "platform/KeyValueStore.h"

namespace {

// The skin list already holds 1001 and 10001, the two ids that a live record gains when they are
// missing, so these records need no repair.
UserData ServerRecord(int32_t index, int64_t coins) {
    UserData record;
    record.UserIndex = index;
    record.CoinAmount = coins;
    record.SkinList = {1001, 10001};
    return record;
}

// Plays one session without a server: the changes stay unconfirmed for `id`.
void PlayOffline(const std::filesystem::path& dir, LocalServer& server, const std::string& id, int64_t coins) {
    PlayerData player(dir, server);
    player.userId = id;
    // Without a token the coins stay local and are marked with the id set above, so the id has to
    // be in place before AddCoin. The player is destroyed on return; the next session finds just
    // what is in the store under dir.
    player.tokenIssued = false;
    player.data.AddCoin(coins, true);
    EXPECT_EQ(player.data.UnsyncedUserId(), id);
}

}  // namespace

// Each row gets a fresh folder and server and plays up to two sessions: an optional offline one as
// "G1", then the login under test. The expectations cover the calls made, the live record, the
// mark for unconfirmed changes and the server's copy, and a restart must then show the same mark
// and coins.
TEST(Login, WhichRecordIsLiveAndWhatIsUploaded) {
    struct Case {
        const char* name;
        std::function<void(LocalServer&)> serverSetup;
        int64_t offlineCoins;      // coins earned offline as "G1" in the session before (0 = none)
        std::string loginId;
        bool token;
        std::vector<std::string> wantCalls;
        int64_t wantLiveCoins;
        int32_t wantLiveIndex;
        // 1005 where the server's record was taken and 0 where the local one stayed, so it shows
        // which path the login took.
        int32_t wantTodayFreeSkin;
        std::string wantUnsynced;  // after the login
        int64_t wantServerCoins;   // the server's copy for loginId afterwards
    };
    // The 300 offline coins were earned in a record with index 0, which the server has not
    // confirmed. For the same id they are added to the server's 100, giving 400 under index 7. For
    // P9 they belong to someone else, so P9's 40 replaces them. Where the server copy is not
    // accepted, 300 and index 0 remain.
    const Case cases[] = {
        {"no local changes: the server copy replaces the local record",
         [](LocalServer& s) { s.records["G1"] = ServerRecord(7, 100); },
         0, "G1", true, {"get"}, 100, 7, 1005, "", 100},
        {"offline progress in a record the server never confirmed joins the server copy and goes up",
         [](LocalServer& s) { s.records["G1"] = ServerRecord(7, 100); },
         300, "G1", true, {"get", "upload"}, 400, 7, 1005, "", 400},
        {"the upload fails: the joined progress stays unconfirmed, the server keeps its copy",
         [](LocalServer& s) {
             // The download still works, so the joined 400 is live under index 7; the failed
             // upload leaves the server at 100 and the mark at G1, ready for a later attempt.
             s.records["G1"] = ServerRecord(7, 100);
             s.failUploads = true;
         },
         300, "G1", true, {"get", "upload"}, 400, 7, 1005, "G1", 100},
        {"offline progress of another id: the signed-in id's record replaces it",
         [](LocalServer& s) { s.records["P9"] = ServerRecord(9, 40); },
         300, "P9", true, {"get"}, 40, 9, 1005, "", 40},
        {"no token: nothing is sent and the local record stays",
         [](LocalServer& s) { s.records["G1"] = ServerRecord(7, 100); },
         300, "G1", false, {}, 300, 0, 0, "G1", 100},
        {"a server record with negative coins is refused",
         [](LocalServer& s) { s.records["P9"] = ServerRecord(9, -5); },
         300, "P9", true, {"get"}, 300, 0, 0, "G1", -5},
        {"the download fails: the local record stays",
         [](LocalServer& s) {
             s.records["P9"] = ServerRecord(9, 40);
             s.failDownloads = true;
         },
         300, "P9", true, {"get"}, 300, 0, 0, "G1", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        LocalServer server;
        server.todayFreeSkin = 1005;
        c.serverSetup(server);
        if (c.offlineCoins > 0) PlayOffline(dir.path(), server, "G1", c.offlineCoins);
        server.calls.clear();

        PlayerData player(dir.path(), server);
        player.userId = c.loginId;
        player.tokenIssued = c.token;
        bool continued = false;
        player.data.InitializeAfterAuthenticate("", [&] { continued = true; });
        server.Pump();

        // Holds for each row, the failed download and the missing token included: none of these
        // outcomes may block the player from going on.
        EXPECT_TRUE(continued);
        EXPECT_EQ(server.CallNames(), c.wantCalls);
        if (!server.calls.empty() && server.calls[0].what == "upload") {
            EXPECT_EQ(server.calls[0].record.CoinAmount, c.offlineCoins) << "the local record went up";
        }
        const UserData& live = player.userData.GetUserData();
        EXPECT_EQ(live.CoinAmount, c.wantLiveCoins);
        EXPECT_EQ(live.UserIndex, c.wantLiveIndex);
        EXPECT_EQ(live.TodayFreeSkin, c.wantTodayFreeSkin);
        EXPECT_EQ(player.data.UnsyncedUserId(), c.wantUnsynced);
        // Indexing would create an empty record for an unknown id, so each row's setup has to put
        // a record for loginId on the server.
        EXPECT_EQ(server.records[c.loginId].CoinAmount, c.wantServerCoins);

        // The outcome survives a restart: the next login sees the same unconfirmed state.
        player.data.SaveLocalData();
        // Opened while player is still alive, so it sees just what has been written to the store;
        // hence the SaveLocalData before it.
        PlayerData restarted(dir.path(), server);
        EXPECT_EQ(restarted.data.UnsyncedUserId(), c.wantUnsynced);
        EXPECT_EQ(restarted.userData.GetUserData().CoinAmount, c.wantLiveCoins);
    }
}

// Follows one balance: 10 coins earned before the login step are held back, then joined to the
// server's 100 for 110, and 5 more go straight up for 115. Having a token is not enough to upload;
// the login step must also have run for the id in use.
TEST(Login, UploadsWaitUntilTheLoginStepHandledTheCurrentId) {
    TempDir dir;
    LocalServer server;
    server.records["G1"] = ServerRecord(7, 100);
    PlayerData player(dir.path(), server);
    player.userId = "G1";
    player.tokenIssued = true;

    player.data.AddCoin(10, true);
    EXPECT_TRUE(server.calls.empty()) << "the server copy of G1 was not fetched yet";

    player.data.InitializeAfterAuthenticate("", {});
    server.Pump();
    // The record was begun here and never confirmed: it is not sent before the server copy is known.
    EXPECT_EQ(server.CallNames(), (std::vector<std::string>{"get", "upload"}));
    EXPECT_EQ(player.userData.GetUserData().CoinAmount, 110);

    player.data.AddCoin(5, true);
    server.Pump();
    EXPECT_EQ(server.CallNames().back(), "upload");
    EXPECT_EQ(server.records["G1"].CoinAmount, 115);
    EXPECT_FALSE(player.data.HasUnsyncedChanges());

    // A new id (sign-in) holds uploads again until its own login step ran.
    player.userId = "P9";
    // The token is still issued, so the changed id alone accounts for the upload being held. Sizes
    // are compared because calls already holds the earlier requests.
    const size_t before = server.calls.size();
    player.data.AddCoin(1, true);
    EXPECT_EQ(server.calls.size(), before);
}

TEST(Login, PurchasesEndWithAWholeRecordUpload) {
    TempDir dir;
    LocalServer server;
    server.records["G1"] = ServerRecord(7, 1000);
    PlayerData player(dir.path(), server);
    player.userId = "G1";
    player.tokenIssued = true;
    player.data.InitializeAfterAuthenticate("", {});
    server.Pump();
    server.calls.clear();

    ASSERT_TRUE(player.data.UseCoin(300));
    player.data.AddUnlockPlane(1005);
    player.data.UpgradeBoosterLevel(2);
    server.Pump();
    // UseCoin sends the record; the plane and the booster each send a notice and then the record
    // again. The notices sit at indexes 1 and 3, which the checks below rely on, as they do on
    // calls having been cleared after the login.
    EXPECT_EQ(server.CallNames(),
              (std::vector<std::string>{"upload", "addskin", "upload", "setbooster", "upload"}));
    EXPECT_EQ(server.calls[1].a, 7) << "the notice carries the record's index";
    EXPECT_EQ(server.calls[1].b, 1005);
    EXPECT_EQ(server.calls[3].b, 2);
    EXPECT_EQ(server.calls[3].c, 1);
    // The last upload alone carries the price and the goods together.
    const UserData& last = server.calls.back().record;
    EXPECT_EQ(last.CoinAmount, 700);
    EXPECT_TRUE(last.HasSkin(1005));
    EXPECT_EQ(last.BoosterStatus.at(2), 1);
    EXPECT_FALSE(player.data.HasUnsyncedChanges());
}

// Checks that a replaced record is repaired and that nothing of the old one leaks through. The
// skins {1003, 1003} lose the duplicate and gain 1001 and 10001. Booster 2 is cut from level 21 to
// 20, and booster 9 is dropped, as the types here run from 1 to 6.
TEST(Login, AReplacedRecordBringsItsOwnBoostersAndSelection) {
    TempDir dir;
    LocalServer server;
    UserData other = ServerRecord(9, 40);
    other.BoosterStatus = {{2, 21}, {9, 3}};  // repaired when it becomes live
    other.SkinList = {1003, 1003};
    server.records["P9"] = other;

    PlayerData player(dir.path(), server);
    CustomizeSpecPlaneManager planes;
    CustomizeSpecBulletManager bullets;
    for (int32_t id : {1001, 1003, 1005}) {
        auto row = std::make_shared<CustomizeSpecPlane>();
        row->UniqueID = id;
        row->CostType = CostType::Coin;
        planes.specList.push_back(row);
    }
    player.data.SetSkinTables(&planes, &bullets, nullptr);
    // Index t describes effect type t + 1, so six specs cover types 1 to 6.
    std::vector<BoosterSpec> specs(6);
    for (int t = 0; t < 6; ++t) {
        specs[t].EffectType = static_cast<BoosterEffectType>(t + 1);
        specs[t].EffectValue_Lv1 = 0.01f;
        specs[t].EffectValue_Lv20 = 0.5f;
        specs[t].CostValue_Lv1 = 10;
    }
    RandomGenerator random(1);
    BoosterManager boosters(player.data, player.userData, random);
    boosters.SetSpecTable(specs);

    // The guest's own progress: a plane bought and a booster level.
    player.userId = "G1";
    player.data.AddUnlockPlane(1005);
    player.data.ChangePlane(1005);
    player.data.UpgradeBoosterLevel(1);
    boosters.Initialize();
    EXPECT_EQ(boosters.GetBoosterLevel(BoosterEffectType::ItemScoreBonus), 1);

    // Sign-in to another account whose record replaces it.
    player.userId = "P9";
    player.tokenIssued = true;
    player.data.InitializeAfterAuthenticate("", {});
    server.Pump();

    const UserData& live = player.userData.GetUserData();
    EXPECT_EQ(live.SkinList, (std::vector<int32_t>{1003, 1001, 10001}));
    EXPECT_EQ(live.BoosterStatus, (std::map<int32_t, int32_t>{{2, 20}}));
    // Initialize is not called again after the switch: the manager has to follow the live record
    // by itself, or it would still report the guest's level 1.
    EXPECT_EQ(boosters.GetBoosterLevel(BoosterEffectType::ItemScoreBonus), 0);
    EXPECT_EQ(boosters.GetBoosterLevel(BoosterEffectType::ExtraLifeChance), 20);
    EXPECT_FLOAT_EQ(boosters.GetBoosterValue(BoosterEffectType::ExtraLifeChance), 0.5f);
    EXPECT_EQ(player.data.nSelectPlaneId, 1001) << "plane 1005 is not owned by this record";
}

// With another account's record, the login halts at a dialog, and both answers are tried.
// Confirming continues with index 9; cancelling signs out, does not call the continuation and
// returns to the record with index 0.
TEST(Login, AnotherAccountsRecordAsksBeforeItStays) {
    struct Case {
        const char* name;
        bool confirm;
    };
    for (const Case c : {Case{"confirm keeps the new record", true}, Case{"cancel signs out", false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        LocalServer server;
        server.records["P9"] = ServerRecord(9, 40);
        bool signedOut = false;
        // The dialog hook stores the callbacks and does not call them, so the test can see that
        // the login is waiting before it answers.
        std::function<void()> ok, cancel;
        DataManager::Hooks hooks;
        hooks.socialIsConnected = [] { return true; };
        hooks.socialSignOut = [&] { signedOut = true; };
        hooks.dialog = [&](ConstStringEnum message, std::function<void()> okFn, std::function<void()> cancelFn) {
            EXPECT_EQ(message, ConstStringEnum::UI_Notice_Connect_Warning);
            ok = std::move(okFn);
            cancel = std::move(cancelFn);
        };
        std::vector<int64_t> shown;
        hooks.showCoins = [&](int64_t coins) { shown.push_back(coins); };
        PlayerData player(dir.path(), server, hooks);
        player.userId = "P9";
        player.tokenIssued = true;
        bool continued = false;
        LogCapture log;
        player.data.InitializeAfterAuthenticate("G1", [&] { continued = true; });
        server.Pump();
        EXPECT_TRUE(log.Contains("[DataManager] USERID 0 to 9", LogSeverity::Notice));
        ASSERT_TRUE(ok && cancel);
        EXPECT_FALSE(continued) << "waits for the player";
        if (c.confirm) ok();
        else cancel();
        EXPECT_EQ(continued, c.confirm);
        EXPECT_EQ(signedOut, !c.confirm);
        // Cancel puts back the record from before the login (the guest's, with no coins) and shows its balance.
        EXPECT_EQ(shown, c.confirm ? std::vector<int64_t>{40} : std::vector<int64_t>{0});
        EXPECT_EQ(player.userData.GetUserData().UserIndex, c.confirm ? 9 : 0);
    }
}

// The guest G1 has 300 unconfirmed coins and the server holds 100 for G1. Signing in as P9 makes
// P9's 40 live and parks the guest's record in the store. Cancelling runs the sign-out hook, whose
// login step fetches G1's copy and joins the two: 300 + 100 = 400, which is then uploaded.
TEST(Login, CancellingAnAccountSwitchBringsBackTheGuestsUnconfirmedProgress) {
    TempDir dir;
    LocalServer server;
    server.records["G1"] = ServerRecord(7, 100);
    server.records["P9"] = ServerRecord(9, 40);
    PlayOffline(dir.path(), server, "G1", 300);
    server.calls.clear();

    bool connected = true;
    std::function<void()> cancel;
    // The hooks must exist before the player they act on, so they reach it through this pointer,
    // which is set before the first login can fire them.
    PlayerData* playerRef = nullptr;
    DataManager::Hooks hooks;
    hooks.socialIsConnected = [&] { return connected; };
    hooks.dialog = [&](ConstStringEnum, std::function<void()>, std::function<void()> cancelFn) {
        cancel = std::move(cancelFn);
    };
    // Signing out returns to the guest id and runs the login step again, as the sign-out flow does.
    hooks.socialSignOut = [&] {
        // The connection flag and the id change before the nested login step, which must run as
        // the guest and not as P9.
        connected = false;
        playerRef->userId = "G1";
        playerRef->data.InitializeAfterAuthenticate("P9", {});
    };
    PlayerData player(dir.path(), server, hooks);
    playerRef = &player;
    player.userId = "P9";
    player.tokenIssued = true;
    player.data.InitializeAfterAuthenticate("G1", {});
    server.Pump();
    EXPECT_EQ(player.userData.GetUserData().CoinAmount, 40) << "P9's record on show while the player decides";
    ASSERT_TRUE(cancel);

    // A restart while the dialog is open loses nothing either: the guest's record waits in the store.
    {
        PlayerData restarted(dir.path(), server);
        // This key names the owner of the parked record; it is gone again once that record is back
        // and uploaded.
        EXPECT_EQ(restarted.data.ProgressStore().GetString("UserDataUnsyncedOtherID"), "G1");
    }
    cancel();
    server.Pump();
    // The guest's record was begun offline and never confirmed: it joins G1's server copy.
    EXPECT_EQ(server.CallNames(), (std::vector<std::string>{"get", "get", "upload"}));
    EXPECT_EQ(server.calls[2].id, "G1");
    EXPECT_EQ(server.calls[2].record.CoinAmount, 400);
    EXPECT_EQ(player.userData.GetUserData().CoinAmount, 400);
    EXPECT_EQ(player.userData.GetUserData().UserIndex, 7);
    EXPECT_EQ(server.records["G1"].CoinAmount, 400);
    EXPECT_FALSE(player.data.HasUnsyncedChanges());
    EXPECT_FALSE(player.data.ProgressStore().HasKey("UserDataUnsyncedOtherID"));
}

// The record's index 7 shows that the server once confirmed it, so its 120 already includes the
// server's 100. Joining the two as for a record with index 0 would give 220; the local record must
// go up as it is.
TEST(Login, AStoreFromBeforeTheSyncMarksKeepsItsUnconfirmedChangesWithoutDoublingThem) {
    TempDir dir;
    LocalServer server;
    server.records["G1"] = ServerRecord(7, 100);
    {
        // Synced at 100 under index 7, then 20 coins offline; saved by a version without the marks.
        KeyValueStore store(dir.path() / "progress.db");
        store.SetString("UserData", ServerRecord(7, 120).ToJson());
        store.SetString("UserDataUnsyncedID", "G1");
    }
    PlayerData player(dir.path(), server);
    player.userId = "G1";
    player.tokenIssued = true;
    player.data.InitializeAfterAuthenticate("", {});
    server.Pump();
    // The reverse of the order for an unconfirmed record: the upload comes first, so the copy
    // fetched afterwards already holds 120 and the offline 20 coins are not lost.
    EXPECT_EQ(server.CallNames(), (std::vector<std::string>{"upload", "get"}));
    EXPECT_EQ(player.userData.GetUserData().CoinAmount, 120);
    EXPECT_EQ(server.records["G1"].CoinAmount, 120);
    EXPECT_EQ(player.data.SyncedUserId(), "G1");
    EXPECT_FALSE(player.data.HasUnsyncedChanges());
}
