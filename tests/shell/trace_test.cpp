/*
 * Pads the millisecond count to six columns and lets seven digits through whole.
 */
#include "app/shell/trace.h"

#include <gtest/gtest.h>

using plumwick::Trace;

TEST(Trace, LinePadsMillisecondsButNeverCuts) {
  EXPECT_EQ(Trace::line(125, "x"), "   125 ms  x");
  EXPECT_EQ(Trace::line(1234567, "x"), "1234567 ms  x");
}
