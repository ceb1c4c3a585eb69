// Hands out list IDs and finds the list of an ID. Guarded by the store's lock.
#pragma once

#include <deque>
#include <vector>

#include "proptree/failure.h"
#include "qx/handles.h"

namespace qx::proptree {

struct List;

class ListTable {
 public:
  // No list has ID 0 or 0xFFFF, which keeps kRootHandle and kInvalidHandle apart from all entries.
  static constexpr ListId kRootId = 1;
  static constexpr ListId kLastId = 0xFFFE;

  // Room for every ID from the start: since IDs are reused late, the table would otherwise grow
  // with every list made until all were used once, and copy itself under the store's lock.
  ListTable() { lists_.reserve(std::size_t{kLastId} + 1); }

  List* Find(ListId id) const { return id < lists_.size() ? lists_[id] : nullptr; }

  void RequireRoomFor(std::size_t count) const {
    if (count > kLastId + 1 - lists_.size() + released_.size()) {
      throw Failure{kErrCantAllocateNewList, "All list IDs are in use"};
    }
  }

  // Takes an ID that was never used, else the one released longest ago: callers cache by handle.
  ListId Add(List& list) {
    RequireRoomFor(1);
    if (lists_.size() <= kLastId) {
      lists_.push_back(&list);
      return static_cast<ListId>(lists_.size() - 1);
    }
    const ListId id = released_.front();
    released_.pop_front();
    lists_[id] = &list;
    return id;
  }

  void Remove(ListId id) {
    lists_[id] = nullptr;
    released_.push_back(id);
  }

 private:
  std::vector<List*> lists_ = std::vector<List*>(kRootId);
  std::deque<ListId> released_;
};

}  // namespace qx::proptree
