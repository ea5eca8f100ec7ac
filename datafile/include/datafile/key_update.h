// Searching and changing a key file in place, one leaf entry at a time, on
// top of the page code of key_page.h.
//
// What every change keeps true: the root stays page 1; pages 1 to the
// header's page count are exactly the pages of the tree (a page freed by a
// removal is filled by moving the file's last page into it); next, previous
// and parent links; one upper entry per child holding the child's page and
// the key of its last entry; and the header's entry count, page count, levels,
// last entry page and record and first entry record. A file so changed reads
// back through key_tree_walk as the same ordered entries that a build from
// the same records gives; only the page layout differs (a build is the
// canonical layout).
//
// Every walk (descent, leaf steps, update) checks what it meets against the
// header and the tree's own rules, and reports KeyUpdateStatus::damaged
// instead of following a page that breaks them: a page number outside the
// header's page count, the root named as a child, a page met twice in one
// walk, more entries than entries per page, key bytes out of order in a page
// (and, in a leaf, entries not strictly in entry order), a child that does not
// name its parent, whose last key is not its upper entry's key or whose first
// key lies below the previous upper entry's key, a leaf whose neighbour does
// not link back or does not continue the order, and a depth other than the
// header's levels. So a damaged file never loops, reads out of bounds or
// silently skips entries on the pages a walk passes. The header itself is updated in memory only: the caller writes it
// (after the pages) when the change is complete.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "datafile/key_page.h"

namespace zano {

enum class KeyUpdateStatus {
  ok = 0,
  not_found,    // remove: no such entry; search: no entry there
  unreadable,   // a page could not be read whole
  write_failed, // a page could not be written
  damaged,      // counts, links, page numbers or depth do not hold
};

// A place in the leaf level: the leaf page and the entry's index in it.
struct KeyCursor {
  uint32_t page = 0;
  uint16_t index = 0;
};

// Inserts one leaf entry (u32 record number + encoded key, entry size bytes)
// at its place in entry order, splitting full pages (a full root moves its
// entries into two new pages and stays page 1 one level higher). Pages are
// written before it returns; `h` is updated, not written. With `dry_run` the
// whole change is worked out on the pages it touches and checked, and
// nothing is written and `h` is left alone: an update tries every key file
// so before it writes anything.
KeyUpdateStatus key_entry_insert(KeyPageStore& s, KeyFileHeader& h, const uint8_t* entry,
                                 bool dry_run = false);
// Removes the leaf entry equal to `entry` (record number and key). Emptied
// pages leave the tree; a root left with one child takes that child's place.
KeyUpdateStatus key_entry_remove(KeyPageStore& s, KeyFileHeader& h, const uint8_t* entry,
                                 bool dry_run = false);

// A change of one key file made of removals and insertions (each as the
// functions above do it), worked out in memory and checked on every page it
// touches; nothing is written until write(). An update prepares the change
// of every key file before it writes anything, so damage on any of their
// paths refuses the whole update and leaves every file as it was.
class KeyFileEdit {
 public:
  KeyFileEdit(KeyPageStore& s, const KeyFileHeader& h);
  ~KeyFileEdit();
  KeyFileEdit(const KeyFileEdit&) = delete;
  KeyFileEdit& operator=(const KeyFileEdit&) = delete;
  // After a failure the edit stays failed (every later call gives the status).
  KeyUpdateStatus insert(const uint8_t* entry);
  KeyUpdateStatus remove(const uint8_t* entry);
  // Writes the changed pages; the header to write is header().
  KeyUpdateStatus write();
  const KeyFileHeader& header() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The first entry not below (key, record) in entry order; with `after` set,
// the first entry above it. The entry (entry size bytes) goes to `out`.
// not_found when there is none.
KeyUpdateStatus key_entry_seek(KeyPageStore& s, const KeyFileHeader& h, const uint8_t* key,
                               uint32_t record, bool after, uint8_t* out,
                               KeyCursor* cursor = nullptr);
// The last entry below (key, record); with `or_equal` set, not above it.
KeyUpdateStatus key_entry_seek_back(KeyPageStore& s, const KeyFileHeader& h, const uint8_t* key,
                                    uint32_t record, bool or_equal, uint8_t* out,
                                    KeyCursor* cursor = nullptr);
// From the entry `current` at `cursor` (a place a seek or step gave under
// the same header) to the next (or previous) entry, with the checks of every
// leaf step; the cursor moves with it. not_found when `current` is not at
// the cursor (the caller seeks instead); *at_end when there is no entry
// that way.
KeyUpdateStatus key_entry_step(KeyPageStore& s, const KeyFileHeader& h, KeyCursor& cursor,
                               const uint8_t* current, bool forward, uint8_t* out, bool* at_end);
// The first and the last entry of the file.
KeyUpdateStatus key_entry_first(KeyPageStore& s, const KeyFileHeader& h, uint8_t* out,
                                KeyCursor* cursor = nullptr);
KeyUpdateStatus key_entry_last(KeyPageStore& s, const KeyFileHeader& h, uint8_t* out,
                               KeyCursor* cursor = nullptr);

}  // namespace zano
