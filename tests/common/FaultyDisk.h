#pragma once
// A disk under SQLite that can fill up or refuse writes: a VFS over the ordinary one, made the
// default while it lives (create it before the stores are opened, drop it after they are closed).
//   full      a write that would grow a file gets SQLITE_FULL, the answer the ordinary layer gives
//             when the disk has no space left (ENOSPC), and growing the -shm index beside a WAL
//             database gets SQLITE_IOERR_SHMSIZE, as there; writes within a file's size still succeed
//   readOnly  databases opened from then on are opened the way the ordinary layer opens a file it may
//             not write (SQLITE_OPEN_READONLY), so every write gets SQLITE_READONLY
// Both work whether or not the tests run as root (root ignores file permissions).
#include <sqlite3.h>

struct FaultyDisk {
    static FaultyDisk*& Current() {
        static FaultyDisk* current = nullptr;
        return current;
    }

    bool full = false;      // writes that grow a file fail with SQLITE_FULL
    bool readOnly = false;  // databases opened from now on cannot be written
    int refusedWrites = 0;

    FaultyDisk() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "faulty-disk";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &Open;
        Current() = this;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultyDisk() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
        Current() = nullptr;
    }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<FaultyDisk*>(vfs->pAppData);
        auto* f = reinterpret_cast<File*>(file);
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        f->base.pMethods = nullptr;
        const bool mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        if (self->readOnly && mainDb) {
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        const int rc = self->real_->xOpen(self->real_, name, f->real, flags, outFlags);
        if (f->real->pMethods) f->base.pMethods = &kMethods;
        return rc;
    }

    static int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
        FaultyDisk* self = Current();
        sqlite3_file* real = Real(file);
        if (self && self->full) {
            sqlite3_int64 size = 0;
            real->pMethods->xFileSize(real, &size);
            if (offset + amount > size) {
                ++self->refusedWrites;
                return SQLITE_FULL;
            }
        }
        return real->pMethods->xWrite(real, data, amount, offset);
    }
    // The index beside a WAL database (-shm) is grown by writing into it; on a full disk the
    // ordinary layer answers SQLITE_IOERR_SHMSIZE.
    static int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
        FaultyDisk* self = Current();
        if (self && self->full && extend) {
            ++self->refusedWrites;
            return SQLITE_IOERR_SHMSIZE;
        }
        return Real(file)->pMethods->xShmMap(Real(file), region, size, extend, out);
    }
    static int Truncate(sqlite3_file* file, sqlite3_int64 size) {
        sqlite3_file* real = Real(file);
        return real->pMethods->xTruncate(real, size);
    }

    static constexpr sqlite3_io_methods kMethods = {
        3,
        [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); },
        [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
            return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
        },
        &Write,
        &Truncate,
        [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); },
        [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); },
        [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); },
        [](sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); },
        [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
        [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
        &ShmMap,
        [](sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); },
        [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); },
        [](sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); },
        [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
            return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), offset, p); },
    };

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
};
