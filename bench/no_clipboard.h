#pragma once
// A clipboard that keeps nothing and holds nothing, so text benchmarks never
// wait on the system's.
#include <QString>
#include <functional>
#include <optional>

#include "app/formula/formula_keys.h"

namespace plumwick::bench {

class NoClipboard : public FormulaClipboard {
 public:
  void setText(const QString&) override {}
  void readText(std::function<void(std::optional<QString>)> done) override { done(std::nullopt); }
};

}  // namespace plumwick::bench
