#pragma once
// A resources folder of its own for one test: files are written into a fresh temporary folder, the
// resource root points at it while the test runs, and everything is removed afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Resources.h"

class TempResources : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/sv-data-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        root_ = tmpl;
        previous_ = platform::Resources::Root();
        platform::Resources::SetRoot(root_);
    }
    void TearDown() override {
        platform::Resources::SetRoot(previous_);
        std::filesystem::remove_all(root_);
    }
    // Writes `text` to <root>/<relativePath>, creating folders.
    void Write(const std::string& relativePath, const std::string& text) {
        const std::filesystem::path file = root_ / relativePath;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::filesystem::path root_, previous_;
};
