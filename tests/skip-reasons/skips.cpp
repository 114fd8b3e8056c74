/*
 * A single test that skips itself at run time, with a message.
 */
#include <gtest/gtest.h>

TEST(Skips, WithItsReason) {
  GTEST_SKIP() << "the reason of a GoogleTest skip";
}
