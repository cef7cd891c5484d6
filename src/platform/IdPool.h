#pragma once
// Small integer ids for slots in a vector: a free-list stack, most recently freed id reused first, so the
// slots in use stay packed at the front. Internal to src/platform/.
//
// Debug and validation builds (SV_VALIDATE) check that only ids in use are freed; release builds trust the
// caller and keep nothing but the stack.
#include <cstdint>
#include <vector>

#if !defined(NDEBUG) || defined(SV_VALIDATE)
#include <cstdio>
#include <cstdlib>
#define SV_IDPOOL_CHECKS 1
#endif

namespace platform {

class IdPool {
public:
    // An id not in use: a freed one when there is one, else the next new one (0, 1, 2, ...).
    uint32_t Acquire() {
        uint32_t id;
        if (!free_.empty()) {
            id = free_.back();
            free_.pop_back();
        } else {
            id = count_++;
        }
#ifdef SV_IDPOOL_CHECKS
        if (live_.size() < count_) live_.resize(count_, false);
        Check(!live_[id], "acquired an id already in use");
        live_[id] = true;
#endif
        return id;
    }

    void Release(uint32_t id) {
#ifdef SV_IDPOOL_CHECKS
        Check(id < count_ && live_[id], "released an id that is not in use");
        live_[id] = false;
#endif
        free_.push_back(id);
    }

    // Ids ever handed out: every id in use is below this.
    uint32_t count() const { return count_; }
    uint32_t inUse() const { return count_ - static_cast<uint32_t>(free_.size()); }

    void Reserve(uint32_t n) { free_.reserve(n); }
    void Clear() {
        free_.clear();
        count_ = 0;
#ifdef SV_IDPOOL_CHECKS
        live_.clear();
#endif
    }

private:
#ifdef SV_IDPOOL_CHECKS
    static void Check(bool ok, const char* what) {
        if (ok) return;
        std::fprintf(stderr, "IdPool: %s\n", what);
        std::abort();
    }
    std::vector<bool> live_;
#endif
    std::vector<uint32_t> free_;
    uint32_t count_ = 0;
};

}  // namespace platform
