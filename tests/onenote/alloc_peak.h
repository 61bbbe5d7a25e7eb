#pragma once
// The most memory held through operator new while a piece of work runs, so a
// test can tell that a reader's allocations follow its input, not the counts
// written inside it. Qt's own text buffers do not pass through here.
#include <cstddef>

namespace plumwick::test {

class AllocationPeak {
 public:
  AllocationPeak();
  ~AllocationPeak();
  // Bytes above what was held when the measurement began.
  std::size_t peak() const;
};

}  // namespace plumwick::test
