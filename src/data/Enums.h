#pragma once
// The enumerations that table columns use, each with a name table: cells name a member exactly as it is
// declared here (letter case counts) or give its number, and tools print values by member name.
// The member lists are written once, as X-lists, so the enumeration and its name table cannot drift apart.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct EnumMember {
    std::string_view name;
    int32_t value;
};

// What the reader and the tools know of an enumeration without knowing its C++ type.
struct EnumInfo {
    std::string_view typeName;
    std::span<const EnumMember> members;

    // The member's name, or empty when the value names no member.
    constexpr std::string_view NameOf(int32_t value) const {
        for (const EnumMember& m : members)
            if (m.value == value) return m.name;
        return {};
    }
    constexpr std::optional<int32_t> ValueOf(std::string_view name) const {
        for (const EnumMember& m : members)
            if (m.name == name) return m.value;
        return std::nullopt;
    }
    constexpr bool Names(int32_t value) const {
        for (const EnumMember& m : members)
            if (m.value == value) return true;
        return false;
    }
};

// Specialised for every enumeration a table column may use; `Info` describes it.
template <typename E>
struct EnumTraits;

template <typename E>
concept TableEnum = requires { EnumTraits<E>::Info; };

template <TableEnum E>
constexpr std::string_view EnumName(E value) {
    return EnumTraits<E>::Info.NameOf(static_cast<int32_t>(value));
}

#define SV_ENUM_MEMBER_(name, value) name = value,
#define SV_ENUM_ENTRY_(name, value) EnumMember{#name, value},
#define SV_DECLARE_ENUM(Type, MEMBERS)                                       \
    enum class Type : int32_t { MEMBERS(SV_ENUM_MEMBER_) };                  \
    template <>                                                              \
    struct EnumTraits<Type> {                                                \
        static constexpr EnumMember Members[] = {MEMBERS(SV_ENUM_ENTRY_)};   \
        static constexpr EnumInfo Info{#Type, std::span<const EnumMember>(Members)}; \
    };

// Skill of a block kind (block table).
#define SV_SKILL_TYPE(X) \
    X(None, 0) X(BeamHor, 1) X(BeamVer, 2) X(Lightning, 3) X(Coin, 4) X(Bomb, 5) X(Ice, 6) X(Fire, 7)
SV_DECLARE_ENUM(SkillType, SV_SKILL_TYPE)

// Kind of reward of an item (item table).
#define SV_REWARD_TYPE(X) \
    X(None, 0) X(ShootingPower, 1) X(ShootingSpeed, 2) X(ShootingLine, 3) X(Shield, 4) X(Coin, 5) X(Fever, 6)
SV_DECLARE_ENUM(RewardType, SV_REWARD_TYPE)

// Kind of progress an achievement watches. A new record starts at 0 (AdventurePlayCount), not at None.
#define SV_ACHIEVEMENT_TYPE(X)                                                                               \
    X(None, -1) X(AdventurePlayCount, 0) X(AdventureStage, 1) X(AdventureBestScore, 2) X(FeverTimeCount, 3) \
    X(ItemCollectCount, 4) X(CoinCollectCount, 5) X(PlaneUnlockCount, 6) X(BulletUnlockCount, 7)            \
    X(BoosterUpgradeCount, 8)
SV_DECLARE_ENUM(AchievementType, SV_ACHIEVEMENT_TYPE)

// The player's language.
#define SV_LANGUAGE_TYPE(X) X(EN, 0) X(KO, 1) X(PT, 2) X(ES, 3) X(TW, 4) X(CN, 5) X(TH, 6)
SV_DECLARE_ENUM(LanguageType, SV_LANGUAGE_TYPE)

// How a plane or bullet is obtained. 0 names no member: it is what an empty cell leaves.
#define SV_COST_TYPE(X) X(Coin, 1) X(Ad, 2) X(Achievement, 3) X(Cash, 4)
SV_DECLARE_ENUM(CostType, SV_COST_TYPE)

// Effect of a booster; MAX bounds the list.
#define SV_BOOSTER_EFFECT_TYPE(X)                                                                 \
    X(Invalid, 0) X(ItemScoreBonus, 1) X(ExtraLifeChance, 2) X(ExtraContinueChance, 3)          \
    X(AdRewardCoinBonusRatio, 4) X(OfflineRewardCoinBonusRatio, 5) X(OfflineRewardMaxBonusRatio, 6) \
    X(MAX, 7)
SV_DECLARE_ENUM(BoosterEffectType, SV_BOOSTER_EFFECT_TYPE)
