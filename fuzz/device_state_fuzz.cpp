// The device state file and the pen style stored in it: any file loads
// (a bad one as empty), every reader answers or throws DeviceStateError, the
// writers work on what was loaded, and what they wrote loads again.
#include <QDir>
#include <QFile>

#include "app/base/device_state.h"
#include "app/base/json_text.h"
#include "app/model/pen_style.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

namespace {

void checkPen(const std::optional<nlohmann::ordered_json>& map, const QByteArray& input) {
  const PenStyle pen = PenStyle::fromJson(map);
  FUZZ_CHECK(pen.size >= 0.5 && pen.size <= 20, input);
  FUZZ_CHECK(pen.marker >= 4 && pen.marker <= 40, input);
  FUZZ_CHECK(PenStyle::fromJson(pen.toJson()) == pen, input);
}

template <class Fn>
void reading(Fn fn) {
  try {
    fn();
  } catch (const DeviceStateError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::startCoreApp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  try {
    checkPen(parseJson(bytes), bytes);
  } catch (const JsonError&) {
  }

  const QString folder = fuzz::scratchFolder() + "/state";
  fuzz::removeTree(folder);
  QDir().mkpath(folder);
  {
    QFile f(folder + "/state.json");
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) fuzz::fail("cannot write the state file");
  }
  bool counted = false;
  {
    const std::shared_ptr<DeviceState> state = DeviceState::loadNow(folder);
    reading([&] { (void)state->last(); });
    reading([&] { (void)state->space(); });
    reading([&] { (void)state->tabs(); });
    reading([&] { (void)state->view("n"); });
    reading([&] { (void)state->pins("pen"); });
    reading([&] { (void)state->counter("opened"); });
    reading([&] { checkPen(state->penStyle(), bytes); });
    // Each writer copies the loaded map: deep or odd values must survive it.
    reading([&] { state->useTab("n", 0xFF112233); });
    reading([&] { state->setView("n", 10, 1.5); });
    reading([&] { state->setPins("pen", {0xFF000000}); });
    reading([&] {
      state->setCounter("opened", 3);
      counted = true;
    });
    reading([&] { state->setPenStyle(PenStyle::fromJson(state->penStyle()).toJson()); });
    reading([&] { state->moved("n", "m"); });
    reading([&] { state->closeTab("m"); });
    state->flush();
  }
  const std::shared_ptr<DeviceState> again = DeviceState::loadNow(folder);
  if (counted) {
    try {
      FUZZ_CHECK(again->counter("opened") == 3, bytes);
    } catch (const DeviceStateError&) {
      fuzz::fail("a counter that was written cannot be read", bytes);
    }
  }
  return 0;
}
