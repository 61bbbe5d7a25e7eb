#pragma once
// Qt's animations on a clock that moves only when a test moves it.
#include <QAnimationDriver>
#include <QCoreApplication>

namespace plumwick::test {

class AnimationClock : public QAnimationDriver {
 public:
  AnimationClock() { install(); }
  ~AnimationClock() override { uninstall(); }
  qint64 elapsed() const override { return now; }
  // Moves the clock on and lets every running animation catch up.
  void step(int ms) {
    // Animations started since the last step begin now, not at the next
    // tick: their start passes through queued calls.
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      advance();
    }
    now += ms;
    advance();
  }

 private:
  qint64 now = 0;
};

}  // namespace plumwick::test
