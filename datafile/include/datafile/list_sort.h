// In-place sort of a doubly linked list of records (the runs of key entries a
// key build sorts in memory). Nodes are relinked, never copied or moved, and
// nothing is allocated.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zano {

struct ListNode {
  ListNode* next = nullptr;
  ListNode* prev = nullptr;
  uint8_t* record = nullptr;
};

// A circular doubly linked list with a head: head.next is the first node and
// head.prev the last; an empty list links the head to itself.
struct SortList {
  ListNode head;
  uint32_t count = 0;

  SortList() { head.next = head.prev = &head; }
  SortList(const SortList&) = delete;
  SortList& operator=(const SortList&) = delete;

  ListNode* first() { return count == 0 ? nullptr : head.next; }
  // Links `node` in at the end; the node must outlive its membership.
  void push_back(ListNode& node, uint8_t* record) {
    node.record = record;
    node.prev = head.prev;
    node.next = &head;
    head.prev->next = &node;
    head.prev = &node;
    ++count;
  }
};

// The order: given the addresses of two records plus the sort's offset and
// the caller's value, negative when a sorts before b, 0 or positive otherwise.
// key_entry_compare (key_page.h) has this shape.
using ListCompare = int (*)(const uint8_t* a, const uint8_t* b, size_t value);
// The same with a context pointer for orders that need more than one value.
using ListCompareWith = int (*)(const uint8_t* a, const uint8_t* b, void* context);

// Sorts the list so that no node compares lower than the one before it.
// Returns 1 when the list has fewer than 2 nodes (nothing done) and 0 when it
// is sorted. It always finishes with every node in the list, whatever the
// comparison returns: a comparison that is not a strict weak order gives some
// arrangement of the same nodes, never a loop, a lost node or a deep stack.
// Equal records keep no guaranteed relative order.
int16_t list_sort(SortList& list, size_t offset, size_t value, ListCompare compare);
int16_t list_sort(SortList& list, size_t offset, ListCompareWith compare, void* context);

}  // namespace zano
