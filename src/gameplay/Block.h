#pragma once
// The shared base of numbered, bomb and item blocks: the pattern entry, the tag, the fall, and
// the hit and destruction clips.
#include <cstdint>

#include "data/PatternReader.h"
#include "gameplay/BlockTypeChecker.h"
#include "platform/Component.h"
#include "presentation/SoundManager.h"

// A straight fall at constant speed on game time, ended by a callback-free check: `Advance`
// returns true on the frame the fall arrives. Stopping simply forgets it, so an object that
// returns to its pool early can never be finished by an old fall.
struct LinearFall {
    float fromY = 0;
    float toY = 0;
    float seconds = 0;   // game seconds for the whole way
    float elapsed = 0;
    bool running = false;

    void Start(float from, float to, float durationSeconds) {
        fromY = from;
        toY = to;
        seconds = durationSeconds;
        elapsed = 0;
        running = true;
    }
    void Stop() { running = false; }
    // Advances by `dt` game seconds; writes the new height into `y`.
    bool Advance(float dt, float& y) {
        if (!running) return false;
        elapsed += dt;
        if (seconds <= 0 || elapsed >= seconds) {
            y = toY;
            running = false;
            return true;
        }
        y = fromY + (toY - fromY) * (elapsed / seconds);
        return false;
    }
};

class Block : public platform::Component {
    // Copies (pool clones) come from the derived kinds.
public:
    BlockTypeChecker Checker;
    BlockData data;
    float fSpeed = 0;  // lines per second, before the entry's own extra speed
    uint32_t nPlaceSerial = 0;  // grows at every placing, so markers can tell a reused block
    SoundManager::Clip sfxHitClip{};
    SoundManager::Clip sfxDestroyClip{};

    // The block's place in the play layer.
    float X() const;
    float Y() const;
    bool IsLive() const;

protected:
    void SetPosition(float x, float y);
    // Starts the fall from the current height to below the bottom edge at the block's speed.
    void StartFall(float fieldHeight);
    // Moves the block along its fall; true on the frame it arrives.
    bool AdvanceFall(float dt);

    LinearFall fall_;
};
