/*
 * Inserts, removes and looks up single entries in the page tree, changing as few pages as the
 * operation needs. Tree loads pages into a map on first use, checks them, changes them in memory
 * and remembers which ones to write; the first failure sticks and stops later steps. An insert or
 * remove locates the leaf, edits it, repairs the upper keys and links, and then derives the header
 * fields again. Changed pages reach the store through write_pages, which must come after the
 * edits, while the changed header goes back to the caller. Seeks and steps use the same checked
 * pages without changing them.
 */
#include "datafile/key_update.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "datafile/bytes.h"

namespace zano {
namespace {

// The pages one operation touches, read once and written back together.
class Tree {
 public:
  Tree(KeyPageStore& s, const KeyFileHeader& header) : h(header), s_(s) {}

  // Working copy of the header. Page count, levels and entry count change here during an edit, so
  // the caller's header stays as it was until it is copied back.
  KeyFileHeader h;
  KeyUpdateStatus st = KeyUpdateStatus::ok;
  // Pages emptied by the current removal. They keep their numbers until free_pages, because
  // renumbering during the edit would invalidate page numbers still in use.
  std::vector<uint32_t> to_free;

  size_t d() const { return h.entry_size; }
  size_t k() const { return h.entry_size - kKeyRecordSize; }
  size_t e() const { return h.entries_per_page; }

  // At least two entries per page are needed so that a split leaves both halves filled: with 2 per
  // page, 3 entries divide into 1 and 2.
  bool usable() {
    if (h.entry_size <= kKeyRecordSize || h.entry_size > kKeyPageRoom ||
        h.entries_per_page < 2 || size_t(h.entries_per_page) * h.entry_size > kKeyPageRoom ||
        h.root_page != 1 || h.page_count == 0 || h.levels == 0 || h.levels > h.page_count)
      return fail(KeyUpdateStatus::damaged);
    return true;
  }

  // The first failure is kept, so a later consequence does not hide its cause. The result is false
  // on each call, which lets bool methods return it directly.
  bool fail(KeyUpdateStatus s) {
    if (st == KeyUpdateStatus::ok) st = s;
    return false;
  }

  // Returns the page from the map, or reads and checks it first. Null means st holds a failure.
  // Once that is set, even pages already in the map are refused, so a broken edit cannot go on.
  KeyPage* get(uint32_t n) {
    if (st != KeyUpdateStatus::ok) return nullptr;
    if (n == 0 || n > h.page_count) {
      fail(KeyUpdateStatus::damaged);
      return nullptr;
    }
    auto it = pages_.find(n);
    if (it != pages_.end()) return &it->second;
    uint8_t raw[kKeyPageSize];
    uint8_t checks = 0;
    if (!s_.read_page_checks(n, raw, &checks)) {
      fail(KeyUpdateStatus::unreadable);
      return nullptr;
    }
    KeyPage p;
    key_page_decode(raw, p);
    if (!key_page_check(p, h)) {
      fail(KeyUpdateStatus::damaged);
      return nullptr;
    }
    // The order check is skipped when the store remembers that this page passed it. Otherwise it
    // is done once and reported back to the store.
    if (!(checks & kKeysInOrder)) {
      if (!keys_in_order(p)) {
        fail(KeyUpdateStatus::damaged);
        return nullptr;
      }
      s_.set_page_checked(n, kKeysInOrder);
    }
    stored_checks_[n] = checks;
    return &pages_.emplace(n, p).first->second;
  }

  // The page checks a store may remember (KeyPageStore::page_checked).
  static constexpr uint8_t kKeysInOrder = 1;
  static constexpr uint8_t kLeafInOrder = 2;

  // Every page, leaf or upper: key bytes never fall from one entry to the next.
  bool keys_in_order(const KeyPage& p) const {
    for (size_t i = 1; i < p.count; ++i)
      if (key_bytes_compare(p.entry(i - 1, d()) + kKeyRecordSize, p.entry(i, d()) + kKeyRecordSize,
                            k()) > 0)
        return false;
    return true;
  }

