/*
 * Checks the plane, bullet and music managers against three small tables written to a temporary
 * resource folder. SetUp writes the tables before a test calls Create, and the expected values
 * come from those rows. Plane and bullet ownership combines a row's cost, default and VIP cells
 * with an owned list passed in by the caller, while music ownership takes no list. The last test
 * needs no table and only sorts ids into planes and bullets.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/TempResources.h"
#include "customization/CustomizeSpecBGMManager.h"
#include "customization/CustomizeSpecBulletManager.h"
#include "customization/CustomizeSpecPlaneManager.h"

namespace {

// The player's owned-skin list as the saved data would hold it.
class OwnedList : public OwnershipSource {
public:
    explicit OwnedList(std::set<int32_t> ids) : ids_(std::move(ids)) {}
    bool IsSkinInOwnedList(int32_t skinId) const override { return ids_.count(skinId) != 0; }

private:
    std::set<int32_t> ids_;
};

class CustomizeTables : public TempResources {
protected:
    // gtest calls only this override, so the base SetUp has to be called by hand, and before the
    // first Write.
    void SetUp() override {
        TempResources::SetUp();
        // The rows differ in cost type and marks so that each ownership rule has a plane of its
        // own.
        Write("CustomizeSpec_Plane.csv",
              "UniqueID,CostType,CostValue,Sprite,GroupID,IsDefault,IsVIP\n"
              "1001,Coin,0,plane_a,1,true,false\n"
              "1002,Coin,500,plane_b,1,false,false\n"
              "1003,Cash,0,plane_c,6,false,false\n"
              "1004,Coin,900,plane_d,6,false,true\n"
              "1005,Ad,3,plane_e,6,false,false\n");
        Write("CustomizeSpec_Bullet.csv",
              "UniqueID,CostType,CostValue,Sprite,GroupID,IsDefault,IsVIP\n"
              "10001,Coin,0,bullet_a,1,true,false\n"
              "10002,Coin,300,bullet_b,1,false,true\n"
              "10003,Coin,300,bullet_c,2,false,false\n");
        // The first row is unmarked and two later rows are marked, so neither "first row" nor
        // "last marked row" would give the expected default.
        Write("CustomizeSpec_BGM.csv",
              "UniqueID,Sound,IsDefault\n101,bgm_a,false\n102,bgm_b,true\n103,bgm_c,true\n");
    }
};

TEST_F(CustomizeTables, PlaneLookupsAndOwnership) {
    const auto planes = CustomizeSpecPlaneManager::Create();
    const OwnedList fresh({});
    // Holds only the ad plane, so 1005 is the one id whose answer differs between the two lists.
    const OwnedList bought({1005});
    struct Case {
        int32_t id;
        bool freshOwned, boughtOwned;
    };
    // Default, a coin plane not bought, cash, VIP with a coin price, an ad plane bought, no such plane.
    for (const Case c : {Case{1001, true, true}, Case{1002, false, false}, Case{1003, true, true},
                         Case{1004, true, true}, Case{1005, false, true}, Case{1999, false, false}}) {
        EXPECT_EQ(c.freshOwned, planes->IsOwned(c.id, fresh)) << c.id;
        EXPECT_EQ(c.boughtOwned, planes->IsOwned(c.id, bought)) << c.id;
    }
    EXPECT_FALSE(planes->IsPlaneAvailable(1001, fresh));  // owned by its default mark only
    EXPECT_TRUE(planes->FindUnlockByID(1001));
    // The cash plane counts as owned above yet is not unlocked here, so the two calls answer
    // different questions.
    EXPECT_FALSE(planes->FindUnlockByID(1003));
    EXPECT_EQ("plane_c", planes->FindSpriteById(1003));
    EXPECT_EQ(6, planes->FindGroupTypeById(1004));
    // An unknown id gives a null pointer, so a caller must test the result before using it.
    EXPECT_EQ(nullptr, planes->FindSpecById(1999));
    const auto premium = planes->FindSpecsByGroupID(6);
    // Stops the test before the indexing below if the group is short. The specs are expected in
    // table order.
    ASSERT_EQ(3u, premium.size());
    EXPECT_EQ(1003, premium[0]->UniqueID);
    EXPECT_EQ(1004, premium[1]->UniqueID);
    EXPECT_EQ(1005, premium[2]->UniqueID);
}

TEST_F(CustomizeTables, BulletOwnershipAndPages) {
    const auto bullets = CustomizeSpecBulletManager::Create();
    const OwnedList fresh({});
    EXPECT_TRUE(bullets->IsOwned(10001, fresh));
    EXPECT_TRUE(bullets->IsOwned(10002, fresh));  // VIP with a coin price
    EXPECT_FALSE(bullets->IsOwned(10003, fresh));
    // The same coin bullet turns owned once its id is in the list.
    EXPECT_TRUE(bullets->IsOwned(10003, OwnedList({10003})));
    EXPECT_EQ("bullet_c", bullets->FindSpriteById(10003));
    EXPECT_EQ(1u, bullets->FindSpecsByGroupID(2).size());
}

TEST_F(CustomizeTables, MusicDefaultIsTheFirstMarkedTrack) {
    const auto music = CustomizeSpecBGMManager::Create();
    EXPECT_EQ(102, music->defaultID);
    EXPECT_TRUE(music->IsDefaultBGM(102));
    // Track 103 carries the mark too, but only the track chosen as defaultID counts as the
    // default.
    EXPECT_FALSE(music->IsDefaultBGM(103));
    EXPECT_EQ("bgm_c", music->FindBGMPathByID(103));
    EXPECT_EQ(3u, music->FindSpecs().size());
    // Track 101 is owned without a default mark; 104 has no row and is not.
    EXPECT_TRUE(music->IsOwned(101));
    EXPECT_FALSE(music->IsOwned(104));
}

// The ids lie well apart, so this fixes which side each range falls on, not the exact bound.
TEST(SkinIds, PlanesBelowTheBoundBulletsAbove) {
    EXPECT_TRUE(IsPlaneSkinId(1001));
    EXPECT_FALSE(IsBulletSkinId(1001));
    EXPECT_TRUE(IsBulletSkinId(10001));
    EXPECT_FALSE(IsPlaneSkinId(10001));
}

}  // namespace
