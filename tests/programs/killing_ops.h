#pragma once
// The file layer of a crash test's child: it kills its own process with
// SIGKILL at the k-th point it passes; odd points lie just before an
// operation, even ones just after it.
#include <signal.h>

#include "app/base/swap_file.h"

namespace plumwick {

class KillingOps : public FileOps {
 public:
  explicit KillingOps(long killAt) : killAt(killAt) {}
  long points = 0;

  void rename(const QString& from, const QString& to) override {
    around([&] { FileOps::rename(from, to); });
  }
  void writeDurably(const QString& path, const QByteArray& bytes) override {
    around([&] { FileOps::writeDurably(path, bytes); });
  }
  void syncFile(const QString& path) override {
    around([&] { FileOps::syncFile(path); });
  }
  void syncFolder(const QString& folder) override {
    around([&] { FileOps::syncFolder(folder); });
  }
  void renameNoReplace(const QString& from, const QString& to) override {
    around([&] { FileOps::renameNoReplace(from, to); });
  }
  void makeFolder(const QString& path) override {
    around([&] { FileOps::makeFolder(path); });
  }
  void makePath(const QString& path) override {
    around([&] { FileOps::makePath(path); });
  }
  void removeTree(const QString& path) override {
    around([&] { FileOps::removeTree(path); });
  }
  QByteArray readWhole(const QString& path) override {
    QByteArray out;
    around([&] { out = FileOps::readWhole(path); });
    return out;
  }

 private:
  template <class F>
  void around(F op) {
    point();
    op();
    point();
  }
  void point() {
    if (++points == killAt) ::raise(SIGKILL);
  }
  long killAt;
};

}  // namespace plumwick
