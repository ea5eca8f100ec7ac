/*
 * Converts index pages to and from bytes, and builds, searches, walks and verifies the page tree
 * they form. Page 0 holds the header and page 1 the root. An entry is a 32-bit number followed by
 * key bytes; the number is a record in a leaf and a child page in an upper page. An upper entry
 * repeats the last key of its child, which steers the descent. A build fixes the level sizes
 * first, then streams sorted entries through one open page per level and writes the header last.
 * Descent, walk and verification test the header before they index pages with it.
 */
#include "datafile/key_page.h"

#include <algorithm>
#include <cstring>

#include "datafile/bytes.h"

namespace zano {

// Two base-36 digits follow ".K": 0 gives ".K00", 35 gives ".K0Z", 36 gives ".K10" and 1295 gives
// ".KZZ". From 1296 on two digits no longer suffice and the result is empty.
std::string key_file_extension(unsigned key_number) {
  if (key_number >= 36 * 36) return {};
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string ext = ".K";
  ext += digits[key_number / 36];
  ext += digits[key_number % 36];
  return ext;
}

std::string path_with_extension(std::string_view path, std::string_view extension) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  size_t stem = path.size();
  // A dot starts an extension only when it lies after the last slash: "a.b/c" has none and gets
  // the new one appended, while "a.b/c.dat" is cut before ".dat".
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) stem = dot;
  std::string out(path.substr(0, stem));
  out += extension;
  return out;
}

std::string key_file_path(std::string_view data_path, unsigned key_number) {
  return path_with_extension(data_path, key_file_extension(key_number));
}

void key_header_encode(const KeyFileHeader& h, uint8_t page[kKeyPageSize]) {
  // Clearing first gives the bytes behind the last field, from offset 35 on, a fixed zero value.
  std::memset(page, 0, kKeyPageSize);
  put_u32(page + 0, h.root_page);
  put_u32(page + 4, h.entry_count);
  put_u32(page + 8, h.page_count);
  put_u32(page + 12, h.last_entry_page);
  put_u32(page + 16, h.last_entry_record);
  put_u32(page + 20, h.first_entry_record);
  put_u32(page + kKeyHeaderReservedOffset, h.reserved);
  page[28] = h.flags;
  page[29] = h.entries_per_page;
  page[30] = h.component_count;
  // The three single bytes before it put this field at an odd offset, so it is written through the
  // byte helper and not through a wider pointer.
  put_u16(page + 31, h.entry_size);
  put_u16(page + 33, h.levels);
}

KeyFileHeader key_header_decode(const uint8_t page[kKeyPageSize]) {
  KeyFileHeader h;
  h.root_page = get_u32(page + 0);
  h.entry_count = get_u32(page + 4);
  h.page_count = get_u32(page + 8);
  h.last_entry_page = get_u32(page + 12);
  h.last_entry_record = get_u32(page + 16);
  h.first_entry_record = get_u32(page + 20);
  h.reserved = get_u32(page + 24);
  h.flags = page[28];
  h.entries_per_page = page[29];
  h.component_count = page[30];
  h.entry_size = get_u16(page + 31);
  h.levels = get_u16(page + 33);
  return h;
}

void key_page_encode(const KeyPage& p, uint8_t out[kKeyPageSize]) {
  out[0] = p.count;
  put_u32(out + 1, p.next);
  put_u32(out + 5, p.previous);
  put_u32(out + 9, p.parent);
  // The whole entry area is copied, unused slots included, so what lies behind the last counted
  // entry reaches the store too.
  std::memcpy(out + kKeyPageHeadSize, p.entries, kKeyPageRoom);
}

void key_page_decode(const uint8_t in[kKeyPageSize], KeyPage& p) {
  p.count = in[0];
  p.next = get_u32(in + 1);
  p.previous = get_u32(in + 5);
  p.parent = get_u32(in + 9);
  std::memcpy(p.entries, in + kKeyPageHeadSize, kKeyPageRoom);
}

uint32_t key_entry_number(const uint8_t* entry) { return get_u32(entry); }

