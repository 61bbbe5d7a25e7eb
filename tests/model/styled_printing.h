/*
 * Overloads PrintTo beside each argument's type, so that gtest finds them by argument-dependent
 * lookup when a check fails.
 */
#pragma once
// Readable gtest output for styled text values.
#include <ostream>

#include "app/model/styled.h"

namespace plumwick {

inline void PrintTo(const Mark& mark, std::ostream* os) {
  *os << mark.toString().toStdString();
}
inline void PrintTo(const Styled& styled, std::ostream* os) {
  *os << styled.toString().toStdString();
}
inline void PrintTo(const TextLine& line, std::ostream* os) {
  *os << "(" << line.start << ", " << line.end << ")";
}

}  // namespace plumwick

// Qt may be built inside a namespace, and the overload must follow QString there.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
