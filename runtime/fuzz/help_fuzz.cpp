// A help file of any bytes: the header, index and every topic are read and
// decoded, and the viewer runs a fixed round of keys over it. Nothing may be
// read or written outside the file's bytes, the decoded windows or the
// 80 x 25 screen.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "datafile/fileio.h"
#include "datafile/help.h"
#include "runtime/help_screen.h"

namespace {

using namespace zano;

// Tries each input in two ways: first its header, index and topics are parsed straight from the
// raw bytes, then the same bytes become an in-memory file that the viewer opens and shows through
// this host. The host keeps the screen in an array and plays scripted keys. A broken rule traps,
// which ends the run.
class Host : public HelpHost {
 public:
  HelpCell cell(int r, int c) const override {
    check(r, c);
    // Row by row from 1-based positions: (1, 1) is element 0, (25, 80) is 1999.
    return screen_[size_t(r - 1) * 80 + size_t(c - 1)];
  }
  void put_cell(int r, int c, HelpCell x) override {
    check(r, c);
    screen_[size_t(r - 1) * 80 + size_t(c - 1)] = x;
  }
  int read_key() override {
    static const int kKeys[] = {259, 269, 257, 266, 263, 'a', 265, 262, 260, 268, 261, 2049, 270, 'Z', 280, 2061, 263};
    // After two rounds of the 17 keys every call gives Esc, so the viewer's key loop can end.
    if (n_ >= sizeof kKeys / sizeof kKeys[0] * 2) return 256;
    return kKeys[n_++ % (sizeof kKeys / sizeof kKeys[0])];
  }
  void tone(int, int) override {}
  bool monochrome() const override { return mono_; }
  bool mono_ = false;

 private:
  static void check(int r, int c) {
    if (r < 1 || r > 25 || c < 1 || c > 80) __builtin_trap();
  }
  HelpScreenImage screen_{};
  size_t n_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HelpFileHeader h;
  // An offset equal to size leaves an empty index; a larger one would make the subtraction below
  // wrap.
  if (help_parse_header(data, size, &h) && h.index_offset <= size) {
    std::vector<HelpIndexEntry> index = help_parse_index(data + h.index_offset, size - h.index_offset);
    HelpForm form = h.signature == kHelpSignatureOlder ? HelpForm::kOlder : HelpForm::kNewer;
    HelpScreenImage under{};
    for (size_t i = 0; i < index.size() && i < 8; ++i) {
      if (index[i].offset >= size) continue;
      HelpTopic t;
      if (!help_parse_topic(data + index[i].offset, size - index[i].offset, &t)) continue;
      // Field places run off both sides of the screen: topic 0 asks for (-3, -5), topic 7 for (46,
      // 156).
      HelpPlace p = help_place_window(t.header, int(i) * 7 - 3, int(i) * 23 - 5, int(i));
      if (p.row < 1 || p.col < 1 || p.row > 25 || p.col > 80) __builtin_trap();
      std::vector<HelpCell> img = help_compose_image(form, t, p, under, i % 2 == 1);
      if (img.size() != size_t(t.header.width) * t.header.height) __builtin_trap();
    }
  }
  MemFileIo fs;
  ScopedFileIo use(fs);
  fs.add_file("h/F.HLP", std::vector<uint8_t>(data, data + size));
  HelpViewer v;
  v.set_search_dirs({"h"});
  v.set_file("F");
  if (v.load_index() == 0 && !v.index().empty()) {
    Host host;
    host.mono_ = size % 2 == 1;
    help_show(v, host, help_name_text(v.index()[0].name), 12, 40, 3);
    // The viewer must have closed its file by the time it returns.
    if (fs.open_count() != 0) __builtin_trap();
  }
  return 0;
}
