#pragma once
// A resources folder for one test: the resource root points at it while the object lives and goes back to
// what it was afterwards, so no test leaks its files into the next one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/Files.h"
#include "common/TempDir.h"
#include "platform/Resources.h"

// Points the resource root at an existing folder (the shipped resources, a fixture) and restores the
// previous root when it goes.
class ScopedResourceRoot {
public:
    explicit ScopedResourceRoot(const std::filesystem::path& root) : previous_(platform::Resources::Root()) {
        platform::Resources::SetRoot(root);
    }
    ~ScopedResourceRoot() { platform::Resources::SetRoot(previous_); }
    ScopedResourceRoot(const ScopedResourceRoot&) = delete;
    ScopedResourceRoot& operator=(const ScopedResourceRoot&) = delete;

private:
    std::filesystem::path previous_;
};

// A fresh temporary folder as the resource root; the root is restored and the folder removed when it goes.
class ScopedResources {
public:
    explicit ScopedResources(std::string_view prefix = "sv-resources-") : dir_(prefix), root_(dir_.path()) {}

    const std::filesystem::path& root() const { return dir_.path(); }

    // Writes `text` to <root>/<relativePath>, making folders; returns the file's full path.
    std::filesystem::path Write(const std::string& relativePath, std::string_view text) const {
        const std::filesystem::path file = dir_.path() / relativePath;
        WriteFile(file, text);
        return file;
    }

private:
    TempDir dir_;  // made before the root points at it, removed after the root is restored
    ScopedResourceRoot root_;
};

// The same as a gtest fixture: every test starts with an empty resources folder of its own.
class TempResources : public ::testing::Test {
protected:
    void Write(const std::string& relativePath, const std::string& text) { resources_.Write(relativePath, text); }

    ScopedResources resources_{"sv-data-"};
    const std::filesystem::path root_ = resources_.root();  // the folder the resource root points at
};
