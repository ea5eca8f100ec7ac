#include "datafile/list_sort.h"

namespace zano {
namespace {

// Ranges of up to this many nodes are sorted by insertion.
constexpr uint32_t kInsertionMax = 50;

struct Order {
  size_t offset;
  ListCompare plain;
  size_t value;
  ListCompareWith with;
  void* context;

  bool lower(const ListNode* a, const ListNode* b) const { return compare(a, b) < 0; }
  int compare(const ListNode* a, const ListNode* b) const {
    const uint8_t* x = a->record + offset;
    const uint8_t* y = b->record + offset;
    return plain != nullptr ? plain(x, y, value) : with(x, y, context);
  }
};

// A range: the `n` nodes strictly between `before` and `after`. Sorting a
// range relinks only those nodes; the boundaries stay where they are.
struct Range {
  ListNode* before;
  ListNode* after;
  uint32_t n;
};

void unlink(ListNode* x) {
  x->prev->next = x->next;
  x->next->prev = x->prev;
}

void link_after(ListNode* x, ListNode* where) {
  x->prev = where;
  x->next = where->next;
  where->next->prev = x;
  where->next = x;
}

bool in_order(const Range& r, const Order& o) {
  ListNode* p = r.before->next;
  for (uint32_t i = 1; i < r.n; ++i, p = p->next) {
    if (o.lower(p->next, p)) return false;
  }
  return true;
}

// Each node lower than the one before it moves back past every node it is
// lower than; the walk back stops at the range's start, so it ends for any
// comparison.
void insertion_sort(const Range& r, const Order& o) {
  if (r.n < 2) return;
  ListNode* x = r.before->next->next;
  for (uint32_t i = 1; i < r.n; ++i) {
    ListNode* next = x->next;
    ListNode* p = x->prev;
    if (o.lower(x, p)) {
      unlink(x);
      while (p->prev != r.before && o.lower(x, p->prev)) p = p->prev;
      link_after(x, p->prev);
    }
    x = next;
  }
}

// Merge sort of the first n nodes of a chain linked through `next` only;
// *chain moves past them. Depth is log2(n). Used when quicksort's splits are
// too uneven, so the time stays n log n whatever the input.
ListNode* merge_sort(ListNode** chain, uint32_t n, const Order& o) {
  if (n == 1) {
    ListNode* x = *chain;
    *chain = x->next;
    x->next = nullptr;
    return x;
  }
  ListNode* a = merge_sort(chain, n / 2, o);
  ListNode* b = merge_sort(chain, n - n / 2, o);
  ListNode head;
  ListNode* tail = &head;
  while (a != nullptr && b != nullptr) {
    if (o.lower(b, a)) {
      tail->next = b;
      b = b->next;
    } else {
      tail->next = a;
      a = a->next;
    }
    tail = tail->next;
  }
  tail->next = a != nullptr ? a : b;
  return head.next;
}

void merge_sort_range(const Range& r, const Order& o) {
  ListNode* chain = r.before->next;
  ListNode* sorted = merge_sort(&chain, r.n, o);
  ListNode* prev = r.before;
  for (ListNode* x = sorted; x != nullptr; x = x->next) {
    x->prev = prev;
    prev->next = x;
    prev = x;
  }
  prev->next = r.after;
  r.after->prev = prev;
}

// Splits the range around its middle node into the nodes lower than it, those
// equal to it (the pivot among them) and those higher, relinked in that order.
// Both returned ranges exclude the pivot, so each is smaller than `r`.
void partition(const Range& r, const Order& o, Range* low, Range* high) {
  ListNode* pivot = r.before->next;
  for (uint32_t i = 0; i < (r.n - 1) / 2; ++i) pivot = pivot->next;
  ListNode lh, eh, gh;  // chain heads, linked through next
  ListNode *lt = &lh, *et = &eh, *gt = &gh;
  uint32_t nl = 0, ng = 0;
  ListNode* x = r.before->next;
  for (uint32_t i = 0; i < r.n; ++i) {
    ListNode* next = x->next;
    int c = x == pivot ? 0 : o.compare(x, pivot);
    if (c < 0) {
      lt = lt->next = x;
      ++nl;
    } else if (c > 0) {
      gt = gt->next = x;
      ++ng;
    } else {
      et = et->next = x;
    }
    x = next;
  }
  lt->next = gt->next = et->next = nullptr;
  // Relink low, equal, high between the range's boundaries.
  ListNode* prev = r.before;
  auto append = [&prev](ListNode* chain) {
    for (ListNode* y = chain; y != nullptr; y = y->next) {
      y->prev = prev;
      prev->next = y;
      prev = y;
    }
  };
  append(lh.next);
  ListNode* first_equal = eh.next;
  append(eh.next);
  ListNode* last_equal = prev;
  append(gh.next);
  prev->next = r.after;
  r.after->prev = prev;
  *low = Range{r.before, first_equal, nl};
  *high = Range{last_equal, r.after, ng};
}

uint32_t log2_floor(uint32_t n) {
  uint32_t l = 0;
  while (n >>= 1) ++l;
  return l;
}

// Quicksort that recurses on the smaller side and loops on the larger, so the
// stack holds at most log2(n) frames. A range split too unevenly too often
// goes to merge sort.
void sort_range(Range r, const Order& o, uint32_t depth_left) {
  for (;;) {
    if (r.n <= 1) return;
    if (r.n <= kInsertionMax) {
      insertion_sort(r, o);
      return;
    }
    if (in_order(r, o)) return;
    if (depth_left == 0) {
      merge_sort_range(r, o);
      return;
    }
    --depth_left;
    Range low, high;
    partition(r, o, &low, &high);
    if (low.n < high.n) {
      sort_range(low, o, depth_left);
      r = high;
    } else {
      sort_range(high, o, depth_left);
      r = low;
    }
  }
}

int16_t sort_list(SortList& list, const Order& o) {
  // Never trust the count beyond the nodes actually linked.
  uint32_t n = 0;
  for (ListNode* p = list.head.next; p != &list.head && n < list.count; p = p->next) ++n;
  if (n < 2) return 1;
  ListNode* last = list.head.next;
  for (uint32_t i = 1; i < n; ++i) last = last->next;
  sort_range(Range{&list.head, last->next, n}, o, 2 * log2_floor(n) + 2);
  return 0;
}

}  // namespace

int16_t list_sort(SortList& list, size_t offset, size_t value, ListCompare compare) {
  return sort_list(list, Order{offset, compare, value, nullptr, nullptr});
}

int16_t list_sort(SortList& list, size_t offset, ListCompareWith compare, void* context) {
  return sort_list(list, Order{offset, nullptr, 0, compare, context});
}

}  // namespace zano
