/*
 * Rethrows the stored exception to find its type and text; `e` must not be null.
 */
#include "app/base/error_text.h"

namespace plumwick {

QString errorText(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

}  // namespace plumwick