  // A leaf as the walks use it: entries strictly in entry order (record
  // numbers differ). Checked once per page and operation.
  KeyPage* leaf(uint32_t n) {
    KeyPage* p = get(n);
    if (!p || leaves_.count(n)) return p;
    // A page changed in memory no longer matches what the store vouched for, so its order is
    // checked anew and the result is not reported as one for the stored page.
    const bool as_stored = !dirty_.count(n);
    if (!as_stored || !(stored_checks_[n] & kLeafInOrder)) {
      for (size_t i = 1; i < p->count; ++i)
        if (key_entry_compare(p->entry(i - 1, d()), p->entry(i, d()), k()) >= 0) {
          fail(KeyUpdateStatus::damaged);
          return nullptr;
        }
      if (as_stored) s_.set_page_checked(n, kLeafInOrder);
    }
    leaves_.insert(n);
    return p;
  }

  // The child named by entry i of upper page `parent_page` (p): a page of the
  // tree other than the root, not met before on this descent, naming its
  // parent, whose last key is the entry's key and whose first key is not below
  // the previous entry's key.
  // (Pages in the map keep their place: p stays valid while get() adds.)
  KeyPage* child(uint32_t parent_page, KeyPage& p, size_t i, std::vector<uint32_t>& met) {
    uint32_t c = key_entry_number(p.entry(i, d()));
    // The pages met so far rule out a loop, and page 1 is excluded because the root has no parent.
    if (c <= 1 || std::find(met.begin(), met.end(), c) != met.end()) {
      fail(KeyUpdateStatus::damaged);
      return nullptr;
    }
    met.push_back(c);
    KeyPage* cp = get(c);
    if (!cp) return nullptr;
    // These comparisons tie the two pages together: a descent that trusted a wrong upper key would
    // end in the wrong leaf.
    if (cp->parent != parent_page || cp->count == 0 ||
        key_bytes_compare(last_key(*cp), p.entry(i, d()) + kKeyRecordSize, k()) != 0 ||
        (i > 0 && key_bytes_compare(cp->entry(0, d()) + kKeyRecordSize,
                                    p.entry(i - 1, d()) + kKeyRecordSize, k()) < 0)) {
      fail(KeyUpdateStatus::damaged);
      return nullptr;
    }
    return cp;
  }

  void mark(uint32_t n) { dirty_.insert(n); }

  // Takes the number after the current last page and marks the page for writing. A result of 0
  // means failure, since 0 is the header page and cannot belong to the tree.
  uint32_t new_page() {
    if (h.page_count >= UINT32_MAX - 1) {
      fail(KeyUpdateStatus::damaged);
      return 0;
    }
    uint32_t n = ++h.page_count;
    pages_[n] = KeyPage{};
    mark(n);
    return n;
  }

  // The entry area is cleared before the copy, so data must not point into the same page. Callers
  // pass a separate vector. Clearing also removes the bytes of entries that moved elsewhere.
  void put_entries(KeyPage& p, const uint8_t* data, size_t count) {
    std::memset(p.entries, 0, sizeof p.entries);
    std::memcpy(p.entries, data, count * d());
    p.count = uint8_t(count);
  }

  // The page must hold at least one entry, or the index would wrap below zero.
  const uint8_t* last_key(const KeyPage& p) { return p.entry(p.count - 1, d()) + kKeyRecordSize; }

  // Index of the entry for `child` in page `parent`; -1 (damaged) when absent.
  int index_of(KeyPage& parent, uint32_t child) {
    for (size_t i = 0; i < parent.count; ++i)
      if (key_entry_number(parent.entry(i, d())) == child) return int(i);
    fail(KeyUpdateStatus::damaged);
    return -1;
  }

  // Depth of page n below the root (root 0), through the parent links.
  int depth_of(uint32_t n) {
    int depth = 0;
    while (n != 1) {
      KeyPage* p = get(n);
      // A path from a page to the root has fewer steps than the tree has levels, so this limit
      // also ends a loop in the parent links.
      if (!p || ++depth >= h.levels) {
        fail(KeyUpdateStatus::damaged);
        return -1;
      }
      n = p->parent;
    }
    return depth;
  }

