// The shipped string table, read as the game reads it: every key once and in the order of
// ConstStringEnum, a text in every language, and every translation carrying exactly the placeholders
// of the English text (a lost or altered "{0:n0}" shows the raw braces or drops a number on screen);
// and the booster table naming texts that take the arguments the booster screen passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "base/Log.h"
#include "data/ConstStringEnum.h"
#include "data/SpecLoader.h"
#include "data/records/BoosterSpec.h"
#include "data/records/ConstStringDataSpec.h"
#include "platform/Resources.h"

namespace {

struct Column {
    std::string_view name;
    std::string ConstStringDataSpec::*text;
};

constexpr Column kColumns[] = {
    {"KO", &ConstStringDataSpec::KO}, {"EN", &ConstStringDataSpec::EN}, {"PT", &ConstStringDataSpec::PT},
    {"ES", &ConstStringDataSpec::ES}, {"TW", &ConstStringDataSpec::TW}, {"CN", &ConstStringDataSpec::CN},
    {"TH", &ConstStringDataSpec::TH},
};

// The placeholders of a text, sorted (word order differs between languages), and whether any brace is
// left over once they are taken out ("{{" and "}}" stand for literal braces).
struct Placeholders {
    std::vector<std::string> items;
    bool strayBrace = false;
};

Placeholders PlaceholdersOf(const std::string& text) {
    static const std::regex kToken(R"(\{\{|\}\}|\{[0-9]+(?:,[-0-9]+)?(?::[A-Za-z0-9]+)?\})");
    Placeholders result;
    std::string rest;
    size_t last = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kToken); it != std::sregex_iterator(); ++it) {
        rest += text.substr(last, it->position() - last);
        last = it->position() + it->length();
        if (it->str() != "{{" && it->str() != "}}") result.items.push_back(it->str());
    }
    rest += text.substr(last);
    result.strayBrace = rest.find_first_of("{}") != std::string::npos;
    std::sort(result.items.begin(), result.items.end());
    return result;
}

template <TableRecord T>
SpecList<T> LoadShipped(std::string_view table, std::vector<std::string>& notices) {
    platform::Resources::SetRoot(SV_SOURCE_RESOURCES);
    DebugTool::SetCapture([&](LogSeverity, std::string_view text) { notices.emplace_back(text); });
    auto rows = SpecLoader<T>(table).GetAllSpecList();
    DebugTool::SetCapture(nullptr);
    return rows;
}

SpecList<ConstStringDataSpec> LoadShippedTable(std::vector<std::string>& notices) {
    return LoadShipped<ConstStringDataSpec>("ConstString_Data", notices);
}

// The argument numbers a text uses: "{1:n0}" -> 1.
std::vector<int> ArgumentsOf(const std::string& text) {
    std::vector<int> args;
    for (const std::string& p : PlaceholdersOf(text).items) args.push_back(std::stoi(p.substr(1)));
    std::sort(args.begin(), args.end());
    args.erase(std::unique(args.begin(), args.end()), args.end());
    return args;
}

TEST(PlaceholdersOf, TellsApartTheFaultsItGuardsAgainst) {
    struct Case {
        const char* text;
        std::vector<std::string> items;
        bool stray;
    };
    const Case cases[] = {
        {"Stage {0}", {"{0}"}, false},
        {"{1:n0}% > {0:n0}%", {"{0:n0}", "{1:n0}"}, false},
        {"{{literal}} {0:D2}", {"{0:D2}"}, false},
        {"Power +{0 }", {}, true},  // a mangled placeholder is reported, not skipped
        {"Score {0}}", {"{0}"}, true},
        {"no placeholder", {}, false},
    };
    for (const Case& c : cases) {
        const Placeholders p = PlaceholdersOf(c.text);
        EXPECT_EQ(p.items, c.items) << c.text;
        EXPECT_EQ(p.strayBrace, c.stray) << c.text;
    }
}

TEST(ShippedStrings, ListEveryKeyOnceInEnumOrderWithoutNotices) {
    std::vector<std::string> notices;
    const auto rows = LoadShippedTable(notices);
    EXPECT_EQ(notices, std::vector<std::string>{});

    const auto& members = EnumTraits<ConstStringEnum>::Members;
    ASSERT_EQ(rows.size(), std::size(members));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->UniqueName, members[i].name) << "row " << i + 2;
        EXPECT_EQ(members[i].value, static_cast<int32_t>(i));
    }
}

TEST(ShippedStrings, EveryTranslationIsPresentAndKeepsTheEnglishPlaceholders) {
    std::vector<std::string> notices;
    const auto rows = LoadShippedTable(notices);
    ASSERT_FALSE(rows.empty());

    for (const auto& row : rows) {
        const Placeholders english = PlaceholdersOf(row->EN);
        EXPECT_FALSE(english.strayBrace) << row->UniqueName << " EN: " << row->EN;
        for (const Column& column : kColumns) {
            const std::string& text = (*row).*column.text;
            SCOPED_TRACE(row->UniqueName + " " + std::string(column.name) + ": " + text);
            EXPECT_FALSE(text.empty());
            const Placeholders p = PlaceholdersOf(text);
            EXPECT_EQ(p.items, english.items);
            EXPECT_FALSE(p.strayBrace);
        }
    }
}

// The booster screen formats its value text with one argument and its upgrade text with two, and the run
// shows a notice without any: a row naming the wrong key would show raw braces or lose the next level.
TEST(ShippedStrings, BoosterRowsNameTextsThatTakeTheirArguments) {
    std::vector<std::string> notices;
    const auto strings = LoadShippedTable(notices);
    const auto boosters = LoadShipped<BoosterSpec>("CustomizeSpec_Booster", notices);
    ASSERT_EQ(notices, std::vector<std::string>{});
    ASSERT_FALSE(boosters.empty());

    const auto english = [&](ConstStringEnum key) { return strings.at(static_cast<size_t>(key))->EN; };
    for (const auto& booster : boosters) {
        SCOPED_TRACE("booster " + std::to_string(booster->UniqueID));
        EXPECT_EQ(ArgumentsOf(english(booster->DefaultStringID)), (std::vector<int>{0}));
        EXPECT_EQ(ArgumentsOf(english(booster->UpgradeStringID)), (std::vector<int>{0, 1}));
        const bool firesInRun = booster->EffectType == BoosterEffectType::ExtraLifeChance ||
                                booster->EffectType == BoosterEffectType::ExtraContinueChance;
        if (firesInRun) {
            // An empty cell would leave the first key, the play button's text.
            EXPECT_NE(booster->MessageStringID, ConstStringEnum{});
            EXPECT_EQ(ArgumentsOf(english(booster->MessageStringID)), std::vector<int>{});
        }
    }
}

}  // namespace
