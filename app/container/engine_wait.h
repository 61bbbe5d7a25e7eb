#pragma once
// Waiting on this (non-engine) thread for a job of the PDF engine.
#include <QFuture>
#include <QString>
#include <type_traits>

#include "app/pdf/pdf_types.h"

namespace plumwick {

// The job's result; its own error is rethrown, and a job the engine dropped
// fails with PdfError(stopped).
template <class T>
T settle(QFuture<T> future, const QString& stopped) {
  future.waitForFinished();  // rethrows the job's own error
  if constexpr (!std::is_void_v<T>) {
    if (future.isCanceled() || future.resultCount() == 0) throw PdfError(stopped);
    return future.result();
  } else if (future.isCanceled()) {
    throw PdfError(stopped);
  }
}

}  // namespace plumwick