  // The leaf where key bytes `key` belong: at each upper page the first child
  // whose last key is not below it. Each child is checked as child() says.
  bool descend(const uint8_t* key, uint32_t& leaf_page) {
    uint32_t n = 1;
    std::vector<uint32_t> met{1};
    for (unsigned depth = 0; depth + 1 < h.levels; ++depth) {
      KeyPage* p = get(n);
      if (!p) return false;
      if (p->count == 0) return fail(KeyUpdateStatus::damaged);
      size_t i = 0;
      // Stopping at the last entry sends a key above all others to the rightmost child. An insert
      // there raises the upper keys afterwards through fix_upper.
      while (i + 1 < p->count &&
             key_bytes_compare(p->entry(i, d()) + kKeyRecordSize, key, k()) < 0)
        ++i;
      uint32_t c = key_entry_number(p->entry(i, d()));
      if (!child(n, *p, i, met)) return false;
      n = c;
    }
    leaf_page = n;
    return leaf(n) != nullptr;
  }

  // Down the first (or last) entries to a leaf.
  bool edge_leaf(bool last, uint32_t& leaf_page) {
    uint32_t n = 1;
    std::vector<uint32_t> met{1};
    for (unsigned depth = 0; depth + 1 < h.levels; ++depth) {
      KeyPage* p = get(n);
      if (!p) return false;
      if (p->count == 0) return fail(KeyUpdateStatus::damaged);
      size_t i = last ? p->count - 1 : 0;
      uint32_t c = key_entry_number(p->entry(i, d()));
      if (!child(n, *p, i, met)) return false;
      n = c;
    }
    leaf_page = n;
    return leaf(n) != nullptr;
  }

  // The leaf after (or before) leaf n through its links: it must link back,
  // hold entries, and continue the entry order across the two pages.
  KeyPage* neighbour(uint32_t n, bool forward) {
    KeyPage* p = get(n);
    if (!p) return nullptr;
    uint32_t m = forward ? p->next : p->previous;
    // An empty page has no edge entry, and the order across the two pages is then not compared.
    const uint8_t* edge = p->count > 0 ? p->entry(forward ? p->count - 1 : 0, d()) : nullptr;
    KeyPage* q = leaf(m);
    if (!q) return nullptr;
    if ((forward ? q->previous : q->next) != n || q->count == 0 ||
        (edge && key_entry_compare(forward ? edge : q->entry(q->count - 1, d()),
                                   forward ? q->entry(0, d()) : edge, k()) >= 0)) {
      fail(KeyUpdateStatus::damaged);
      return nullptr;
    }
    return q;
  }

  // The first leaf place whose entry is not below `t` (a whole entry).
  bool locate(const uint8_t* t, KeyCursor& c) {
    uint32_t n = 0;
    // The descent looks at the key alone, so with duplicates it lands on the first leaf that can
    // hold the key. If records 1 to 5 of a key end one leaf and 6 to 9 begin the next, a search
    // for record 7 starts in the first leaf and moves right to index 1 of the second.
    if (!descend(t + kKeyRecordSize, n)) return false;
    std::set<uint32_t> met;  // leaves passed, once the walk leaves the first
    for (;;) {
      KeyPage* p = leaf(n);
      if (!p) return false;
      size_t i = 0;
      while (i < p->count && key_entry_compare(p->entry(i, d()), t, k()) < 0) ++i;
      // At the last leaf the index may equal the count, a place behind the last entry. Inserts
      // append there, and step() can go back from it.
      if (i < p->count || p->next == 0) {
        c = {n, uint16_t(i)};
        return true;
      }
      uint32_t m = p->next;
      if (met.empty()) met.insert(n);
      if (!met.insert(m).second) return fail(KeyUpdateStatus::damaged);
      if (!neighbour(n, true)) return false;
      n = m;
    }
  }

  // Moves the cursor to the next (or previous) entry; false at the end.
  bool step(KeyCursor& c, bool forward) {
    KeyPage* p = leaf(c.page);
    if (!p) return false;
    if (forward) {
      if (size_t(c.index) + 1 < p->count) {
        ++c.index;
        return true;
      }
      if (p->next == 0) return false;
      uint32_t m = p->next;
      if (!neighbour(c.page, true)) return false;
      c = {m, 0};
      return true;
    }
    // The upper limit includes the count itself, so a cursor that locate() left behind the last
    // entry steps back onto that entry.
    if (c.index > 0 && c.index <= p->count) {
      --c.index;
      return true;
    }
    if (p->previous == 0) return false;
    uint32_t m = p->previous;
    KeyPage* q = neighbour(c.page, false);
    if (!q) return false;
    // neighbour() refuses an empty page, so the count is at least 1 here.
    c = {m, uint16_t(q->count - 1)};
    return true;
  }

