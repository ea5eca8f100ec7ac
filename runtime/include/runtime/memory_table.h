// Memory tables behind lists: rows numbered from 1 in their order, added at
// the end or inserted at a number, read, written back, deleted, counted and
// freed. A table can also be kept sorted by a key of its rows (rows added at
// their place, found by value) or sorted by any column on demand.
//
// Numbers out of range are refused (false / nullptr / 0), never undefined.
#pragma once
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace zano {

template <class Row>
class MemoryTable {
 public:
  size_t count() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  void free() {
    rows_.clear();
    rows_.shrink_to_fit();
  }

  // Adds at the end; returns the new row's number.
  size_t add(Row row) {
    rows_.push_back(std::move(row));
    return rows_.size();
  }
  // Inserts so that the row gets number n (1 to count + 1).
  bool insert(size_t n, Row row) {
    if (n < 1 || n > rows_.size() + 1) return false;
    rows_.insert(rows_.begin() + long(n - 1), std::move(row));
    return true;
  }
  const Row* get(size_t n) const { return n >= 1 && n <= rows_.size() ? &rows_[n - 1] : nullptr; }
  Row* get(size_t n) { return n >= 1 && n <= rows_.size() ? &rows_[n - 1] : nullptr; }
  // Writes row n back.
  bool put(size_t n, Row row) {
    if (n < 1 || n > rows_.size()) return false;
    rows_[n - 1] = std::move(row);
    return true;
  }
  bool remove(size_t n) {
    if (n < 1 || n > rows_.size()) return false;
    rows_.erase(rows_.begin() + long(n - 1));
    return true;
  }

  // Sorted use, by key(row) ascending. add_sorted puts the row after the rows
  // of an equal key and returns its number.
  template <class KeyFn>
  size_t add_sorted(Row row, KeyFn key) {
    auto k = key(row);
    auto it = std::upper_bound(rows_.begin(), rows_.end(), k,
                               [&](const auto& v, const Row& r) { return v < key(r); });
    it = rows_.insert(it, std::move(row));
    return size_t(it - rows_.begin()) + 1;
  }
  // The number of the first row whose key equals value, 0 when none.
  template <class K, class KeyFn>
  size_t find(const K& value, KeyFn key) const {
    auto it = std::lower_bound(rows_.begin(), rows_.end(), value,
                               [&](const Row& r, const K& v) { return key(r) < v; });
    if (it == rows_.end() || value < key(*it)) return 0;
    return size_t(it - rows_.begin()) + 1;
  }

  // Sorts all rows; rows that compare equal keep their order.
  template <class Less>
  void sort(Less less) {
    std::stable_sort(rows_.begin(), rows_.end(), less);
  }
  template <class KeyFn>
  void sort_by(KeyFn key) {
    sort([&](const Row& a, const Row& b) { return key(a) < key(b); });
  }
  // Moves the rows that satisfy pred to the front, both groups keeping their
  // order (directories before files after a sort, say).
  template <class Pred>
  void move_to_front(Pred pred) {
    std::stable_partition(rows_.begin(), rows_.end(), pred);
  }

  auto begin() const { return rows_.begin(); }
  auto end() const { return rows_.end(); }

 private:
  std::vector<Row> rows_;
};

}  // namespace zano
