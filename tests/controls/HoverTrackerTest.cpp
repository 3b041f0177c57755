// The hover tracker's stages under a fake clock, a fake cursor and fake
// windows: which messages go to which window, and when.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "controls/HoverTracker.h"

namespace {

HWND Win(uintptr_t n) { return reinterpret_cast<HWND>(n); }

struct Sent {
  HWND window;
  uint32_t message;
  intptr_t wParam;
  intptr_t lParam;
  friend bool operator==(const Sent&, const Sent&) = default;
};

class FakeHoverHost final : public IHoverHost {
 public:
  uint32_t now = 1000;
  POINT cursor{100, 100};
  HWND under = nullptr;
  HWND captured = nullptr;
  HWND watched = nullptr;
  int moves = 0;  // PointerMoved calls
  std::set<HWND> alive;
  std::vector<Sent> sent;
  std::function<void(const Sent&)> onSend;

  uint32_t TickCount() override { return now; }
  POINT CursorPos() override { return cursor; }
  void Watch(HWND window) override { watched = window; }
  bool IsWindow(HWND window) override { return alive.count(window) > 0; }
  bool IsUnderCursor(HWND window, POINT) override { return window == under; }
  bool HasCapture(HWND window) override { return window && window == captured; }
  void PointerMoved() override { ++moves; }
  void Send(HWND window, uint32_t message, intptr_t wParam, intptr_t lParam) override {
    sent.push_back({window, message, wParam, lParam});
    if (onSend) onSend(sent.back());
  }
  std::vector<uint32_t> Messages() const {
    std::vector<uint32_t> out;
    for (const Sent& s : sent) out.push_back(s.message);
    return out;
  }
};

class HoverTrackerStages : public ::testing::Test {
 protected:
  HoverTrackerStages() : tracker(host) {
    host.alive = {Win(1), Win(2)};
    host.under = Win(1);
  }
  // Ticks of the application timer, 250 ms apart.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      host.now += 250;
      tracker.Tick();
    }
  }
  FakeHoverHost host;
  CHoverTracker tracker;
};

TEST_F(HoverTrackerStages, RestShowAndTimeOutInOrderWithTheParameters) {
  tracker.SetWindowAndParams(Win(1), 7, 9);
  Ticks(1);  // 250 ms: rested for the delay
  EXPECT_EQ(host.sent, (std::vector<Sent>{{Win(1), kHoverRest, 7, 9}}));
  EXPECT_EQ(tracker.GetStage(), 1);
  Ticks(1);  // 500 ms: more than twice the delay
  EXPECT_EQ(host.Messages(), (std::vector<uint32_t>{kHoverRest, kHoverShowTip}));
  EXPECT_EQ(tracker.GetStage(), 2);
  // The tip stays for the display time counted from the show, then goes.
  tracker.SetDisplayTime(10000);
  Ticks(40);  // exactly 10000 ms: not over yet
  EXPECT_EQ(host.sent.size(), 2u);
  Ticks(1);
  EXPECT_EQ(host.sent.back(), (Sent{Win(1), kHoverHideTip, 7, 9}));
  EXPECT_EQ(tracker.GetStage(), 4);
  // Nothing more until the mouse moves; then the whole cycle again.
  Ticks(100);
  EXPECT_EQ(host.sent.size(), 3u);
  host.cursor.x += 10;
  Ticks(1);
  EXPECT_EQ(tracker.GetStage(), 0);
  Ticks(2);
  EXPECT_EQ(host.Messages(), (std::vector<uint32_t>{kHoverRest, kHoverShowTip, kHoverHideTip, kHoverRest,
                                                    kHoverShowTip}));
}

TEST_F(HoverTrackerStages, TwoHundredMillisecondsAreNeededBeforeAnything) {
  tracker.SetWindow(Win(1));
  host.now += 199;
  tracker.Tick();
  EXPECT_TRUE(host.sent.empty());
  host.now += 1;
  tracker.Tick();
  EXPECT_EQ(host.Messages(), (std::vector<uint32_t>{kHoverRest}));
  // Stage 1 needs more than 400 ms in all.
  host.now += 200;
  tracker.Tick();
  EXPECT_EQ(host.sent.size(), 1u);
  host.now += 1;
  tracker.Tick();
  EXPECT_EQ(host.Messages(), (std::vector<uint32_t>{kHoverRest, kHoverShowTip}));
}