  // After the last entry of page n changed: carry its key up.
  void fix_upper(uint32_t n) {
    for (unsigned guard = 0; n != 1 && guard < h.levels; ++guard) {
      KeyPage* p = get(n);
      if (!p || p->count == 0) return;
      uint32_t pn = p->parent;
      KeyPage* parent = get(pn);
      if (!parent) return;
      int j = index_of(*parent, n);
      if (j < 0) return;
      std::memcpy(parent->entry(j, d()) + kKeyRecordSize, last_key(*p), k());
      mark(pn);
      // An upper page's own last key changes only when its last entry did. Otherwise the pages
      // further up still hold the right key and the climb can stop.
      if (j != parent->count - 1) return;
      n = pn;
    }
  }

  // Sets the parent link of the children named by page n to n. It is needed after entries moved to
  // another page, because child() compares that link on the next descent.
  void adopt_children(uint32_t n) {
    KeyPage* p = get(n);
    if (!p) return;
    KeyPage copy = *p;
    for (size_t i = 0; i < copy.count; ++i) {
      uint32_t c = key_entry_number(copy.entry(i, d()));
      KeyPage* cp = get(c);
      if (!cp) return;
      cp->parent = n;
      mark(c);
    }
  }

  // Puts an entry before index i of page n and splits the page when it is full. The depth counts
  // from 0 at the root and tells leaves from upper pages, whose numbers name children that must be
  // adopted.
  void insert_at(uint32_t n, size_t i, const uint8_t* entry, int depth) {
    KeyPage* p = get(n);
    if (!p || depth < 0) {
      fail(KeyUpdateStatus::damaged);
      return;
    }
    // The entries are gathered outside the page, since with the new one there may be one more than
    // the page has room for.
    std::vector<uint8_t> all(p->entries, p->entries + p->count * d());
    all.insert(all.begin() + i * d(), entry, entry + d());
    const size_t count = size_t(p->count) + 1;
    const bool leaf = depth == int(h.levels) - 1;
    if (count <= e()) {
      put_entries(*p, all.data(), count);
      mark(n);
      // A new last entry raises the page's highest key, which the upper pages repeat.
      if (i == count - 1) fix_upper(n);
      return;
    }
    // Split. An entry appended at the end of the level leaves the old page
    // full, as a build would, so ascending numbers fill pages.
    const size_t left = (i == count - 1 && p->next == 0) ? e() : count / 2;
    const size_t right = count - left;
    // The root must stay on page 1, so both halves move to new pages and page 1 becomes an upper
    // page naming them. This is the one place where the tree gains a level.
    if (n == 1) {
      uint32_t a = new_page(), b = new_page();
      if (!a || !b) return;
      KeyPage& pa = pages_[a];
      KeyPage& pb = pages_[b];
      put_entries(pa, all.data(), left);
      put_entries(pb, all.data() + left * d(), right);
      pa.previous = 0, pa.next = b, pa.parent = 1;
      pb.previous = a, pb.next = 0, pb.parent = 1;
      if (!leaf) {
        adopt_children(a);
        adopt_children(b);
      }
      KeyPage root;
      root.count = 2;
      put_u32(root.entry(0, d()), a);
      std::memcpy(root.entry(0, d()) + kKeyRecordSize, last_key(pa), k());
      put_u32(root.entry(1, d()), b);
      std::memcpy(root.entry(1, d()) + kKeyRecordSize, last_key(pb), k());
      pages_[1] = root;
      mark(1);
      ++h.levels;
      return;
    }
    uint32_t r = new_page();
    if (!r) return;
    KeyPage& pl = pages_[n];
    KeyPage& pr = pages_[r];
    put_entries(pl, all.data(), left);
    put_entries(pr, all.data() + left * d(), right);
    pr.next = pl.next;
    pr.previous = n;
    // This parent holds for now. If the parent splits below, adopt_children corrects the link for
    // the pages that moved.
    pr.parent = pl.parent;
    if (pl.next) {
      KeyPage* after = get(pl.next);
      if (!after) return;
      after->previous = r;
      mark(pl.next);
    }
    pl.next = r;
    mark(n);
    mark(r);
    if (!leaf) adopt_children(r);
    uint32_t pn = pl.parent;
    KeyPage* parent = get(pn);
    if (!parent) return;
    int j = index_of(*parent, n);
    if (j < 0) return;
    // The old page now ends at a lower key. When its entry is the parent's last, the level above
    // is repaired by the next insert, which puts the new page's entry behind it.
    std::memcpy(parent->entry(j, d()) + kKeyRecordSize, last_key(pl), k());
    mark(pn);
    std::vector<uint8_t> up(d());
    put_u32(up.data(), r);
    std::memcpy(up.data() + kKeyRecordSize, last_key(pr), k());
    // A full parent splits in the same way, one level up each time, at the latest ending with the
    // root.
    insert_at(pn, size_t(j) + 1, up.data(), depth - 1);
  }

