#pragma once
// A pool of inactive scene objects made from one template: `Get` hands one out (making a new one
// only when none is free, and keeping it afterwards), `Free` takes it back. The pool fills itself
// one object per frame, so a large pool never stalls a frame. Objects are never destroyed.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/GameError.h"
#include "base/Log.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Task.h"

template <typename T>
class ObjectPool {
public:
    // Called on every object the pool makes, before it is first handed out (the bullets' look).
    using InitClone = void (*)(T& object, int32_t arg);

    // A copy of the handed-out objects at one moment; the caller may free them while walking it.
    // Copies go into buffers kept by the pool, so taking one does not allocate.
    class Snapshot {
    public:
        Snapshot(ObjectPool& pool) : pool_(&pool) {
            buffer_ = pool.snapshotDepth_ < kSnapshotBuffers ? &pool.snapshots_[pool.snapshotDepth_] : &fallback_;
            pool.snapshotDepth_ += 1;
            buffer_->assign(pool.activatedList.begin(), pool.activatedList.end());
        }
        ~Snapshot() { pool_->snapshotDepth_ -= 1; }
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

        auto begin() const { return buffer_->begin(); }
        auto end() const { return buffer_->end(); }
        size_t size() const { return buffer_->size(); }
        T* operator[](size_t i) const { return (*buffer_)[i]; }

    private:
        ObjectPool* pool_;
        std::vector<T*>* buffer_;
        std::vector<T*> fallback_;
    };

    // Makes the container "POOL_<path>" under `parent`, the source object, and starts the fill
    // task on `owner`.
    void Initialize(std::string_view templatePath, int32_t count, platform::GameObject* parent,
                    platform::Component& owner, InitClone initClone = nullptr, int32_t initArg = 0) {
        templatePath_ = std::string(templatePath);
        container = &platform::Scene::CreateObject("POOL_" + templatePath_, parent);
        platform::GameObject* made = platform::Scene::Instantiate(templatePath_, container);
        if (!made) {
            throw GameError("[ObjectPool] no template \"" + templatePath_ + "\" (" +
                            (platform::Resources::Root() / "scenes" / (templatePath_ + ".json")).string() +
                            " does not exist)");
        }
        made->SetActive(false);
        source = EnsureComponent(*made);
        maxAmount = count;
        initClone_ = initClone;
        initArg_ = initArg;
        poolStack.reserve(static_cast<size_t>(count) * 2);
        activatedList.reserve(static_cast<size_t>(count) * 2);
        for (auto& s : snapshots_) s.reserve(static_cast<size_t>(count) * 2);
        filling_ = true;
        owner.StartTask(FillTask());
    }

    T* Get() {
        T* object = nullptr;
        if (!poolStack.empty()) {
            object = poolStack.back();
            poolStack.pop_back();
        } else {
            object = MakeClone();
            maxAmount += 1;
        }
        activatedList.push_back(object);
        return object;
    }

    void Free(T* object) {
        if (!object || !object->gameObject().activeInHierarchy()) return;
        platform::GameObject& go = object->gameObject();
        go.SetParent(container);
        go.SetActive(false);
        poolStack.push_back(object);
        for (auto it = activatedList.begin(); it != activatedList.end(); ++it) {
            if (*it == object) {
                activatedList.erase(it);
                break;
            }
        }
    }

    Snapshot ActivatedSnapshot() { return Snapshot(*this); }
    const std::vector<T*>& ActivatedList() const { return activatedList; }
    bool Filling() const { return filling_; }

    // Gives every free object a new look, one per frame (bullets only).
    void ChangeLook(platform::Component& owner, int32_t arg) {
        initArg_ = arg;
        owner.StartTask(RestyleTask(arg));
    }

    platform::GameObject* container = nullptr;
    T* source = nullptr;
    int32_t maxAmount = 0;
    std::vector<T*> poolStack;      // free objects; the last freed is handed out first
    std::vector<T*> activatedList;  // handed out, in the order handed out

private:
    static constexpr int kSnapshotBuffers = 4;

    static T* EnsureComponent(platform::GameObject& object) {
        T* component = object.GetComponent<T>();
        if (!component) component = &object.AddComponent<T>();
        return component;
    }

    T* MakeClone() {
        platform::GameObject* clone = &platform::Scene::Instantiate(source->gameObject(), container);
        clone->SetActive(false);
        clone->SetLocalPosition(platform::Vec2{0, 0});
        T* object = EnsureComponent(*clone);
        if (initClone_) initClone_(*object, initArg_);
        return object;
    }

    platform::Task FillTask() {
        poolStack.clear();
        for (int32_t counter = 0; counter < maxAmount; ++counter) {
            poolStack.push_back(MakeClone());
            co_await platform::EndOfFrame{};
        }
        filling_ = false;
    }

    platform::Task RestyleTask(int32_t arg) {
        std::vector<T*> restyled;
        restyled.reserve(poolStack.capacity());
        while (!poolStack.empty()) {
            T* object = poolStack.back();
            poolStack.pop_back();
            if (initClone_) initClone_(*object, arg);
            restyled.push_back(object);
            co_await platform::EndOfFrame{};
        }
        // Objects freed meanwhile went onto the emptied stack; keep them too.
        restyled.insert(restyled.end(), poolStack.begin(), poolStack.end());
        poolStack.swap(restyled);
    }

    std::string templatePath_;
    InitClone initClone_ = nullptr;
    int32_t initArg_ = 0;
    bool filling_ = false;
    std::array<std::vector<T*>, kSnapshotBuffers> snapshots_;
    int snapshotDepth_ = 0;
};
