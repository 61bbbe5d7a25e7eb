#pragma once
// A failure of a system service as the application is told of it.
#include <QString>
#include <cstdint>

namespace plumwick::host {

struct SystemError {
  QString message;    // the system's own text
  std::int32_t code;  // negative for failures
};

// The message with trailing white space removed, a blank, and the code in
// signed decimal in parentheses: "No such file or directory (-2)".
QString systemErrorText(const SystemError& error);
// An errno value as a failure: its system text and the negated number.
SystemError errnoError(int error);

}  // namespace plumwick::host