  // Takes out entry i. Pages that become sparse are left as they are; a page other than the root
  // is given up once it is empty, and its entry is then removed from the parent by the same
  // method.
  void remove_at(uint32_t n, size_t i, int depth) {
    KeyPage* p = get(n);
    if (!p || depth < 0 || i >= p->count) {
      fail(KeyUpdateStatus::damaged);
      return;
    }
    std::memmove(p->entry(i, d()), p->entry(i + 1, d()), (p->count - i - 1) * d());
    --p->count;
    // The slot freed at the end is cleared because the whole entry area is written to the store.
    std::memset(p->entry(p->count, d()), 0, d());
    mark(n);
    if (p->count == 0 && n != 1) {
      KeyPage copy = *p;
      if (copy.previous) {
        KeyPage* q = get(copy.previous);
        if (!q) return;
        q->next = copy.next;
        mark(copy.previous);
      }
      if (copy.next) {
        KeyPage* q = get(copy.next);
        if (!q) return;
        q->previous = copy.previous;
        mark(copy.next);
      }
      KeyPage* parent = get(copy.parent);
      if (!parent) return;
      int j = index_of(*parent, n);
      if (j < 0) return;
      // The page is unlinked from its neighbours here but keeps its number until the edit is
      // finished.
      to_free.push_back(n);
      remove_at(copy.parent, size_t(j), depth - 1);
      return;
    }
    if (n == 1 && p->count == 0) {
      h.levels = 1;  // the last child of the root is gone: the tree is empty
      return;
    }
    // The count is already lowered, so equality means the last entry was removed and the page's
    // highest key fell.
    if (i == p->count) fix_upper(n);
  }

  // A root with a single child takes the child's place.
  void collapse() {
    while (st == KeyUpdateStatus::ok && h.levels > 1) {
      KeyPage* root = get(1);
      if (!root || root->count != 1) return;
      uint32_t c = key_entry_number(root->entry(0, d()));
      KeyPage* cp = get(c);
      if (!cp || c == 1) {
        fail(KeyUpdateStatus::damaged);
        return;
      }
      bool child_is_leaf = h.levels == 2;
      KeyPage copy = *cp;
      // The root has no parent and no neighbours, so the copied links are cleared.
      copy.parent = copy.next = copy.previous = 0;
      pages_[1] = copy;
      mark(1);
      --h.levels;
      if (!child_is_leaf) adopt_children(1);
      to_free.push_back(c);
    }
  }

  // Moves page q into the free place p and fixes every link to it.
  void relocate(uint32_t q, uint32_t p) {
    // The depth is found through parent links, so it has to be read before the page is taken out
    // of the map.
    int depth = depth_of(q);
    KeyPage* qp = get(q);
    if (depth < 0 || !qp) return;
    bool leaf = depth == int(h.levels) - 1;
    KeyPage copy = *qp;
    pages_[p] = copy;
    mark(p);
    pages_.erase(q);
    dirty_.erase(q);
    if (copy.parent) {
      KeyPage* parent = get(copy.parent);
      if (!parent) return;
      int j = index_of(*parent, q);
      if (j < 0) return;
      put_u32(parent->entry(j, d()), p);
      mark(copy.parent);
    }
    if (copy.previous) {
      KeyPage* x = get(copy.previous);
      if (!x) return;
      x->next = p;
      mark(copy.previous);
    }
    if (copy.next) {
      KeyPage* x = get(copy.next);
      if (!x) return;
      x->previous = p;
      mark(copy.next);
    }
    if (!leaf) adopt_children(p);
  }

