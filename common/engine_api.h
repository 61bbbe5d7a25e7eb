#pragma once
// What the host hands the application module at start, and the module's one
// C entry point. Both sides are built by this project with one toolchain, so
// the record may carry C++ types.
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace plumwick {
class BinaryMessenger;

inline constexpr char openChannelName[] = "ch.orvo.plumwick/open";
inline constexpr char filesChannelName[] = "ch.orvo.plumwick/files";

struct EngineApi {
  int version = 1;
  std::vector<std::string> arguments;  // UTF-8, without the program
  QWidget* view = nullptr;             // the window's content area; the module fills it
  BinaryMessenger* messenger = nullptr;
  // Filled by the module: asked when the window is to close; calls `allow`
  // once the process may end.
  std::function<void(std::function<void()> allow)> exitRequested;
};

}  // namespace plumwick

// The module's entry point: true when it has filled the view.
extern "C" bool plumwick_app_main(plumwick::EngineApi* engine);
using PlumwickAppMain = bool (*)(plumwick::EngineApi*);
