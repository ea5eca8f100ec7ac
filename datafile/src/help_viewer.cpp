// The help file of a program: index loading and topic reading.
#include <algorithm>
#include <cstring>

#include "datafile/collate.h"
#include "datafile/help.h"
#include "datafile/options.h"

namespace zano {
// Safe to call twice. loaded_, index_ and found_path_ stay as they are, so reopen() can continue
// after this.
void HelpViewer::close_file() {
  if (handle_ != kNoFile) file_close(handle_);
  handle_ = kNoFile;
}

// Only records the name; nothing is opened until load_index(). An empty name, or one longer than
// kHelpMaxFileName once the extension is on, is stored as empty, which load_index() answers with
// -1.
void HelpViewer::set_file(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  close_file();
  loaded_ = false;
  index_.clear();
  found_path_.clear();
  std::string n(name);
  size_t cut = n.find_last_of("\\/");
  // The extension test looks only behind the last separator, so a dot in a directory does not
  // count: "A.B/MAIN" becomes "A.B/MAIN.HLP".
  std::string_view bare = cut == std::string::npos ? std::string_view(n) : std::string_view(n).substr(cut + 1);
  if (!n.empty() && bare.find('.') == std::string_view::npos) n += ".HLP";
  file_name_ = n.size() <= kHelpMaxFileName ? n : std::string();
}

void HelpViewer::set_topic(int row, int col, int width, std::string_view topic) {
  topic_ = help_name(topic);
  topic_row_ = row;
  topic_col_ = col;
  topic_width_ = width;
}

// Old state is dropped first, so a failure leaves no open file and an empty index. On success the
// file stays open for read_topic().
int HelpViewer::load_index() {
  close_file();
  loaded_ = false;
  index_.clear();
  if (file_name_.empty()) return -1;
  std::string found;
  FileHandle h = file_open_along_path(file_name_, kOpenRead, search_dirs_, &found);
  if (h == kNoFile) return -1;
  // Until all checks pass, only the local h holds the file, so each later failure has to close it
  // here.
  auto fail = [&] {
    file_close(h);
    return -1;
  };
  uint8_t head[kHelpHeaderSize];
  HelpFileHeader fh;
  if (!file_read_exact(h, head, sizeof head) || !help_parse_header(head, sizeof head, &fh)) return fail();
  if (fh.signature != kHelpSignatureOlder && fh.signature != kHelpSignatureNewer) return fail();
  if (fh.index_offset < kHelpMinIndexOffset) return fail();
  int64_t size = file_seek(h, 0, 2);
  if (size < 0) return fail();
  // The index runs from index_offset to the end of the file. An offset at or past the end gives no
  // entries, and a partial entry at the end is ignored.
  uint64_t bytes = uint64_t(size) > fh.index_offset ? uint64_t(size) - fh.index_offset : 0;
  uint64_t count = bytes / kHelpIndexEntrySize;
  if (count > kHelpMaxIndexEntries) return fail();  // our bound in place of "out of memory"
  std::vector<uint8_t> raw(size_t(count) * kHelpIndexEntrySize);
  if (count > 0) {
    if (file_seek(h, fh.index_offset, 0) < 0 || !file_read_exact(h, raw.data(), raw.size())) return fail();
  }
  index_ = help_parse_index(raw.data(), raw.size());
  handle_ = h;
  found_path_ = found;
  form_ = fh.signature == kHelpSignatureOlder ? HelpForm::kOlder : HelpForm::kNewer;
  loaded_ = true;
  return 0;
}

// The binary search needs index_ in collated_compare order, the order in which help_write_file()
// sorts it.
int HelpViewer::find(const HelpName& name) const {
  // The first entry not lower than the name; found when equal.
  size_t lo = 0, hi = index_.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (collated_compare(index_[mid].name.data(), kHelpNameSize, name.data(), kHelpNameSize) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < index_.size() &&
      collated_compare(index_[lo].name.data(), kHelpNameSize, name.data(), kHelpNameSize) == 0)
    return int(lo);
  return -1;
}

bool HelpViewer::read_topic(uint32_t offset, HelpTopic* out) const {
  if (handle_ == kNoFile) return false;
  uint8_t head[kHelpTopicHeaderSize];
  if (file_seek(handle_, offset, 0) < 0 || !file_read_exact(handle_, head, sizeof head)) return false;
  // Bytes 0-1 and 2-3 are the two stream sizes, low byte first, and byte 10 is the link code.
  // Together they tell how much follows the header.
  size_t rest = help_links_size(head[10]) + size_t(head[0] | (head[1] << 8)) + size_t(head[2] | (head[3] << 8));
  std::vector<uint8_t> buf(sizeof head + rest);
  std::memcpy(buf.data(), head, sizeof head);
  if (rest > 0 && !file_read_exact(handle_, buf.data() + sizeof head, rest)) return false;
  return help_parse_topic(buf.data(), buf.size(), out);
}

// Uses the path load_index() found, so the directories are not searched again and the index in
// memory still belongs to the file.
bool HelpViewer::reopen() {
  if (handle_ == kNoFile && loaded_) handle_ = file_open(found_path_, kOpenRead);
  return handle_ != kNoFile;
}

// An entry outside the index, such as the -1 of find(), is ignored.
void HelpViewer::remember_link(int entry, int link) {
  if (entry >= 0 && size_t(entry) < index_.size()) index_[size_t(entry)].last_link = uint8_t(link);
}

// Created at the first call and never deleted, so it stays usable while other statics are
// destroyed at exit.
HelpViewer& help_viewer() {
  static HelpViewer* v = new HelpViewer;
  return *v;
}

void help_set_file(std::string_view name) { help_viewer().set_file(name); }
void help_set_topic(int row, int col, int width, std::string_view topic) {
  help_viewer().set_topic(row, col, width, topic);
}
int help_load_index() { return help_viewer().load_index(); }

}  // namespace zano
