/*
 * Counts under one mutex how many unfinished jobs hold each key, so that a key shared by two jobs
 * stays busy until the second one removes it.
 */
#include "app/library/library_worker.h"

namespace plumwick {

void LibraryWorker::Marks::add(const QStringList& keys) {
  std::lock_guard g(lock);
  for (const QString& k : keys) ++counts[k];
}

void LibraryWorker::Marks::remove(const QStringList& keys) {
  std::lock_guard g(lock);
  for (const QString& k : keys) {
    const auto it = counts.find(k);
    if (it != counts.end() && --it->second <= 0) counts.erase(it);
  }
}

bool LibraryWorker::Marks::busy(const QString& key) const {
  std::lock_guard g(lock);
  return counts.count(key) > 0;
}

}  // namespace plumwick