  void free_pages() {
    // Going from the highest number down means the last page is either the one being freed or
    // still in use. With 9 pages and 4 and 9 free, 9 is dropped first and then page 8 moves into
    // 4. The other way round, the dead page 9 would be moved into 4.
    std::sort(to_free.begin(), to_free.end(), std::greater<uint32_t>());
    to_free.erase(std::unique(to_free.begin(), to_free.end()), to_free.end());
    for (uint32_t p : to_free) {
      if (st != KeyUpdateStatus::ok) return;
      uint32_t q = h.page_count;
      if (p != q) {
        relocate(q, p);
      } else {
        pages_.erase(q);
        dirty_.erase(q);
      }
      --h.page_count;
    }
    to_free.clear();
  }

  // Header fields that follow from the tree.
  KeyUpdateStatus settle() {
    if (st == KeyUpdateStatus::ok) {
      uint32_t last = 0, first = 0;
      if (edge_leaf(true, last) && edge_leaf(false, first)) {
        KeyPage* lp = get(last);
        KeyPage* fp = get(first);
        if (lp && fp) {
          if (h.entry_count == 0) {
            if (h.levels != 1 || lp->count != 0) fail(KeyUpdateStatus::damaged);
            h.last_entry_page = 1;
            h.last_entry_record = 0;
            h.first_entry_record = 0;
          } else if (lp->count == 0 || fp->count == 0) {
            fail(KeyUpdateStatus::damaged);
          } else {
            h.last_entry_page = last;
            h.last_entry_record = key_entry_number(lp->entry(lp->count - 1, d()));
            h.first_entry_record = key_entry_number(fp->entry(0, d()));
          }
        }
      }
    }
    return st;
  }

  // The changed pages to the store.
  KeyUpdateStatus write_pages() {
    if (st != KeyUpdateStatus::ok) return st;
    for (uint32_t n : dirty_) {
      // Pages above the final count are no longer part of the tree and are not written.
      if (n > h.page_count) continue;
      if (!key_page_write(s_, n, pages_[n])) return fail(KeyUpdateStatus::write_failed), st;
      // What this change wrote keeps the order it found (and checked).
      s_.set_page_checked(n, uint8_t(kKeysInOrder | (leaves_.count(n) ? kLeafInOrder : 0)));
    }
    dirty_.clear();
    return st;
  }

  KeyUpdateStatus insert(const uint8_t* entry) {
    if (st != KeyUpdateStatus::ok || !usable()) return st;
    KeyCursor c;
    if (!locate(entry, c)) return st;
    KeyPage* lp = get(c.page);
    if (!lp) return st;
    // Duplicate keys are allowed, but the same key with the same record number is not.
    if (c.index < lp->count && key_entry_compare(lp->entry(c.index, d()), entry, k()) == 0)
      return fail(KeyUpdateStatus::damaged), st;  // the entry is there already
    if (h.entry_count == UINT32_MAX) return fail(KeyUpdateStatus::damaged), st;
    insert_at(c.page, c.index, entry, int(h.levels) - 1);
    ++h.entry_count;
    return settle();
  }

  KeyUpdateStatus remove(const uint8_t* entry) {
    if (st != KeyUpdateStatus::ok || !usable()) return st;
    KeyCursor c;
    if (!locate(entry, c)) return st;
    KeyPage* lp = get(c.page);
    if (!lp) return st;
    if (c.index >= lp->count || key_entry_compare(lp->entry(c.index, d()), entry, k()) != 0)
      return fail(KeyUpdateStatus::not_found), st;
    if (h.entry_count == 0) return fail(KeyUpdateStatus::damaged), st;
    remove_at(c.page, c.index, int(h.levels) - 1);
    --h.entry_count;
    // The order matters: collapse can free more pages, free_pages then closes the gaps, and settle
    // reads the final page numbers.
    collapse();
    free_pages();
    return settle();
  }

