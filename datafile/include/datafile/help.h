// Help files: the reader of topics (windows of coloured text with links to
// other topics) and of the index of topic names, the window's placement and
// image, and the links' neighbours; docs/help-files.md gives the bytes. The
// window on a screen and its key loop are the run time's
// (runtime/help_screen.h).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/fileio.h"

namespace zano {

// ---- The file format ----------------------------------------------------

inline constexpr uint16_t kHelpSignatureOlder = 0x49DE;
inline constexpr uint16_t kHelpSignatureNewer = 0x49E0;
inline constexpr size_t kHelpHeaderSize = 6;
inline constexpr uint32_t kHelpMinIndexOffset = 7;
inline constexpr size_t kHelpIndexEntrySize = 12;
inline constexpr size_t kHelpTopicHeaderSize = 11;
inline constexpr size_t kHelpShortLinkSize = 10;
inline constexpr size_t kHelpLinkSize = 14;
inline constexpr size_t kHelpNameSize = 8;

// The older form codes (character, attribute) pairs in 2-byte units; the
// newer form codes characters, then attributes, in 1-byte units.
enum class HelpForm { kOlder, kNewer };

// An 8-character topic name, upper case, blank-padded.
using HelpName = std::array<char, kHelpNameSize>;
// The first 8 characters of `topic`, upper-cased through the case lists and
// blank-padded.
HelpName help_name(std::string_view topic);
std::string help_name_text(const HelpName& name);  // the 8 characters as a string

struct HelpFileHeader {
  uint16_t signature = 0;
  uint32_t index_offset = 0;
};

// One index entry; last_link lives only in memory: the number (from 1) of the
// link last followed from the topic, 0 = none.
struct HelpIndexEntry {
  HelpName name{};
  uint32_t offset = 0;
  uint8_t last_link = 0;
};

// Row bit 7: the window always stands at this row and the next byte's column.
inline constexpr uint8_t kHelpFixedPlace = 0x80;

struct HelpTopicHeader {
  uint16_t stream1_size = 0;  // coded sizes
  uint16_t stream2_size = 0;
  std::array<uint8_t, 2> skipped{};
  uint8_t height = 0;
  uint8_t width = 0;
  uint8_t row = 0;
  uint8_t column = 0;
  uint8_t link_count = 0;  // 0 none, 1 one short link, c >= 2: c - 1 full links
};

// Link attribute flags.
inline constexpr uint8_t kHelpLinkKeepSelected = 0x01;
inline constexpr uint8_t kHelpAttrSwap = 0x02;
inline constexpr uint8_t kHelpAttrIntense = 0x04;
inline constexpr uint8_t kHelpAttrBlink = 0x08;
// Cell flags of the newer form.
inline constexpr uint8_t kHelpCellFromScreen = 0x20;
inline constexpr uint8_t kHelpCellKeepAttr = 0x40;

// A link as stored. A short link (placed = false) holds only the flags, the
// hot-key letter and the target; it has no place on the screen.
struct HelpLink {
  bool placed = true;
  uint8_t row = 0;  // within the window, from 0
  uint8_t column = 0;
  uint8_t length = 0;
  uint8_t selected_attr = 0;
  uint8_t flags = 0;
  uint8_t hot_key = ' ';  // blank: the first non-blank character of the link text
  HelpName target{};
};

// A topic as stored: header, links and the two coded streams.
struct HelpTopic {
  HelpTopicHeader header;
  std::vector<HelpLink> links;
  std::vector<uint8_t> stream1;
  std::vector<uint8_t> stream2;
};

bool help_parse_header(const uint8_t* data, size_t size, HelpFileHeader* out);
// The entries of an index of `size` bytes; a trailing partial entry is ignored.
std::vector<HelpIndexEntry> help_parse_index(const uint8_t* data, size_t size);
// Bytes of the links that follow a topic header with this link count.
size_t help_links_size(uint8_t link_count);
// A topic from its bytes; false when they end before the header, the links or
// the streams it announces.
bool help_parse_topic(const uint8_t* data, size_t size, HelpTopic* out);

// Decodes n coded bytes into out, writing at most out_size bytes (the window
// the stream fills). Returns the bytes written. An escape cut off by the end
// of the coded bytes is dropped.
size_t help_rle_decode(HelpForm form, const uint8_t* coded, size_t n, uint8_t* out,
                       size_t out_size);

// ---- Screen cells and attributes ----------------------------------------

inline constexpr int kHelpScreenRows = 25;
inline constexpr int kHelpScreenCols = 80;

struct HelpCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const HelpCell&) const = default;
};
using HelpScreenImage = std::array<HelpCell, kHelpScreenRows * kHelpScreenCols>;

