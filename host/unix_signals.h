#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into an ordinary close of the window, so
// the application's exit handler runs as when the user closes it.
#include <functional>

namespace plumwick {
void closeOnTerminationSignals(std::function<void()> close);
}
