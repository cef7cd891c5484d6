/*
 * Checks where FindDataSet looks for the game's data, using a tree of empty files that SetUp
 * builds afresh for each test. Find hands over the program's path, the relative path of an
 * installed data set, the build folder and the source data; the result names the folder found and
 * those tried.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/InstalledData.h"
#include "common/TempDir.h"

namespace fs = std::filesystem;

// A prefix with the game installed, a build folder with its own program, and a source tree.
class InstalledDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        Touch(root / "usr/games/volley");
        Touch(root / "build/volley");
        Touch(root / "build/tools/volley");
        DataSet(root / "src/resources");
    }
    static void Touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "";
    }
    static void DataSet(const fs::path& folder) { Touch(folder / "StageSpec_Data.csv"); }

    DataSetLocation Find(const fs::path& program) const {
        // The relative path starts from the program's folder, so usr/games/volley leads to
        // usr/share/games/skyvolley.
        return FindDataSet({program, "../share/games/skyvolley", root / "build", root / "src/resources"});
    }

    // Must stay above root and installed, which are initialised from it in this order.
    TempDir temp{"sv-installed-"};
    fs::path root = temp.path();
    fs::path installed = root / "usr/share/games/skyvolley";
};

TEST_F(InstalledDataTest, AnInstalledProgramTakesTheDataSetBesideIt) {
    DataSet(installed);
    EXPECT_EQ(installed, Find(root / "usr/games/volley").found);
    // Moved as a whole, it still finds its own.
    fs::rename(root / "usr", root / "opt");
    EXPECT_EQ(root / "opt/share/games/skyvolley", Find(root / "opt/games/volley").found);
}

TEST_F(InstalledDataTest, OnlyAProgramInTheBuildFolderFallsBackToTheSourceTree) {
    EXPECT_EQ(root / "src/resources", Find(root / "build/volley").found);
    EXPECT_EQ(root / "src/resources", Find(root / "build/tools/volley").found);

    const DataSetLocation installedOnly = Find(root / "usr/games/volley");
    EXPECT_TRUE(installedOnly.found.empty());
    // The source tree does hold a data set here, yet for a program outside the build folder it is
    // not even tried.
    EXPECT_EQ(std::vector<fs::path>{installed}, installedOnly.tried);
    EXPECT_EQ("the game's data set is not in " + installed.string(), installedOnly.MissingMessage());
}

TEST_F(InstalledDataTest, AFolderWithoutTheTablesIsNoDataSet) {
    fs::create_directories(installed);  // left behind by a half-removed install
    fs::remove(root / "src/resources/StageSpec_Data.csv");
    const DataSetLocation none = Find(root / "build/volley");
    EXPECT_TRUE(none.found.empty());
    // From build/volley, ../share is the share folder right under the temporary root, and it comes
    // before the source tree.
    const fs::path besideBuild = root / "share/games/skyvolley";
    EXPECT_EQ((std::vector<fs::path>{besideBuild, root / "src/resources"}), none.tried);
    EXPECT_EQ("the game's data set is not in " + besideBuild.string() + " or " + (root / "src/resources").string(),
              none.MissingMessage());
    EXPECT_TRUE(Find(root / "usr/games/volley").found.empty());
}

TEST(RunningProgram, IsThisProgramsFile) {
    const fs::path self = RunningProgram("ignored");
    EXPECT_TRUE(self.is_absolute());
    // Holds only while the test program is built under the name test_core; the argument above
    // plays no part in the result.
    EXPECT_EQ("test_core", self.filename());
}