 private:
  KeyPageStore& s_;
  // References to pages are held across calls that add others, which a std::map permits because
  // its elements do not move. Erasing a page ends references to it.
  std::map<uint32_t, KeyPage> pages_;
  std::set<uint32_t> dirty_;
  std::set<uint32_t> leaves_;  // leaves whose order has been checked
  std::map<uint32_t, uint8_t> stored_checks_;  // what the store said of each page read
};

}  // namespace

// Keeps one Tree across several edits, so a page changed repeatedly is written once, and nothing
// reaches the pages in the store before write().
struct KeyFileEdit::Impl {
  Impl(KeyPageStore& s, const KeyFileHeader& h) : t(s, h) {}
  Tree t;
};

KeyFileEdit::KeyFileEdit(KeyPageStore& s, const KeyFileHeader& h)
    : impl_(std::make_unique<Impl>(s, h)) {}
// Defined here because unique_ptr needs the complete Impl type to destroy it.
KeyFileEdit::~KeyFileEdit() = default;
KeyUpdateStatus KeyFileEdit::insert(const uint8_t* entry) { return impl_->t.insert(entry); }
KeyUpdateStatus KeyFileEdit::remove(const uint8_t* entry) { return impl_->t.remove(entry); }
KeyUpdateStatus KeyFileEdit::write() { return impl_->t.write_pages(); }
const KeyFileHeader& KeyFileEdit::header() const { return impl_->t.h; }

// A dry run performs the whole insert in memory and returns its status, leaving the stored pages
// and h alone. Otherwise h is replaced after the pages are written; storing the header is left to
// the caller.
KeyUpdateStatus key_entry_insert(KeyPageStore& s, KeyFileHeader& h, const uint8_t* entry,
                                 bool dry_run) {
  Tree t(s, h);
  KeyUpdateStatus st = t.insert(entry);
  if (st == KeyUpdateStatus::ok && !dry_run) st = t.write_pages();
  if (st == KeyUpdateStatus::ok && !dry_run) h = t.h;
  return st;
}

KeyUpdateStatus key_entry_remove(KeyPageStore& s, KeyFileHeader& h, const uint8_t* entry,
                                 bool dry_run) {
  Tree t(s, h);
  KeyUpdateStatus st = t.remove(entry);
  if (st == KeyUpdateStatus::ok && !dry_run) st = t.write_pages();
  if (st == KeyUpdateStatus::ok && !dry_run) h = t.h;
  return st;
}

namespace {

// A place behind the last entry gives not_found without marking the tree as failed. The cursor is
// optional and is set only when an entry was copied.
KeyUpdateStatus copy_at(Tree& t, const KeyCursor& c, uint8_t* out, KeyCursor* cursor) {
  KeyPage* p = t.get(c.page);
  if (!p) return t.st;
  if (c.index >= p->count) return KeyUpdateStatus::not_found;
  std::memcpy(out, p->entry(c.index, t.d()), t.d());
  if (cursor) *cursor = c;
  return KeyUpdateStatus::ok;
}

// Builds a whole entry from record number and key so it can be compared with stored ones. The key
// must have as many bytes as the entry has behind its number.
std::vector<uint8_t> target(const KeyFileHeader& h, const uint8_t* key, uint32_t record) {
  std::vector<uint8_t> t(h.entry_size > kKeyRecordSize ? h.entry_size : kKeyRecordSize + 1);
  put_u32(t.data(), record);
  std::memcpy(t.data() + kKeyRecordSize, key, t.size() - kKeyRecordSize);
  return t;
}

}  // namespace

// Finds the first entry not below key and record, or the first one above them when after is set.
// If a key has records 3 and 7, seeking 3 gives 3, or 7 with after; seeking 5 gives 7 either way.
KeyUpdateStatus key_entry_seek(KeyPageStore& s, const KeyFileHeader& h, const uint8_t* key,
                               uint32_t record, bool after, uint8_t* out, KeyCursor* cursor) {
  Tree t(s, h);
  if (!t.usable()) return t.st;
  std::vector<uint8_t> tg = target(h, key, record);
  KeyCursor c;
  if (!t.locate(tg.data(), c)) return t.st;
  KeyPage* p = t.get(c.page);
  if (!p) return t.st;
  if (c.index >= p->count) return KeyUpdateStatus::not_found;
  // Only an exact match needs the extra step, since a different entry found here is already above
  // the target.
  if (after && key_entry_compare(p->entry(c.index, t.d()), tg.data(), t.k()) == 0) {
    if (!t.step(c, true)) return t.st == KeyUpdateStatus::ok ? KeyUpdateStatus::not_found : t.st;
  }
  return copy_at(t, c, out, cursor);
}

// Finds the last entry below key and record, or the exact one when or_equal allows it. The place
// from locate() is the first not below the target, so one step back is the answer, even from
// behind the last entry.
KeyUpdateStatus key_entry_seek_back(KeyPageStore& s, const KeyFileHeader& h, const uint8_t* key,
                                    uint32_t record, bool or_equal, uint8_t* out,
                                    KeyCursor* cursor) {
  Tree t(s, h);
  if (!t.usable()) return t.st;
  std::vector<uint8_t> tg = target(h, key, record);
  KeyCursor c;
  if (!t.locate(tg.data(), c)) return t.st;
  KeyPage* p = t.get(c.page);
  if (!p) return t.st;
  if (or_equal && c.index < p->count &&
      key_entry_compare(p->entry(c.index, t.d()), tg.data(), t.k()) == 0)
    return copy_at(t, c, out, cursor);
  if (!t.step(c, false)) return t.st == KeyUpdateStatus::ok ? KeyUpdateStatus::not_found : t.st;
  return copy_at(t, c, out, cursor);
}

// Moves from a remembered place without a descent. The cursor may be stale after other edits, so
// the entry there must still equal current byte for byte; otherwise not_found tells the caller to
// seek.
KeyUpdateStatus key_entry_step(KeyPageStore& s, const KeyFileHeader& h, KeyCursor& cursor,
                               const uint8_t* current, bool forward, uint8_t* out, bool* at_end) {
  *at_end = false;
  Tree t(s, h);
  if (!t.usable()) return t.st;
  if (cursor.page == 0 || cursor.page > h.page_count) return KeyUpdateStatus::not_found;
  KeyPage* p = t.leaf(cursor.page);
  if (!p) return t.st;
  if (cursor.index >= p->count || std::memcmp(p->entry(cursor.index, t.d()), current, t.d()) != 0)
    return KeyUpdateStatus::not_found;  // not the place of that entry: seek instead
  // Stepping a copy leaves the caller's cursor in place at either end of the tree and on failure.
  KeyCursor c = cursor;
  if (!t.step(c, forward)) {
    if (t.st != KeyUpdateStatus::ok) return t.st;
    *at_end = true;
    return KeyUpdateStatus::ok;
  }
  KeyUpdateStatus st = copy_at(t, c, out, &cursor);
  // A successful step promises an entry, so finding none there means damage and must not look like
  // a stale cursor.
  return st == KeyUpdateStatus::not_found ? KeyUpdateStatus::damaged : st;
}

KeyUpdateStatus key_entry_first(KeyPageStore& s, const KeyFileHeader& h, uint8_t* out,
                                KeyCursor* cursor) {
  Tree t(s, h);
  if (!t.usable()) return t.st;
  uint32_t leaf = 0;
  if (!t.edge_leaf(false, leaf)) return t.st;
  // In an empty tree index 0 already equals the count, and copy_at answers not_found.
  return copy_at(t, {leaf, 0}, out, cursor);
}

KeyUpdateStatus key_entry_last(KeyPageStore& s, const KeyFileHeader& h, uint8_t* out,
                               KeyCursor* cursor) {
  Tree t(s, h);
  if (!t.usable()) return t.st;
  uint32_t leaf = 0;
  if (!t.edge_leaf(true, leaf)) return t.st;
  KeyPage* p = t.get(leaf);
  if (!p) return t.st;
  // Tested before the subtraction below, which would wrap for an empty page.
  if (p->count == 0) return KeyUpdateStatus::not_found;
  return copy_at(t, {leaf, uint16_t(p->count - 1)}, out, cursor);
}

}  // namespace zano
