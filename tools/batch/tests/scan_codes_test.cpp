/*
 * Checks how key codes map to PC scan codes, the numbers that the menu scripts compare as
 * errorlevels.
 */
#include "batch/scan_codes.h"

#include <gtest/gtest.h>

#include "runtime/keys.h"

namespace zano::batch {
namespace {

TEST(ScanCodes, FunctionKeysAndOthers) {
  // F1 gives 59 and F10 gives 68; F11 and F12 do not continue the run.
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(pc_scan_code(key::fn(n)), 58 + n);
  EXPECT_EQ(pc_scan_code(key::fn(11)), 133);
  EXPECT_EQ(pc_scan_code(key::fn(12)), 134);
  EXPECT_EQ(pc_scan_code(key::shift_fn(1)), 84);
  EXPECT_EQ(pc_scan_code(key::kEsc), 1);
  EXPECT_EQ(pc_scan_code(key::kEnter), 28);
  // The scan code names the key and not the character, so both cases of a letter share one.
  EXPECT_EQ(pc_scan_code('a'), 30);
  EXPECT_EQ(pc_scan_code('A'), 30);
  EXPECT_EQ(pc_scan_code('1'), 2);
  EXPECT_EQ(pc_scan_code(key::ctrl('c')), 46);
  EXPECT_EQ(pc_scan_code(key::kUp), 72);
  // No key but F1 to F10 gives 59 to 68.
  for (int code = 0; code < 3000; ++code) {
    if (code >= key::fn(1) && code <= key::fn(10)) continue;
    // A key that strayed into 59 to 68 would be taken by a menu for a function key.
    int s = pc_scan_code(code);
    EXPECT_TRUE(s < 59 || s > 68) << key_name(code) << " gives " << s;
  }
}

}  // namespace
}  // namespace zano::batch