// Keys are ordered as unsigned bytes from the first byte on, and keys of length 0 compare equal.
int key_bytes_compare(const uint8_t* a, const uint8_t* b, size_t key_length) {
  return key_length == 0 ? 0 : std::memcmp(a, b, key_length);
}

int key_entry_compare(const uint8_t* a, const uint8_t* b, size_t key_length) {
  int c = key_bytes_compare(a + kKeyRecordSize, b + kKeyRecordSize, key_length);
  if (c != 0) return c;
  // Equal keys are ordered by number, so records 5 and 9 under one key have a fixed order.
  // Comparing instead of subtracting matters because a 32-bit unsigned difference may not fit an
  // int.
  uint32_t ra = get_u32(a), rb = get_u32(b);
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

bool MemoryKeyPageStore::read_page(uint32_t n, uint8_t out[kKeyPageSize]) {
  // Widening before the multiplication keeps a high page number from wrapping round to a low
  // offset.
  uint64_t off = uint64_t(n) * kKeyPageSize;
  if (off + kKeyPageSize > bytes_.size()) return false;
  std::memcpy(out, bytes_.data() + off, kKeyPageSize);
  return true;
}

bool MemoryKeyPageStore::write_page(uint32_t n, const uint8_t in[kKeyPageSize]) {
  uint64_t off = uint64_t(n) * kKeyPageSize;
  // A write past the end grows the store, and pages skipped over read back as zeros: writing page
  // 3 to an empty store leaves pages 0 to 2 zeroed.
  if (off + kKeyPageSize > bytes_.size()) bytes_.resize(off + kKeyPageSize, 0);
  std::memcpy(bytes_.data() + off, in, kKeyPageSize);
  return true;
}

// Pages go out in ascending order. The first failure ends the run, with the pages before it
// already written.
bool KeyPageStore::write_pages(uint32_t first, const uint8_t* in, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (!write_page(first + uint32_t(i), in + i * kKeyPageSize)) return false;
  return true;
}

bool key_header_read(KeyPageStore& s, KeyFileHeader& h) {
  uint8_t buf[kKeyPageSize];
  if (!s.read_page(0, buf)) return false;
  h = key_header_decode(buf);
  return true;
}

bool key_header_write(KeyPageStore& s, const KeyFileHeader& h) {
  uint8_t buf[kKeyPageSize];
  key_header_encode(h, buf);
  return s.write_page(0, buf);
}

bool key_page_read(KeyPageStore& s, uint32_t n, KeyPage& p) {
  uint8_t buf[kKeyPageSize];
  if (!s.read_page(n, buf)) return false;
  key_page_decode(buf, p);
  return true;
}

bool key_page_write(KeyPageStore& s, uint32_t n, const KeyPage& p) {
  uint8_t buf[kKeyPageSize];
  key_page_encode(p, buf);
  return s.write_page(n, buf);
}

bool key_header_check(const KeyFileHeader& h, const KeyShape& shape, uint64_t file_bytes) {
  if (!key_length_ok(shape.key_length)) return false;
  // Entry size and entries per page are recomputed from the key length and must match the stored
  // values exactly, because the place of an entry in a page depends on them.
  size_t d = key_entry_size(shape.key_length);
  size_t e = key_entries_per_page(d);
  if (h.entry_size != d || h.entries_per_page != e) return false;
  if (h.flags != shape.flags || h.component_count != shape.component_count) return false;
  if (h.root_page != 1 || h.page_count == 0) return false;
  // The page count leaves out the header page, so a count of 3 needs room for 4 pages. The 64-bit
  // sum keeps a count of UINT32_MAX from wrapping to 0.
  if ((uint64_t(h.page_count) + 1) * kKeyPageSize > file_bytes) return false;
  if (h.levels == 0 || h.levels > h.page_count) return false;
  if (h.last_entry_page == 0 || h.last_entry_page > h.page_count) return false;
  // Every level above the leaves holds at least one page, so at most
  // page count - levels + 1 pages are leaves.
  if (uint64_t(h.entry_count) > (uint64_t(h.page_count) - h.levels + 1) * e) return false;
  if (h.entry_count == 0 && (h.levels != 1 || h.last_entry_record != 0 ||
                             h.first_entry_record != 0))
    return false;
  return true;
}

// Zero passes in the three links because it stands for no page. The count limit keeps loops over
// the entries inside the page.
bool key_page_check(const KeyPage& p, const KeyFileHeader& h) {
  if (p.count > h.entries_per_page) return false;
  if (p.next > h.page_count || p.previous > h.page_count || p.parent > h.page_count) return false;
  return true;
}

namespace {

// The sizes of the shared header fields the walk and descent rely on, before
// any of them is used to index a page.
bool header_usable(const KeyFileHeader& h, uint64_t store_bytes) {
  if (h.entry_size < kKeyRecordSize || h.entry_size > kKeyPageRoom) return false;
  if (h.entries_per_page == 0 || size_t(h.entries_per_page) * h.entry_size > kKeyPageRoom)
    return false;
  // A level holds at least one page, so more levels than pages cannot be right. The limit also
  // bounds the descent loops, which run once per level.
  if (h.root_page != 1 || h.page_count == 0 || h.levels == 0 || h.levels > h.page_count)
    return false;
  if ((uint64_t(h.page_count) + 1) * kKeyPageSize > store_bytes) return false;
  return true;
}

}  // namespace

// Fills path with one page per level, root first and leaf last. The leaf itself is not read here,
// and after a failure path keeps the pages reached so far.
bool key_tree_descend(KeyPageStore& s, const KeyFileHeader& h, const uint8_t* key,
                      std::vector<uint32_t>& path) {
  path.clear();
  if (!header_usable(h, s.size_bytes())) return false;
  size_t key_length = h.entry_size - kKeyRecordSize;
  uint32_t page = h.root_page;
  KeyPage p;
  for (unsigned level = h.levels; level > 1; --level) {
    path.push_back(page);
    if (!key_page_read(s, page, p) || !key_page_check(p, h) || p.count == 0) return false;
    size_t i = 0;
    // Takes the first child whose last key is not below the key, or the last child when every key
    // is below it. With upper keys 10, 20 and 30, key 15 goes to the child under 20, and 35 to the
    // one under 30. An equal key picks the leftmost child, where a run of duplicates begins.
    while (i + 1 < p.count &&
           key_bytes_compare(p.entry(i, h.entry_size) + kKeyRecordSize, key, key_length) < 0)
      ++i;
    uint32_t child = key_entry_number(p.entry(i, h.entry_size));
    if (child <= 1 || child > h.page_count) return false;
    page = child;
  }
  path.push_back(page);
  return true;
}

// Reads the leaves from left to right through their next links. Entries reach the callback as they
// are checked, so a damaged or unreadable result can come after some of them were delivered.
KeyWalkStatus key_tree_walk(KeyPageStore& s, const KeyFileHeader& h,
                            const std::function<void(const uint8_t* entry)>& each) {
  if (!header_usable(h, s.size_bytes())) return KeyWalkStatus::damaged;
  const size_t d = h.entry_size;
  const size_t key_length = d - kKeyRecordSize;
  // One flag per page number, with index 0 unused. Meeting a page twice means the links form a
  // loop, which would otherwise keep the walk from ending.
  std::vector<bool> seen(size_t(h.page_count) + 1, false);
  KeyPage p;

  // Down the first entries to the first leaf.
  uint32_t page = h.root_page;
  for (unsigned level = h.levels; level > 1; --level) {
    seen[page] = true;
    if (!key_page_read(s, page, p)) return KeyWalkStatus::unreadable;
    if (!key_page_check(p, h) || p.count == 0 || p.previous != 0) return KeyWalkStatus::damaged;
    if (page == h.root_page && (p.next != 0 || p.parent != 0)) return KeyWalkStatus::damaged;
    uint32_t child = key_entry_number(p.entry(0, d));
    if (child == 0 || child > h.page_count || seen[child]) return KeyWalkStatus::damaged;
    page = child;
  }

  // Along the leaves.
  uint8_t last[kKeyPageRoom];
  bool have_last = false;
  uint64_t total = 0;
  uint32_t first_record = 0, last_record = 0, last_page = h.levels == 1 ? h.root_page : 0;
  uint32_t previous = 0;
  while (page != 0) {
    if (page > h.page_count || seen[page]) return KeyWalkStatus::damaged;
    seen[page] = true;
    if (!key_page_read(s, page, p)) return KeyWalkStatus::unreadable;
    if (!key_page_check(p, h) || p.previous != previous) return KeyWalkStatus::damaged;
    if (h.levels == 1 && (p.next != 0 || p.parent != 0)) return KeyWalkStatus::damaged;
    for (size_t i = 0; i < p.count; ++i) {
      const uint8_t* e = p.entry(i, d);
      if (total == h.entry_count) return KeyWalkStatus::damaged;  // more entries than counted
      // Strict order also rejects a repeated entry. The previous entry is kept as a copy because p
      // is overwritten when the next leaf is read.
      if (have_last && key_entry_compare(last, e, key_length) >= 0) return KeyWalkStatus::damaged;
      if (!have_last) first_record = key_entry_number(e);
      std::memcpy(last, e, d);
      have_last = true;
      last_record = key_entry_number(e);
      last_page = page;
      ++total;
      if (each) each(e);
    }
    previous = page;
    page = p.next;
  }
  if (total != h.entry_count) return KeyWalkStatus::damaged;
  if (total > 0 && (h.first_entry_record != first_record || h.last_entry_record != last_record ||
                    h.last_entry_page != last_page))
    return KeyWalkStatus::damaged;
  return KeyWalkStatus::ok;
}

// Goes through the tree one level at a time, so a page can be held against its left and right
// neighbours, the page that named it and the key in that entry. The walk above sees just the first
// page of each upper level; this visits the others as well.
KeyWalkStatus key_tree_verify(KeyPageStore& s, const KeyFileHeader& h) {
  if (!header_usable(h, s.size_bytes())) return KeyWalkStatus::damaged;
  const size_t d = h.entry_size;
  const size_t key_length = d - kKeyRecordSize;
  std::vector<bool> seen(size_t(h.page_count) + 1, false);
  KeyPage p, child;

  // The pages of the current level, each with the page naming it and the key
  // that entry carries.
  struct Named {
    uint32_t page;
    uint32_t parent;
    std::vector<uint8_t> key;
  };
  // No entry names the root, so it starts with parent 0 and an empty key, and the empty key
  // switches off the last-key comparison.
  std::vector<Named> level = {{h.root_page, 0, {}}};
  for (unsigned depth = h.levels; depth > 1; --depth) {
    std::vector<Named> below;
    for (size_t i = 0; i < level.size(); ++i) {
      const Named& n = level[i];
      if (n.page == 0 || n.page > h.page_count || seen[n.page]) return KeyWalkStatus::damaged;
      seen[n.page] = true;
      if (!key_page_read(s, n.page, p)) return KeyWalkStatus::unreadable;
      if (!key_page_check(p, h) || p.count == 0 || p.parent != n.parent) return KeyWalkStatus::damaged;
      if (p.previous != (i == 0 ? 0 : level[i - 1].page) ||
          p.next != (i + 1 == level.size() ? 0 : level[i + 1].page))
        return KeyWalkStatus::damaged;
      if (!n.key.empty() &&
          key_bytes_compare(p.entry(p.count - 1, d) + kKeyRecordSize, n.key.data(), key_length) != 0)
        return KeyWalkStatus::damaged;
      for (size_t e = 0; e < p.count; ++e) {
        const uint8_t* entry = p.entry(e, d);
        below.push_back({key_entry_number(entry), n.page,
                         std::vector<uint8_t>(entry + kKeyRecordSize, entry + d)});
        // Stops as soon as a level names more pages than the file has, which bounds the memory a
        // damaged tree can use.
        if (below.size() > h.page_count) return KeyWalkStatus::damaged;
      }
    }
    level = std::move(below);
  }

  // The leaves: their links, parents and last keys, then the entries.
  uint8_t last[kKeyPageRoom];
  bool have_last = false;
  uint64_t total = 0;
  uint32_t first_record = 0, last_record = 0;
  for (size_t i = 0; i < level.size(); ++i) {
    const Named& n = level[i];
    if (n.page == 0 || n.page > h.page_count || seen[n.page]) return KeyWalkStatus::damaged;
    seen[n.page] = true;
    if (!key_page_read(s, n.page, child)) return KeyWalkStatus::unreadable;
    if (!key_page_check(child, h) || child.parent != n.parent) return KeyWalkStatus::damaged;
    if (child.previous != (i == 0 ? 0 : level[i - 1].page) ||
        child.next != (i + 1 == level.size() ? 0 : level[i + 1].page))
      return KeyWalkStatus::damaged;
    if (!n.key.empty() &&
        (child.count == 0 || key_bytes_compare(child.entry(child.count - 1, d) + kKeyRecordSize,
                                               n.key.data(), key_length) != 0))
      return KeyWalkStatus::damaged;
    for (size_t e = 0; e < child.count; ++e) {
      const uint8_t* entry = child.entry(e, d);
      if (have_last && key_entry_compare(last, entry, key_length) >= 0) return KeyWalkStatus::damaged;
      if (!have_last) first_record = key_entry_number(entry);
      std::memcpy(last, entry, d);
      have_last = true;
      last_record = key_entry_number(entry);
      ++total;
    }
  }
  if (total != h.entry_count) return KeyWalkStatus::damaged;
  if (total > 0 && (h.first_entry_record != first_record || h.last_entry_record != last_record ||
                    h.last_entry_page != level.back().page))
    return KeyWalkStatus::damaged;
  return KeyWalkStatus::ok;
}

// Page counts from the leaves up to the root, rounding up at each level: 101 entries at 10 per
// page give 11, 2 and 1. No entries still give one page, the empty root leaf.
std::vector<uint32_t> key_tree_level_sizes(uint64_t n, size_t entries_per_page) {
  std::vector<uint32_t> sizes;
  // With one entry per page a level would be as large as the one below it and the loop would not
  // end, hence the minimum of 2.
  uint64_t e = entries_per_page < 2 ? 2 : entries_per_page;
  uint64_t pages = n == 0 ? 1 : (n + e - 1) / e;
  sizes.push_back(uint32_t(pages));
  while (pages > 1) {
    pages = (pages + e - 1) / e;
    sizes.push_back(uint32_t(pages));
  }
  return sizes;
}

namespace {

// Consecutive finished pages of one level, encoded, written in one call once
// kKeyBuildBlockPages of them wait (and at the end).
class LevelBlock {
 public:
  // Page numbers must arrive consecutively, since just the first is kept and the others follow
  // from their place in the buffer.
  bool add(KeyPageStore& s, uint32_t n, const KeyPage& p) {
    if (count_ == 0) first_ = n;
    if (bytes_.size() < (count_ + 1) * kKeyPageSize) bytes_.resize((count_ + 1) * kKeyPageSize);
    key_page_encode(p, bytes_.data() + count_ * kKeyPageSize);
    ++count_;
    return count_ < kKeyBuildBlockPages || flush(s);
  }
  bool flush(KeyPageStore& s) {
    if (count_ == 0) return true;
    size_t c = count_;
    // The count is reset before the write, so a block whose write fails is not kept for another
    // try.
    count_ = 0;
    return s.write_pages(first_, bytes_.data(), c);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace

// The source must deliver n entries in entry order. The observer sees each one with its
// predecessor, null for the first, and can stop the build. Flags and component count in the header
// stay as the caller set them.
KeyTreeStatus key_tree_build(KeyPageStore& s, KeyFileHeader& header, size_t key_length,
                             uint64_t n, KeyEntrySource& src, const KeyLeafObserver& observer) {
  if (!key_length_ok(key_length)) return KeyTreeStatus::bad_shape;
  const size_t d = key_entry_size(key_length);
  const size_t e = key_entries_per_page(d);
  if (n > UINT32_MAX) return KeyTreeStatus::bad_shape;

  std::vector<uint32_t> sizes = key_tree_level_sizes(n, e);
  const size_t levels = sizes.size();
  // First page of each level (level 0 = leaves); the root is page 1.
  std::vector<uint32_t> start(levels);
  uint64_t page_count = 0;
  // Numbers are given out from the root down. Level sizes 11, 2 and 1 put the root on page 1, the
  // middle level on 2 and 3, and the leaves on 4 to 14.
  for (size_t j = levels; j-- > 0;) {
    start[j] = uint32_t(1 + page_count);
    page_count += sizes[j];
  }
  if (page_count >= UINT32_MAX) return KeyTreeStatus::bad_shape;

  header.root_page = 1;
  header.entry_count = uint32_t(n);
  header.page_count = uint32_t(page_count);
  header.last_entry_page = start[0] + sizes[0] - 1;
  header.last_entry_record = 0;
  header.first_entry_record = 0;
  header.reserved = 0;
  header.entries_per_page = uint8_t(e);
  header.entry_size = uint16_t(d);
  header.levels = uint16_t(levels);

  // With 10 entries per page, the leaf with index 10 is the first child of the second page above,
  // as 10 / 10 is 1. The root gets 0.
  auto parent_of = [&](size_t level, uint32_t index) -> uint32_t {
    return level + 1 < levels ? start[level + 1] + index / uint32_t(e) : 0;
  };

  // One page being filled per level, and the finished pages of each level
  // waiting to be written.
  std::vector<KeyPage> filling(levels);
  std::vector<uint32_t> done(levels, 0);  // pages of the level finished so far
  std::vector<LevelBlock> blocks(levels);
  // Finishes the page being filled at level j: links, into its level's block,
  // its last key up to the level above, and upwards while that fills a page.
  auto finish = [&](size_t j) -> bool {
    for (;;) {
      KeyPage& p = filling[j];
      const uint32_t q = done[j];
      // Links are computed from the planned numbers, so a page can name a right neighbour that has
      // not been filled yet.
      p.next = q + 1 < sizes[j] ? start[j] + q + 1 : 0;
      p.previous = q > 0 ? start[j] + q - 1 : 0;
      p.parent = parent_of(j, q);
      if (!blocks[j].add(s, start[j] + q, p)) return false;
      ++done[j];
      if (j + 1 == levels) return true;
      if (p.count == 0) return false;  // no key to hand up
      KeyPage& up = filling[j + 1];
      uint8_t* slot = up.entry(up.count, d);
      put_u32(slot, start[j] + q);
      std::memcpy(slot + kKeyRecordSize, p.entry(p.count - 1, d) + kKeyRecordSize, key_length);
      ++up.count;
      p = KeyPage{};
      // The page above is finished when it is full or when this level has no more pages to give
      // it. With 11 leaves at 10 per page, leaf 10 fills the first page above; leaf 11 is the
      // last, so it closes the second with one entry and then the root.
      if (up.count < e && done[j] < sizes[j]) return true;
      ++j;
    }
  };

  // The leaves, each level above filled on the way.
  uint8_t previous_entry[kKeyPageRoom];
  bool have_previous = false;
  uint64_t taken = 0;
  for (uint32_t q = 0; q < sizes[0]; ++q) {
    KeyPage& page = filling[0];
    uint64_t left = n - taken;
    // Leaves are filled completely except perhaps the last, which takes the remainder. With n of 0
    // the single leaf is written empty.
    size_t count = left < e ? size_t(left) : e;
    for (size_t i = 0; i < count; ++i) {
      uint8_t* slot = page.entry(i, d);
      if (!src.next(slot)) return KeyTreeStatus::source_failed;
      if (observer && !observer(slot, have_previous ? previous_entry : nullptr))
        return KeyTreeStatus::stopped;
      if (!have_previous) header.first_entry_record = key_entry_number(slot);
      header.last_entry_record = key_entry_number(slot);
      std::memcpy(previous_entry, slot, d);
      have_previous = true;
    }
    taken += count;
    page.count = uint8_t(count);
    if (!finish(0)) return KeyTreeStatus::write_failed;
  }
  // The neighbour and parent links rest on the planned sizes, so a level that finished a different
  // number of pages counts as a failure.
  for (size_t j = levels; j-- > 0;)
    if (done[j] != sizes[j] || !blocks[j].flush(s)) return KeyTreeStatus::write_failed;

  // Coming last, the header does not describe the new tree until its pages have been accepted by
  // the store.
  if (!key_header_write(s, header)) return KeyTreeStatus::write_failed;
  return KeyTreeStatus::ok;
}

}  // namespace zano