TEST_F(HoverTrackerStages, MovesOfMoreThanThreePixelsRestartAndHideAShownTip) {
  tracker.SetWindow(Win(1));
  // Jitter of 3 pixels on both axes is rest.
  host.cursor = POINT{103, 97};
  Ticks(2);
  EXPECT_EQ(tracker.GetStage(), 2);
  EXPECT_EQ(host.moves, 1) << "entering the window is a move, jitter is not";
  host.cursor = POINT{103, 104};  // 4 pixels below where the rest began: a move
  Ticks(1);
  EXPECT_EQ(host.moves, 2);
  EXPECT_EQ(host.Messages(), (std::vector<uint32_t>{kHoverRest, kHoverShowTip, kHoverHideTip}));
  EXPECT_EQ(tracker.GetStage(), 0);
  // A move before the tip showed sends nothing.
  Ticks(1);
  host.cursor.x += 20;
  Ticks(1);
  EXPECT_EQ(host.sent.size(), 4u);  // the second 0x844 only
  EXPECT_EQ(tracker.GetStage(), 0);
}

TEST_F(HoverTrackerStages, LeavingEndsTrackingExceptWhileTheTipShowsOrTheMouseIsCaptured) {
  tracker.SetWindowAndParams(Win(1), 1, 2);
  Ticks(1);
  host.under = Win(2);
  Ticks(1);
  EXPECT_EQ(host.sent.back(), (Sent{Win(1), kHoverLeave, 1, 2}));
  EXPECT_EQ(tracker.GetWindow(), nullptr);
  EXPECT_EQ(host.watched, nullptr);
  Ticks(3);
  EXPECT_EQ(host.sent.size(), 2u);

  // With the tip shown the window keeps the tracking (the move hides it).
  host.sent.clear();
  host.under = Win(1);
  tracker.SetWindow(Win(1));
  Ticks(2);
  host.under = nullptr;
  Ticks(1);
  EXPECT_EQ(tracker.GetWindow(), Win(1));
  EXPECT_EQ(host.Messages(), (std::vector<uint32_t>{kHoverRest, kHoverShowTip}));

  // A window holding the capture is not left, wherever the cursor is.
  host.sent.clear();
  tracker.Forget(Win(1));
  host.captured = Win(1);
  tracker.SetWindow(Win(1));
  Ticks(1);
  EXPECT_EQ(tracker.GetWindow(), Win(1));
  EXPECT_EQ(host.Messages(), (std::vector<uint32_t>{kHoverRest}));
}

TEST_F(HoverTrackerStages, ATipShownUnderCaptureIgnoresTheCursorUntilItsTimeIsOver) {
  host.captured = Win(1);
  tracker.SetWindow(Win(1));
  Ticks(2);
  EXPECT_EQ(tracker.GetStage(), 3);
  host.under = nullptr;
  host.cursor = POINT{500, 500};
  Ticks(59);  // 14750 ms of the default 15000
  EXPECT_EQ(host.Messages(), (std::vector<uint32_t>{kHoverRest, kHoverShowTip}));
  Ticks(2);
  EXPECT_EQ(host.Messages(), (std::vector<uint32_t>{kHoverRest, kHoverShowTip, kHoverHideTip}));
  EXPECT_EQ(tracker.GetStage(), 4);
}

TEST_F(HoverTrackerStages, ANewWindowTellsTheOldOneAndStartsAfresh) {
  tracker.SetWindowAndParams(Win(1), 5, 6);
  tracker.SetDisplayTime(123456);
  Ticks(2);
  host.sent.clear();
  tracker.SetWindow(Win(2));
  EXPECT_EQ(host.sent, (std::vector<Sent>{{Win(1), kHoverLeave, 5, 6}}));
  EXPECT_EQ(tracker.GetWindow(), Win(2));
  EXPECT_EQ(host.watched, Win(2));
  EXPECT_EQ(tracker.GetStage(), 0);
  EXPECT_EQ(tracker.GetWParam(), 0);
  EXPECT_EQ(tracker.GetLParam(), 0);
  EXPECT_EQ(tracker.GetDisplayTime(), kHoverDefaultDisplayTime);
  // The same window again changes nothing, not even the display time.
  tracker.SetDisplayTime(20000);
  const int moves = host.moves;
  tracker.SetWindow(Win(2));
  EXPECT_EQ(tracker.GetDisplayTime(), 20000u);
  EXPECT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.moves, moves) << "the same window again is no move";
  // A destroyed old window hears nothing.
  host.alive.erase(Win(2));
  tracker.SetWindow(Win(1));
  EXPECT_EQ(host.sent.size(), 1u);
}

