/*
 * Keeps at most size_ page entries, counted from 1: append drops from the front, prepend from the
 * end, and find returns 0 when nothing matches.
 */
#include "common/page_table.h"

namespace zano {

void PageTable::append(PageEntry e) {
  rows_.add(std::move(e));
  while (rows_.count() > size_) rows_.remove(1);
}

void PageTable::prepend(PageEntry e) {
  rows_.insert(1, std::move(e));
  while (rows_.count() > size_) rows_.remove(rows_.count());
}

size_t PageTable::find(uint32_t record) const {
  for (size_t n = 1; n <= rows_.count(); ++n)
    if (rows_.get(n)->position.record == record) return n;
  return 0;
}

}  // namespace zano
