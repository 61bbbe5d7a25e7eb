/*
 * Checks how a colour scheme reading becomes a dark or light title bar. TitleBarTheme asks the
 * probe on each apply() and passes the opposite of "light" to the hint; fakes on both sides supply
 * the answer and record the result.
 */
#include "host/title_bar_theme.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace plumwick::host {
namespace {

// Answers at once, or keeps the callback in pending so that a test can deliver the answer later.
class FakeProbe : public ThemeProbe {
 public:
  std::optional<bool> light;
  std::function<void(std::optional<bool>)> pending;
  bool answerLater = false;
  void readLightTheme(std::function<void(std::optional<bool>)> done) override {
    if (answerLater)
      pending = std::move(done);
    else
      done(light);
  }
};

class FakeHint : public TitleBarHint {
 public:
  std::vector<bool> set;
  void setDark(QWidget&, bool dark) override { set.push_back(dark); }
};

TEST(TitleBarTheme, PortalSchemeNumbers) {
  EXPECT_EQ(lightFromColorScheme(1u), false);
  EXPECT_EQ(lightFromColorScheme(2u), true);
  // 0 counts as light, while an unknown number or no reading gives no answer at all.
  EXPECT_EQ(lightFromColorScheme(0u), true);
  EXPECT_EQ(lightFromColorScheme(5u), std::nullopt);
  EXPECT_EQ(lightFromColorScheme(std::nullopt), std::nullopt);
}

TEST(TitleBarTheme, FollowsTheSchemeReadEachTime) {
  QWidget window;
  auto probe = std::make_shared<FakeProbe>();
  auto hint = std::make_shared<FakeHint>();
  TitleBarTheme theme(&window, probe, hint);
  probe->light = false;
  theme.apply();
  probe->light = true;
  theme.apply();
  probe->light = std::nullopt;  // unreadable: the title bar is left alone
  theme.apply();
  // Three readings but two calls: light false sets dark true, light true sets dark false, and the
  // empty reading sets nothing.
  EXPECT_EQ(hint->set, (std::vector<bool>{true, false}));
}

TEST(TitleBarTheme, ReadingAfterTheWindowWentIsDropped) {
  auto probe = std::make_shared<FakeProbe>();
  auto hint = std::make_shared<FakeHint>();
  probe->answerLater = true;
  {
    auto* window = new QWidget;
    auto* theme = new TitleBarTheme(window, probe, hint);
    theme->apply();
    delete window;  // takes the theme with it
  }
  // The callback outlives both window and theme, so it has to notice that they are gone before
  // using either.
  probe->pending(false);
  EXPECT_TRUE(hint->set.empty());
}

}  // namespace
}  // namespace plumwick::host
