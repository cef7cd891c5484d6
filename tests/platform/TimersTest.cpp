// Delayed calls, tasks and tweens against game time and real time.
#include "EngineFixture.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/Widgets.h"

using namespace platform;
using svtest::EngineTest;
using svtest::Journal;
using Lines = std::vector<std::string>;

namespace {

// A component that owns the calls and tasks under test. Its coroutines note the frame in which
// they resume, so a test can check when a wait ended and not just that it ended.
class Host : public Component {
public:
    // The three frame fields start at -1, meaning "has not run". ScaleCase uses the same value for
    // its expected frame, so one comparison covers both a finished timer and one that must stay
    // pending.
    int callFrame = -1;
    int taskFrame = -1;
    int tweenFrame = -1;
    int ticks = 0;
    bool flag = false;

    Task WaitGame(double s) {
        co_await WaitSeconds(s);
        taskFrame = static_cast<int>(Time::frameCount());
    }
    Task WaitReal(double s) {
        co_await WaitRealSeconds(s);
        taskFrame = static_cast<int>(Time::frameCount());
    }
    // Counts before it waits, so starting the task makes ticks 1 and each frame after that adds
    // one. The loop has no exit: the task ends only when something outside it stops it.
    Task Ticker() {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    }
    Task UntilFlag() {
        // The predicate reads flag through this in later frames, so the component has to live as
        // long as the wait does.
        co_await WaitUntil([this] { return flag; });
        taskFrame = static_cast<int>(Time::frameCount());
    }
};

class TimersTest : public EngineTest {
protected:
    // The host lives in the scene, so a test that destroys its object must not use the returned
    // reference afterwards.
    Host& MakeHost() {
        GameObject& obj = Scene::CreateObject("Host");
        return obj.AddComponent<Host>();
    }
};

// One second is 60 frames; everything starts during frame 1's Update-free gap (between frames 0 and 1).
struct ScaleCase {
    const char* what;
    float timeScale;
    // Picks the clock for the task and the tween. The named call is tried on game time only and is
    // left out of the real-time cases.
    bool realTime;
    int expectedFrame;  // -1: not within 200 frames
};

class TimeScaleTest : public TimersTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(TimeScaleTest, CallsTasksAndTweensFollowTheirClock) {
    const ScaleCase& c = GetParam();
    Host& host = MakeHost();
    // Running one frame first puts the frame count at 1 when the timers start. One second then
    // ends 60 frames later, on 61. At scale 2 it takes 30 frames and ends on 31; at scale 0.5 it
    // takes 120 and ends on 121.
    headless.Advance(1);
    Time::SetTimeScale(c.timeScale);
    if (!c.realTime) host.Invoke("call", 1.0, [&] { host.callFrame = static_cast<int>(Time::frameCount()); });
    host.StartTask(c.realTime ? host.WaitReal(1.0) : host.WaitGame(1.0));
    Tween::Position(host.gameObject(), {100, 0}, 1.0f,
                    {.realTime = c.realTime, .onComplete = [&] { host.tweenFrame = static_cast<int>(Time::frameCount()); }});
    // Long enough for the slowest finishing case, frame 121, with room left to show that a paused
    // timer really stays pending.
    headless.Advance(200);
    if (!c.realTime) {
        EXPECT_EQ(host.callFrame, c.expectedFrame) << c.what;
    }
    EXPECT_EQ(host.taskFrame, c.expectedFrame) << c.what;
    EXPECT_EQ(host.tweenFrame, c.expectedFrame) << c.what;
    // A paused tween must not merely fail to complete; it must not have moved its object at all.
    if (c.expectedFrame < 0) {
        EXPECT_EQ(host.gameObject().localPosition().x, 0) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Clocks, TimeScaleTest,
                         ::testing::Values(ScaleCase{"game time at scale 1", 1.0f, false, 61},
                                           ScaleCase{"game time at scale 2", 2.0f, false, 31},
                                           ScaleCase{"game time at scale 0.5", 0.5f, false, 121},
                                           ScaleCase{"game time paused", 0.0f, false, -1},
                                           ScaleCase{"real time ignores a pause", 0.0f, true, 61},
                                           ScaleCase{"real time ignores a fast scale", 3.0f, true, 61}));

// The call needs 30 frames of running time. Frames 1 to 15 give the first half, frames 16 to 115
// are paused and count for nothing, and frames 116 to 130 give the rest, so it runs on 130.
TEST_F(TimersTest, PausedGameTimeResumesWhereItStopped) {
    Host& host = MakeHost();
    host.Invoke("call", 0.5, [&] { host.callFrame = static_cast<int>(Time::frameCount()); });
    headless.Advance(15);  // a quarter second
    Time::SetTimeScale(0);
    headless.Advance(100);
    EXPECT_EQ(host.callFrame, -1);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_GT(Time::unscaledDeltaTime(), 0.0f);
    Time::SetTimeScale(1);
    headless.Advance(15);
    EXPECT_EQ(host.callFrame, 130);
}

// "late" is made first but is due last, which separates due time from creation order. The two
// calls at 0.01 s both fall due in the first frame, as a frame lasts about 0.0167 s, and there the
// order of creation decides.
TEST_F(TimersTest, CallsDueTogetherRunByDueTimeThenByOrderMade) {
    Host& host = MakeHost();
    Lines order;
    host.Invoke("late", 0.05, [&] { order.push_back("late"); });
    host.Invoke("first", 0.01, [&] { order.push_back("first"); });
    host.Invoke("second", 0.01, [&] { order.push_back("second"); });
    headless.Advance(5);
    EXPECT_EQ(order, (Lines{"first", "second", "late"}));
}

TEST_F(TimersTest, CancelInvokeByNameOrAll) {
    Host& host = MakeHost();
    int a = 0, b = 0;
    host.Invoke("A", 0.1, [&] { ++a; });
    host.Invoke("B", 0.1, [&] { ++b; });
    EXPECT_TRUE(host.IsInvoking("A"));
    host.CancelInvoke("A");
    EXPECT_FALSE(host.IsInvoking("A"));
    EXPECT_TRUE(host.IsInvoking());
    // The calls are due after 6 frames, so 10 frames are enough for B to run and for A to have run
    // if the cancel had missed it.
    headless.Advance(10);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    host.Invoke("A", 0.1, [&] { ++a; });
    host.Invoke("B", 0.1, [&] { ++b; });
    host.CancelInvoke();
    headless.Advance(10);
    // The sum is still the single run of B from the first half: cancelling without a name dropped
    // both new calls.
    EXPECT_EQ(a + b, 1);
}

// Calls and tasks share their slots: what a cancelled call or a finished task leaves behind (a queue entry,
// a handle) must never reach whatever takes the slot next.
TEST_F(TimersTest, ASlotReusedByAnotherCallOrTaskKeepsItsOwnTimeAndHandle) {
    Host& host = MakeHost();
    int early = 0, late = 0;
    host.Invoke("early", 0.5, [&] { ++early; });
    host.CancelInvoke("early");
    host.Invoke("late", 1.0, [&] { ++late; });
    // Frame 45 lies between the cancelled call's due time, frame 30, and the new one's, frame 60.
    // A queue entry left by "early" would set off "late" here, 15 frames too soon.
    headless.Advance(45);
    EXPECT_EQ(early + late, 0) << "the cancelled call's time does not carry over to the one in its slot";
    headless.Advance(20);
    EXPECT_EQ(late, 1);

    const TaskHandle finished = host.StartTask(host.WaitGame(0.1));
    headless.Advance(10);
    EXPECT_FALSE(host.IsTaskRunning(finished));
    host.Invoke("next", 0.5, [&] { ++late; });
    const TaskHandle ticker = host.StartTask(host.Ticker());
    // The handle belongs to a task that has ended. Stopping it must do nothing, even if "next" or
    // the ticker now sits in the slot it once named.
    host.StopTask(finished);
    EXPECT_TRUE(host.IsInvoking("next"));
    EXPECT_TRUE(host.IsTaskRunning(ticker));
    EXPECT_FALSE(host.IsTaskRunning(finished));
}

TEST_F(TimersTest, ACallThatReschedulesItselfRunsOncePerPeriod) {
    // The loading screen's blinking text calls itself again every 0.6 s.
    Host& host = MakeHost();
    int blinks = 0;
    // The type is spelled out because the lambda refers to itself, which an auto variable cannot
    // do in its own initializer. It captures by reference, so blink and blinks must outlive the
    // frames run below.
    std::function<void()> blink = [&] {
        ++blinks;
        host.Invoke("blink", 0.6, blink);
    };
    host.Invoke("blink", 0.6, blink);
    // A period is 36 frames, so the runs fall on frames 36, 72, 108, 144 and 180. The fifth lands
    // on the very last frame: a period one frame too long would leave only four.
    headless.Advance(180);  // 3 s
    EXPECT_EQ(blinks, 5);
}

// Deactivating the object stops a task and pauses a tween, but a named call still comes due. Only
// the loss of its component drops it.
TEST_F(TimersTest, CallsDieWithTheirComponentButRunWhileTheObjectIsInactive) {
    Host& host = MakeHost();
    int ran = 0;
    host.Invoke("x", 0.1, [&] { ++ran; });
    host.gameObject().SetActive(false);
    headless.Advance(10);
    EXPECT_EQ(ran, 1);
    host.gameObject().SetActive(true);
    host.Invoke("x", 0.1, [&] { ++ran; });
    Scene::Destroy(host.gameObject());
    headless.Advance(10);
    EXPECT_EQ(ran, 1);
}

struct StopCase {
    const char* how;
    // A plain function pointer is enough because the lambdas in the case list capture nothing;
    // they get the host and the handle as arguments.
    void (*stop)(Host& host, TaskHandle handle);
};

class TaskStopTest : public TimersTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(TaskStopTest, ATaskStopsForGood) {
    Host& host = MakeHost();
    const TaskHandle handle = host.StartTask(host.Ticker());
    EXPECT_EQ(host.ticks, 1) << "a task runs at once up to its first wait";
    headless.Advance(3);
    EXPECT_EQ(host.ticks, 4);
    EXPECT_TRUE(host.IsTaskRunning(handle));
    GetParam().stop(host, handle);
    headless.Advance(3);
    EXPECT_EQ(host.ticks, 4) << GetParam().how;
    EXPECT_FALSE(host.IsTaskRunning(handle)) << GetParam().how;
    // Coming back does not revive it.
    host.gameObject().SetActive(true);
    // Both switches are turned back on whatever the case turned off, so that a task which was only
    // suspended would get the chance to go on counting.
    host.SetEnabled(true);
    headless.Advance(2);
    EXPECT_EQ(host.ticks, 4) << GetParam().how;
}

INSTANTIATE_TEST_SUITE_P(
    Owners, TaskStopTest,
    ::testing::Values(StopCase{"StopTask", [](Host& h, TaskHandle t) { h.StopTask(t); }},
                      StopCase{"StopAllTasks", [](Host& h, TaskHandle) { h.StopAllTasks(); }},
                      StopCase{"component disabled", [](Host& h, TaskHandle) { h.SetEnabled(false); }},
                      StopCase{"object deactivated", [](Host& h, TaskHandle) { h.gameObject().SetActive(false); }},
                      StopCase{"parent deactivated",
                               [](Host& h, TaskHandle) {
                                   // The host's own active flag is left alone here: the task has
                                   // to stop because of a change higher up in the hierarchy.
                                   GameObject& p = Scene::CreateObject("Parent");
                                   h.gameObject().SetParent(&p);
                                   p.SetActive(false);
                               }}));

// Counts its living instances in an int owned by the test, which shows whether a coroutine's
// locals were destroyed. Build it in place: an implicit copy would lower the count on destruction
// without having raised it.
class Counted {
public:
    explicit Counted(int& alive) : alive_(&alive) { ++*alive_; }
    ~Counted() { --*alive_; }
    int* alive_;
};

class Holder : public Component {
public:
    // The loop never ends, so c can be destroyed only by destroying the suspended coroutine
    // itself. The reference is kept across waits, so the int must outlive the task.
    Task HoldForever(int& alive) {
        Counted c(alive);
        for (;;) co_await NextFrame{};
    }
};

TEST_F(TimersTest, DestroyingTheOwnerDestroysTheTaskAndItsLocals) {
    GameObject& obj = Scene::CreateObject("H");
    auto& holder = obj.AddComponent<Holder>();
    int alive = 0;
    holder.StartTask(holder.HoldForever(alive));
    headless.Advance(2);
    EXPECT_EQ(alive, 1);
    Scene::Destroy(obj);
    headless.Advance(1);
    EXPECT_EQ(alive, 0);
}

class SelfStopper : public Component {
public:
    int steps = 0;
    // A coroutine may be destroyed only while it is suspended, so stopping it from its own body
    // has to wait for the next co_await. The second step therefore still runs, and the third does
    // not.
    Task HideThenGoOn() {
        ++steps;
        gameObject().SetActive(false);  // stops this very task, which is still running
        ++steps;
        co_await NextFrame{};
        ++steps;
    }
};

TEST_F(TimersTest, ATaskThatDeactivatesItsOwnObjectRunsToItsNextWaitAndEnds) {
    GameObject& obj = Scene::CreateObject("S");
    auto& s = obj.AddComponent<SelfStopper>();
    const TaskHandle h = s.StartTask(s.HideThenGoOn());
    // Both steps happened inside StartTask, because a task runs at once up to its first wait. By
    // the time the handle is returned the task has already ended.
    EXPECT_EQ(s.steps, 2);
    EXPECT_FALSE(s.IsTaskRunning(h));
    obj.SetActive(true);
    headless.Advance(3);
    EXPECT_EQ(s.steps, 2);
}

TEST_F(TimersTest, ACompletionCallbackCanChainTheNextTween) {
    // The hit squash: down to 0.9 in 0.025 s, then back to 1 in 0.025 s.
    Host& host = MakeHost();
    GameObject& body = host.gameObject();
    int done = 0;
    Tween::Scale(body, {0.9f, 0.9f}, 0.025f, {.onComplete = [&] {
                     Tween::Scale(body, {1, 1}, 0.025f, {.onComplete = [&] { ++done; }});
                 }});
    // Each tween lasts 1.5 frames and so finishes on its second. The scale is exactly 0.9 here,
    // which also shows that a tween made in a completion callback does not advance in that same
    // frame.
    headless.Advance(2);
    EXPECT_FLOAT_EQ(body.localScale().x, 0.9f);
    headless.Advance(2);
    EXPECT_FLOAT_EQ(body.localScale().x, 1.0f);
    EXPECT_EQ(done, 1);
}

TEST_F(TimersTest, TaskOnAnInactiveOwnerDoesNotStart) {
    Host& host = MakeHost();
    host.gameObject().SetActive(false);
    // The refusal shows in three ways: an empty handle, a body that did not run even to its first
    // wait, and one logged message.
    const TaskHandle handle = host.StartTask(host.Ticker());
    EXPECT_FALSE(handle);
    EXPECT_EQ(host.ticks, 0);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("not active"), std::string::npos);
}

TEST_F(TimersTest, WaitUntilChecksOncePerFrameFromTheNextFrame) {
    Host& host = MakeHost();
    host.StartTask(host.UntilFlag());
    headless.Advance(5);
    EXPECT_EQ(host.taskFrame, -1);
    // Frames 1 to 5 saw the flag false. It is set between frames, so the check in frame 6 is the
    // first that can let the task go on.
    host.flag = true;
    headless.Advance(1);
    EXPECT_EQ(host.taskFrame, 6);
}

TEST_F(TimersTest, TweenMovesLinearlyAndCompletesOnceAtItsTarget) {
    Host& host = MakeHost();
    GameObject& obj = host.gameObject();
    obj.SetLocalPosition({0, 100});
    int done = 0;
    const TweenHandle h = Tween::Position(obj, {60, 100}, 1.0f, {.onComplete = [&] { ++done; }});
    // Half of the 60 frames covers half the way, x = 30. The check allows a small error for time
    // summed frame by frame, while the end value below must be the target itself.
    headless.Advance(30);
    EXPECT_NEAR(obj.localPosition().x, 30, 1e-3);
    EXPECT_TRUE(h.IsRunning());
    headless.Advance(30);
    EXPECT_FLOAT_EQ(obj.localPosition().x, 60);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(h.IsRunning());
    headless.Advance(10);
    EXPECT_EQ(done, 1);
}

TEST_F(TimersTest, StoppedTweenStaysWhereItIsWithoutItsCallback) {
    Host& host = MakeHost();
    auto& sprite = host.gameObject().AddComponent<Sprite>();
    sprite.fillAmount = 0;
    int done = 0;
    TweenHandle h = Tween::Fill(sprite, 1, 1.0f, {.onComplete = [&] { ++done; }});
    headless.Advance(15);
    // Stopped after 15 of 60 frames, the fill keeps its quarter. The 60 frames that follow would
    // have finished the tween and called back.
    h.Stop();
    headless.Advance(60);
    EXPECT_NEAR(sprite.fillAmount, 0.25f, 1e-3);
    EXPECT_EQ(done, 0);
}

TEST_F(TimersTest, PingPongBlinkGoesThereAndBackAndEndsAtTheStart) {
    Host& host = MakeHost();
    auto& sprite = host.gameObject().AddComponent<Sprite>();
    int done = 0;
    // With pingPong each of the two loops is one leg of 30 frames: alpha is 0 at frame 30, half
    // way back at 45 and at its start again at 60. The callback comes once for the whole tween,
    // not once per leg.
    Tween::Alpha(sprite, 0, 0.5f, {.loops = 2, .pingPong = true, .onComplete = [&] { ++done; }});
    headless.Advance(30);
    EXPECT_NEAR(sprite.alpha, 0, 1e-3);
    headless.Advance(15);
    EXPECT_NEAR(sprite.alpha, 0.5f, 1e-3);
    headless.Advance(75);
    EXPECT_FLOAT_EQ(sprite.alpha, 1);
    EXPECT_EQ(done, 1);
}

TEST_F(TimersTest, TweenPausesWithItsObjectAndDiesWithIt) {
    Host& host = MakeHost();
    GameObject& obj = host.gameObject();
    float volume = 0;
    int done = 0;
    Tween::Float(obj, 0, 1, 1.0f, [&](float v) { volume = v; }, {.onComplete = [&] { ++done; }});
    headless.Advance(30);
    obj.SetActive(false);
    // The 60 inactive frames add nothing: volume stays at 0.5, and 15 more active frames bring it
    // to 0.75. Unlike a task, the tween goes on when its object returns.
    headless.Advance(60);
    EXPECT_NEAR(volume, 0.5f, 1e-3);
    obj.SetActive(true);
    headless.Advance(15);
    EXPECT_NEAR(volume, 0.75f, 1e-3);
    Scene::Destroy(obj);
    headless.Advance(60);
    EXPECT_EQ(done, 0);
    // The destroyed object's tween must also leave the running list, not just stay silent.
    EXPECT_EQ(Tween::RunningCount(), 0);
}

// At the middle, InQuad gives 0.5 squared, 0.25, and OutQuad mirrors it as 1 - 0.25. Every curve
// listed must start at 0 and end at 1, including OutBack, which passes its target on the way.
TEST_F(TimersTest, EasedTweenStartsSlowAndEndsOnTarget) {
    EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                   Ease::InOutCubic, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::OutBack}) {
        EXPECT_NEAR(Evaluate(e, 0), 0, 1e-6);
        EXPECT_NEAR(Evaluate(e, 1), 1, 1e-6);
    }
}

}  // namespace
