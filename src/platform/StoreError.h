#pragma once
// What went wrong with a key-value store, in the few kinds that call for different handling:
//   Locked    another program holds the file's lock; try again later, the file is sound
//   DiskFull  no space left for the file to grow
//   Io        the disk refused a read or write for another reason
//   ReadOnly  the file or its folder cannot be written
//   Corrupt   the file is not a sound store of ours (failed integrity check, not a database, another schema)
// Only Corrupt ever justifies moving a file aside; every other kind leaves the file as it is.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

enum class StoreFault { Locked, DiskFull, Io, ReadOnly, Corrupt };

const char* StoreFaultName(StoreFault fault);

// The kind an SQLite result code (extended or primary) stands for.
StoreFault StoreFaultFromSqlite(int resultCode);

// Thrown when a store cannot be opened at all.
class StoreError : public std::runtime_error {
public:
    StoreError(StoreFault fault, std::filesystem::path file, const std::string& message)
        : std::runtime_error(message), fault_(fault), file_(std::move(file)) {}
    StoreFault fault() const { return fault_; }
    const std::filesystem::path& file() const { return file_; }

private:
    StoreFault fault_;
    std::filesystem::path file_;
};

}  // namespace platform
