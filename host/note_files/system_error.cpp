#include "host/note_files/system_error.h"

#include <cstring>

namespace plumwick::host {

QString systemErrorText(const SystemError& error) {
  QString message = error.message;
  while (!message.isEmpty() && message.back().isSpace()) message.chop(1);
  return message + " (" + QString::number(error.code) + ")";
}

SystemError errnoError(int error) {
  char buffer[256] = {};
  // The GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return {QString::fromLocal8Bit(text), -error};
}

}  // namespace plumwick::host
