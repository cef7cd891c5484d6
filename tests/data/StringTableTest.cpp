/*
 * Checks the two halves of the text lookup: a registry that numbers names in the order they
 * arrive, and a string map that keeps the texts of one language under those numbers. Create and
 * Reload register the names row by row, so a name's place in the table decides its number, and the
 * ConstStringEnum constants have to agree with it. The table must be on disk before either is
 * called, which the fixture sees to.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/GameError.h"
#include "common/TempResources.h"
#include "data/ConstStringManager.h"
#include "data/StrSymbolManager.h"

namespace {

TEST(StrSymbolManager, NumbersNamesInRegistrationOrder) {
    StrSymbolManager symbols;
    EXPECT_EQ(0, symbols.Register("UI_Play"));
    EXPECT_EQ(1, symbols.Register("UI_StageFormat"));
    // A known name gets its old number back and uses up no new one, so nextSymbol is 2 after three
    // calls.
    EXPECT_EQ(0, symbols.Register("UI_Play"));
    EXPECT_EQ(2, symbols.nextSymbol);
    EXPECT_EQ(1, symbols.FindSymbol("UI_StageFormat"));
    EXPECT_EQ(StrSymbolManager::InvalidSymbol, symbols.FindSymbol("UI_Unknown"));
    EXPECT_EQ(StrSymbolManager::InvalidSymbol, symbols.FindSymbol("  "));
    // A name is its own key: padding makes another name.
    EXPECT_EQ(StrSymbolManager::InvalidSymbol, symbols.FindSymbol(" UI_Play"));
    // A blank name is never found, so it takes a new number each time and later rows keep their places.
    EXPECT_EQ(2, symbols.Register(""));
    EXPECT_EQ(3, symbols.Register(""));
    EXPECT_EQ("UI_StageFormat", symbols.DebugFindStringFromSymbol(1));
    EXPECT_EQ("", symbols.DebugFindStringFromSymbol(9));
}

class StringTable : public TempResources {
protected:
    void SetUp() override {
        // Write needs the root folder that the base step creates, so this call comes first.
        TempResources::SetUp();
        Write("ConstString_Data.csv",
              "UniqueName,KO,EN,PT,ES,TW,CN,TH\n"
              "UI_Play,플레이,Play,Jogar,Jugar,開始,开始,เล่น\n"
              "UI_StageFormat,스테이지 {0},Stage {0},,Fase {0},第 {0} 關,第 {0} 关,\"\"\n"
              "UI_Empty,,,,,,,\"\"\n"
              "UI_Play,다시,Again,De novo,Otra vez,再來,再来,อีกครั้ง\n"
              "UI_Last,끝,\"The end\\c for now\",Fim,Fin,完,完,จบ\n");
    }
};

TEST_F(StringTable, TextsOfTheLanguageWithEnglishFallBack) {
    StrSymbolManager symbols;
    const auto pt = ConstStringManager::Create(LanguageType::PT, symbols);
    struct Case {
        int32_t symbol;
        std::string text;
    };
    // Row 4 repeats UI_Play: its text replaces the first and the row after it keeps number 3.
    for (const Case& c : {Case{0, "De novo"}, Case{1, "Stage {0}"}, Case{2, ""}, Case{3, "Fim"}, Case{4, ""}}) {
        // Symbol 1 has an empty PT cell and takes the English text. Symbol 2 is empty in English
        // too, so it stays empty, and 4 was never given out and reads as empty as well.
        EXPECT_EQ(c.text, pt->FindString(c.symbol)) << c.symbol;
    }
    EXPECT_EQ(4, symbols.nextSymbol);

    StrSymbolManager thSymbols;
    const auto th = ConstStringManager::Create(LanguageType::TH, thSymbols);
    EXPECT_EQ("Stage {0}", th->FindString(ConstStringEnum::UI_StageFormat));
    EXPECT_EQ("", th->FindString(2));
    std::string found = "unchanged";
    // FindString can't tell an empty text from an unknown symbol. TryGetValue can: it returns true
    // and empties found for 2, and returns false for 7.
    EXPECT_TRUE(th->TryGetValue(2, found));
    EXPECT_EQ("", found);
    EXPECT_FALSE(th->TryGetValue(7, found));

    StrSymbolManager enSymbols;
    // The cell has \c where the text shows a comma.
    EXPECT_EQ("The end, for now", ConstStringManager::Create(LanguageType::EN, enSymbols)->FindString(3));
}

TEST_F(StringTable, ALanguageChangeRebuildsFromZero) {
    // What the language screen does: a new symbol registry and a new string map.
    StrSymbolManager koSymbols;
    const auto ko = ConstStringManager::Create(LanguageType::KO, koSymbols);
    EXPECT_EQ("다시", ko->FindString(ConstStringEnum::UI_Play));

    StrSymbolManager enSymbols;
    const auto en = ConstStringManager::Create(LanguageType::EN, enSymbols);
    EXPECT_EQ("Again", en->FindString(ConstStringEnum::UI_Play));
    EXPECT_EQ(0, enSymbols.FindSymbol("UI_Play"));
    EXPECT_EQ(3, enSymbols.FindSymbol("UI_Last"));

    // Reload in place gives the same map as a fresh build.
    ConstStringManager reloaded;
    StrSymbolManager again;
    reloaded.Reload(LanguageType::ES, "ConstString_Data", again);
    EXPECT_EQ("Fase {0}", reloaded.FindString(1));
    // This Reload reuses the registry: the names are known by now and keep their numbers, so 1 is
    // still UI_StageFormat. Five rows give 4 entries because UI_Play occurs twice.
    reloaded.Reload(LanguageType::CN, "ConstString_Data", again);
    EXPECT_EQ("第 {0} 关", reloaded.FindString(1));
    EXPECT_EQ(4u, reloaded.stringMap.size());
}

TEST_F(StringTable, AMissingTableStopsStartUp) {
    StrSymbolManager symbols;
    ConstStringManager strings;
    try {
        strings.Reload(LanguageType::EN, "ConstString_Missing", symbols);
        FAIL() << "loaded a table that does not exist";
    } catch (const GameError& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("Can't read TextAsset File:ConstString_Missing ("));
        EXPECT_NE(std::string::npos, std::string(e.what()).find("ConstString_Missing.csv (or .txt, .json) does not exist"));
    }
}

}  // namespace