TEST_F(HoverTrackerStages, NewParametersRestartTheSameWindow) {
  tracker.SetWindowAndParams(Win(1), 1, 1);
  Ticks(1);
  tracker.SetWindowAndParams(Win(1), 2, 3);
  EXPECT_EQ(tracker.GetStage(), 0);
  Ticks(2);
  EXPECT_EQ(host.sent, (std::vector<Sent>{{Win(1), kHoverRest, 1, 1}, {Win(1), kHoverRest, 2, 3},
                                          {Win(1), kHoverShowTip, 2, 3}}));
}

TEST_F(HoverTrackerStages, DestroyedAndForgottenWindowsAreDroppedSilently) {
  tracker.SetWindow(Win(1));
  tracker.Forget(Win(2));  // not the tracked one
  EXPECT_EQ(tracker.GetWindow(), Win(1));
  host.alive.erase(Win(1));
  Ticks(3);
  EXPECT_EQ(tracker.GetWindow(), nullptr);
  EXPECT_TRUE(host.sent.empty());
  tracker.Forget(nullptr);
  tracker.Tick();
  EXPECT_TRUE(host.sent.empty());
}

TEST_F(HoverTrackerStages, AWrappedClockCountsAsNoTimeAndTheWaitGoesOn) {
  host.now = 0xFFFFFF00u;
  tracker.SetWindow(Win(1));
  host.now = 50;  // wrapped: earlier than the start
  tracker.Tick();
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(tracker.GetStage(), 0);
  // The resting mouse is not stuck until the clock passes the old start.
  Ticks(2);
  EXPECT_EQ(host.Messages(), (std::vector<uint32_t>{kHoverRest, kHoverShowTip}));
}

TEST_F(HoverTrackerStages, AWindowThatTracksAnotherInItsAnswerIsNotOverruled) {
  // The leaving window's answer makes the second window the tracked one; the
  // tracker must not forget it afterwards.
  host.alive.insert(Win(3));
  tracker.SetWindow(Win(1));
  host.onSend = [&](const Sent& s) {
    if (s.window == Win(1) && s.message == kHoverLeave) tracker.SetWindow(Win(3));
  };
  host.under = nullptr;
  Ticks(1);
  EXPECT_EQ(tracker.GetWindow(), Win(3));
  EXPECT_EQ(host.watched, Win(3));
  // And during SetWindow: the old window tracks itself again in its answer.
  host.onSend = [&](const Sent& s) {
    if (s.window == Win(3) && s.message == kHoverLeave) tracker.SetWindowAndParams(Win(3), 4, 4);
  };
  tracker.SetWindowAndParams(Win(2), 8, 8);
  EXPECT_EQ(tracker.GetWindow(), Win(3));
  EXPECT_EQ(tracker.GetWParam(), 4);
}

TEST(HoverTrackerDispatch, EachMessageReachesItsMethod) {
  struct Target : IHoverTarget {
    std::vector<std::pair<int, intptr_t>> calls;
    void OnHoverLeave(intptr_t w, intptr_t) override { calls.emplace_back(0, w); }
    void OnHoverRest(intptr_t w, intptr_t) override { calls.emplace_back(1, w); }
    void OnHoverShowTip(intptr_t w, intptr_t) override { calls.emplace_back(2, w); }
    void OnHoverHideTip(intptr_t w, intptr_t) override { calls.emplace_back(3, w); }
  } target;
  for (uint32_t message : {kHoverLeave, kHoverRest, kHoverShowTip, kHoverHideTip})
    EXPECT_TRUE(DispatchHoverMessage(target, message, message, 0));
  EXPECT_FALSE(DispatchHoverMessage(target, 0x847, 0, 0));
  EXPECT_FALSE(DispatchHoverMessage(target, 0x842, 0, 0));
  EXPECT_EQ(target.calls, (std::vector<std::pair<int, intptr_t>>{{0, 0x843}, {1, 0x844}, {2, 0x845}, {3, 0x846}}));
}

}  // namespace
