// OPTIONS.CTL bytes of any shape must parse without reading outside the block,
// and every accessor and case operation must stay within its slot.
#include <cstddef>
#include <cstdint>

#include "datafile/collate.h"
#include "datafile/options.h"

// Parses the input as an options block and reads it through its accessors, including indexes just
// outside their ranges. A block that parses is then installed process-wide, so the case folding
// and comparisons that follow run on its tables.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zano::OptionsBlock block;
  if (!zano::options_parse(data, size, block)) return 0;
  size_t total = 0;
  for (int m = 0; m <= 13; ++m) total += block.short_month(m).size() + block.long_month(m).size();
  for (int k = -1; k <= 9; ++k) total += block.disk_error_kind(k).size();
  for (int c = -1; c <= 4; ++c) total += block.disk_error_choice(c).size();
  total += block.upper_list().size() + block.lower_list().size() + block.am_word().size() +
           block.pm_word().size() + block.help_none().size() + block.help_file_missing().size() +
           block.help_no_topic().size() + block.disk_error_letters().size();
  if (block.upper_list().size() > 50 || block.lower_list().size() > 50) __builtin_trap();
  zano::options_install(block);
  for (int c = 0; c < 256; ++c) total += zano::upper_char(uint8_t(c)) + zano::lower_char(uint8_t(c));
  size_t half = size / 2;
  // The result is -1, 0 or 1; adding 1 keeps it from wrapping in the unsigned sum.
  total += size_t(zano::collated_compare(data, half, data + half, size - half) + 1);
  total += size_t(zano::collated_compare_nocase(data + half, size - half, data, half) + 1);
  // The fuzzer runs many inputs in one process, so the defaults go back before the next one.
  zano::options_install(zano::OptionsBlock());
  return total == SIZE_MAX ? 1 : 0;
}
