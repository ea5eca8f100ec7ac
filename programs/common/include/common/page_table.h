// PageTable: the rows a list shows, in display order, at most `size` of them.
// Each entry holds the texts of the row's columns, the record as it was read
// (its key fields included) and the record's position in the list's key, so
// that a page step can position the file exactly at the first or last row.
//
// Appending past the size drops the first entry (the page scrolls up);
// inserting at the top past the size drops the last one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/memory_table.h"
#include "runtime/records.h"

namespace zano {

struct PageEntry {
  std::vector<std::string> columns;  // one text per column, in the column's width
  std::vector<uint8_t> record;       // the record data as read
  RecordPosition position;
};

class PageTable {
 public:
  explicit PageTable(size_t size = 1) : size_(size < 1 ? 1 : size) {}

  size_t size() const { return size_; }
  size_t count() const { return rows_.count(); }
  bool empty() const { return rows_.empty(); }
  bool full() const { return rows_.count() >= size_; }
  void clear() { rows_.free(); }

  // Adds at the bottom; drops the first entry when the page is over-full.
  void append(PageEntry e);
  // Adds at the top; drops the entry after the size-th.
  void prepend(PageEntry e);
  // Row n (1 = top), nullptr out of range.
  const PageEntry* row(size_t n) const { return rows_.get(n); }
  const PageEntry* first() const { return rows_.get(1); }
  const PageEntry* last() const { return rows_.get(rows_.count()); }
  // The row holding record number `record`, 0 when none.
  size_t find(uint32_t record) const;

 private:
  size_t size_;
  MemoryTable<PageEntry> rows_;
};

}  // namespace zano
