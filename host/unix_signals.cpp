/*
 * Carries a termination signal out of the signal handler into the Qt event loop. The handler
 * writes one byte to a socket pair, the notifier wakes on the other end, and close runs there as
 * ordinary code.
 */
#include "host/unix_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace plumwick {
namespace {

int pipeFds[2] = {-1, -1};

void onSignal(int) {
  const char b = 1;
  [[maybe_unused]] auto n = ::write(pipeFds[1], &b, 1);  // only async-signal-safe calls here
}

}  // namespace

void closeOnTerminationSignals(std::function<void()> close) {
  // Once the pair exists a further call returns here, so the first callback stays in force.
  if (pipeFds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeFds) != 0) return;
  ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
  auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [close = std::move(close)] {
    char buf[16];
    // The bytes must be read or the notifier would fire again; up to 16 waiting signals become one
    // close.
    [[maybe_unused]] auto n = ::read(pipeFds[0], buf, sizeof buf);
    close();
  });
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &sa, nullptr);
}

}  // namespace plumwick