// Foreground and background (the 3-bit colour fields) swapped; intensity and
// blink stay in place.
uint8_t help_swap_attribute(uint8_t attr);
// An attribute made from `screen_attr` by the flag bits 0x04 (adds
// intensity), 0x08 (adds blink) and 0x02 (swaps the colours).
uint8_t help_cell_attribute(uint8_t screen_attr, uint8_t flags);
// A colour attribute as a monochrome display shows it: light on dark, dark on
// light (a coloured background), or dark on dark; intensity and blink kept.
uint8_t help_mono_attribute(uint8_t attr);
// Older-form monochrome cell flags in newer-form bits (0x10 -> 0x04,
// 0x20 -> 0x08, 0x08 -> 0x01, 0x40 -> 0x02).
uint8_t help_mono_flags(uint8_t older_flags);

// Where a window stands: top-left corner, rows 1-25 and columns 1-80.
struct HelpPlace {
  int row = 1;
  int col = 1;
};
// The window's place for a field at (row, col) of `width` columns; always
// clamped so that as much of the window as fits lies on the 80 x 25 screen.
HelpPlace help_place_window(const HelpTopicHeader& header, int field_row, int field_col,
                            int field_width);

// The window's cells, row by row (width x height), from the decoded streams:
// cells flagged so take character or attribute from `under` (the screen the
// window covers; cells off the screen count as blank light grey). With
// `mono`, attributes are made for a monochrome display. Streams shorter than
// the window leave blank cells of attribute 0.
std::vector<HelpCell> help_compose_image(HelpForm form, const HelpTopic& topic, HelpPlace place,
                                         const HelpScreenImage& under, bool mono);

// A link on the screen, with its neighbours (indexes into the list, -1 none).
struct HelpScreenLink {
  bool placed = true;
  int row = 0;  // screen row and column of its first character
  int col = 0;
  int length = 0;
  uint8_t normal_attr = 0x07;
  uint8_t selected_attr = 0x70;
  uint8_t hot_key = 0;  // upper case; 0 = none
  HelpName target{};
  int up = -1, down = -1, left = -1, right = -1;
};

// (|r1 - r2| * 80 / 25, truncated)^2 + (c1 - c2)^2.
long help_link_distance(int r1, int c1, int r2, int c2);
// The selected attribute of a link over `normal` (the attribute under it).
uint8_t help_link_selected_attribute(const HelpLink& link, uint8_t normal, bool mono);
// Fills in the four neighbours of every placed link.
void help_link_neighbours(std::vector<HelpScreenLink>& links);

// ---- The help file of a program -------------------------------------------

// Our bounds in place of the free-memory checks: an index at most 32,767
// entries, a file name at most 78 characters.
inline constexpr size_t kHelpMaxIndexEntries = 32767;
inline constexpr size_t kHelpMaxFileName = 78;

// The state of the help of one program: the help file, the index once loaded,
// the remembered topic and place, and each topic's last link followed. The
// run time's help_show (runtime/help_screen.h) shows its topics.
class HelpViewer {
 public:
  HelpViewer() = default;
  ~HelpViewer() { close_file(); }
  HelpViewer(const HelpViewer&) = delete;
  HelpViewer& operator=(const HelpViewer&) = delete;

  // Directories searched for the help file, in order (see file_open_along_path).
  void set_search_dirs(std::vector<std::string> dirs) { search_dirs_ = std::move(dirs); }
  // help_set_file: trailing blanks dropped, ".HLP" added when the name has
  // no extension; forgets a loaded index. A name over 78 characters is
  // refused (there is then no help file).
  void set_file(std::string_view name);
  // help_set_topic: the topic and the place of the field that F1 hands on.
  void set_topic(int row, int col, int width, std::string_view topic);
  // help_load_index: 0, or -1 with the file closed.
  int load_index();
  // The file of a loaded index open again for reading topics: false when it
  // cannot be opened (it was removed meanwhile).
  bool reopen();
  // Closes the file (the index stays loaded).
  void close_file();
  // The link (from 1) last followed from index entry `entry`.
  void remember_link(int entry, int link);
  int topic_row() const { return topic_row_; }
  int topic_col() const { return topic_col_; }
  int topic_width() const { return topic_width_; }

  const std::string& file_name() const { return file_name_; }
  const std::string& found_path() const { return found_path_; }
  bool index_loaded() const { return loaded_; }
  const std::vector<HelpIndexEntry>& index() const { return index_; }
  HelpForm form() const { return form_; }
  const HelpName& topic() const { return topic_; }
  // The index entry of a topic name, or -1.
  int find(const HelpName& name) const;
  // Reads a topic at a file offset through the open handle.
  bool read_topic(uint32_t offset, HelpTopic* out) const;

 private:

  std::vector<std::string> search_dirs_{"."};
  std::string file_name_;
  std::string found_path_;
  FileHandle handle_ = kNoFile;
  bool loaded_ = false;
  HelpForm form_ = HelpForm::kNewer;
  std::vector<HelpIndexEntry> index_;
  HelpName topic_{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  int topic_row_ = 1, topic_col_ = 1, topic_width_ = 0;
};

// The program's help file (never destroyed, so no file is closed during
// exit) and the operations by their names.
HelpViewer& help_viewer();
void help_set_file(std::string_view name);
void help_set_topic(int row, int col, int width, std::string_view topic);
int help_load_index();

}  // namespace zano
