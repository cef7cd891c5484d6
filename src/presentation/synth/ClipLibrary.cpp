/*
 * Renders sound recipes into clips, once per path, and shares the results between threads. Preload
 * records a path with a future and queues the matching promise; a single worker thread takes jobs
 * in order and fulfils them. Load returns a finished clip, waits for one being rendered, or does
 * the rendering itself. One mutex guards the entries, the queue and the flags, but is released
 * while a clip renders so other callers aren't held up.
 */
#include "presentation/synth/ClipLibrary.h"

#include <algorithm>

#include "base/Log.h"
#include "platform/Resources.h"
#include "presentation/synth/Synth.h"

namespace synth {

ClipLibrary::ClipLibrary() {
    // The worker reads the resources root; touching it here makes it outlive this library at exit.
    (void)platform::Resources::Root();
}

// Queued promises are fulfilled with null so a waiting Load gets an answer instead of a
// broken-promise exception. The lock must be released before the join, since the worker needs it
// to see stopping_; a render under way finishes first.
ClipLibrary::~ClipLibrary() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto& [path, promise] : queue_) promise.set_value(nullptr);
        queue_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

ClipLibrary& ClipLibrary::Shared() {
    static ClipLibrary library;
    return library;
}

// Touches no shared state, so it runs without the lock. Missing text gives null with no error; a
// bad recipe gives null plus a message for Report.
platform::AudioClipRef ClipLibrary::Build(const std::string& path, std::string& error) {
    const auto text = platform::Resources::LoadText(path);
    if (!text) return nullptr;
    try {
        auto clip = std::make_shared<platform::AudioClip>(synth::RenderText(text->text(), text->file.string()));
        clip->name = path;
        return clip;
    } catch (const RecipeError& e) {
        error = e.what();
        return nullptr;
    }
}

void ClipLibrary::Report(Entry& entry) {
    // Called with the lock held; the log itself is only touched from the game's thread.
    if (entry.reported || entry.error.empty()) return;
    entry.reported = true;
    Log::Warning("[SoundManager] {0}", entry.error);
}

platform::AudioClipRef ClipLibrary::Load(std::string_view path) {
    std::shared_future<platform::AudioClipRef> future;
    {
        std::unique_lock lock(mutex_);
        // Still waiting in the queue: render it here rather than wait behind every clip queued before it.
        const auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const auto& job) { return job.first == path; });
        if (queued != queue_.end()) {
            // Taking the job out of the queue keeps the worker from rendering it too. Its entry
            // stays, so other callers wait on the future fulfilled below.
            auto job = std::move(*queued);
            queue_.erase(queued);
            lock.unlock();
            std::string error;
            platform::AudioClipRef clip = Build(job.first, error);
            lock.lock();
            Entry& entry = entries_[job.first];
            entry.error = std::move(error);
            ++renders_;
            job.second.set_value(clip);
            Report(entry);
            // This may have emptied the queue, which Clear waits for.
            idle_.notify_all();
            return clip;
        }
        if (auto it = entries_.find(path); it != entries_.end()) {
            future = it->second.clip;
            // The worker needs the lock to fulfil the promise, so waiting with it held would
            // deadlock.
            lock.unlock();
            platform::AudioClipRef clip = future.get();
            lock.lock();
            // Looked up again because Clear may have removed the entry while the lock was
            // released.
            if (auto again = entries_.find(path); again != entries_.end()) Report(again->second);
            return clip;
        }
    }
    std::string error;
    platform::AudioClipRef clip = Build(std::string(path), error);
    std::promise<platform::AudioClipRef> done;
    done.set_value(clip);
    std::lock_guard lock(mutex_);
    // If another thread added the path during this unlocked render, its entry stays and this clip
    // is neither kept nor counted.
    auto [it, added] = entries_.try_emplace(std::string(path));
    if (added) {
        it->second.clip = done.get_future().share();
        it->second.error = std::move(error);
        ++renders_;
        Report(it->second);
    }
    return it->second.clip.get();
}

void ClipLibrary::Preload(std::string_view path) {
    std::lock_guard lock(mutex_);
    // Entries with a null clip count as known, so a failed path isn't tried again until Clear.
    if (stopping_ || entries_.contains(path)) return;
    std::promise<platform::AudioClipRef> promise;
    entries_[std::string(path)].clip = promise.get_future().share();
    queue_.emplace_back(std::string(path), std::move(promise));
    if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
    wake_.notify_one();
}

void ClipLibrary::WorkerLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        auto [path, promise] = std::move(queue_.front());
        queue_.pop_front();
        // Set before unlocking: the queue may now be empty, and Clear would otherwise take the
        // library for idle mid-render.
        rendering_ = true;
        lock.unlock();
        std::string error;
        platform::AudioClipRef clip = Build(path, error);
        lock.lock();
        if (auto it = entries_.find(path); it != entries_.end()) it->second.error = std::move(error);
        ++renders_;
        promise.set_value(std::move(clip));
        rendering_ = false;
        idle_.notify_all();
    }
}

// Never waits for a render. True can still come with a null clip, when the render failed.
bool ClipLibrary::TryGet(std::string_view path, platform::AudioClipRef& clip) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end()) return false;
    if (it->second.clip.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    clip = it->second.clip.get();
    Report(it->second);
    return true;
}

// False for an unknown path as well as a finished one, so it doesn't promise that a clip exists.
bool ClipLibrary::Pending(std::string_view path) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(path);
    return it != entries_.end() && it->second.clip.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

int ClipLibrary::RenderCount() const {
    std::lock_guard lock(mutex_);
    return renders_;
}

// Waiting for idle keeps entries from vanishing under a queued or running job. Clips already
// handed out live on through their shared references.
void ClipLibrary::Clear() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return stopping_ || (queue_.empty() && !rendering_); });
    entries_.clear();
    renders_ = 0;
}

}  // namespace synth
