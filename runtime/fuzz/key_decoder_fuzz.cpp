// Terminal bytes from anywhere: the decoder must never crash, always make
// progress, and give only codes the screens know.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "runtime/key_decoder.h"
#include "runtime/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zano::KeyDecoder d(50);
  int64_t now = 0;
  size_t i = 0;
  while (i < size) {
    // A byte of the input gives the chunk length and the time that passed.
    size_t n = data[i] & 15;
    now += data[i] >> 4 << 3;
    ++i;
    if (n > size - i) n = size - i;
    d.feed(data + i, n, now);
    i += n;
    for (int k; (k = d.next(now)) != zano::key::kNone;) {
      bool known = k == zano::KeyDecoder::kUnmappable || (k >= 1 && k <= 288) ||
                   zano::key::is_ctrl_letter(k) || zano::key::is_alt(k) || zano::key::is_fn(k);
      if (!known) std::abort();
    }
  }
  // Once the delay has passed, everything fed is decided.
  now += 1000;
  while (d.next(now) != zano::key::kNone) {
  }
  if (!d.empty()) std::abort();
  return 0;
}
