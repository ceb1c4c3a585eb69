// Hands out list IDs, finds the list of an ID, and keeps the group of each list. Changed only
// while the store's every lock is held.
//
// Lists that are linked, as entry and parent below the root or as base and derived list, or by a
// handler, are in one group, and one lock guards a group: so a device's lists and another's do not
// wait for each other.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "proptree/failure.h"
#include "qx/handles.h"

namespace qx::proptree {

struct List;

using GroupId = std::uint32_t;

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
    ListId id = 0;
    if (lists_.size() <= kLastId) {
      lists_.push_back(&list);
      id = static_cast<ListId>(lists_.size() - 1);
    } else {
      id = released_.front();
      released_.pop_front();
      lists_[id] = &list;
    }
    Enter(id, newListsGroup_ != 0 ? newListsGroup_ : NewGroup());
    return id;
  }

  // Read without a lock, to find the one to take; stable while that is held.
  GroupId GroupOf(ListId id) const { return groups_[id].load(std::memory_order_acquire); }

  GroupId NewGroup() { return ++lastGroup_; }
  // Lists made from now on join `group`; 0 gives each a group of its own.
  void PutNewListsInto(GroupId group) { newListsGroup_ = group; }

  // Makes the two groups one.
  void Merge(GroupId first, GroupId second) {
    if (first == second) return;
    auto& one = members_[first];
    auto& other = members_[second];
    const bool firstIsSmaller = one.size() < other.size();
    std::vector<ListId> moved = std::move(firstIsSmaller ? one : other);
    const GroupId from = firstIsSmaller ? first : second;
    const GroupId into = firstIsSmaller ? second : first;
    members_.erase(from);
    for (const ListId id : moved) {
      if (lists_[id] && GroupOf(id) == from) Enter(id, into);
    }
  }

  void Remove(ListId id) {
    lists_[id] = nullptr;
    released_.push_back(id);
  }

 private:
  void Enter(ListId id, GroupId group) {
    groups_[id].store(group, std::memory_order_release);
    auto& members = members_[group];
    members.push_back(id);
    // The IDs of removed or moved lists are dropped whenever the record reaches a power of two.
    if (members.size() >= 64 && (members.size() & (members.size() - 1)) == 0) {
      std::erase_if(members,
                    [&](ListId member) { return !lists_[member] || GroupOf(member) != group; });
    }
  }

  std::vector<List*> lists_ = std::vector<List*>(kRootId);
  std::deque<ListId> released_;
  // By every ID that a handle can hold.
  std::unique_ptr<std::atomic<GroupId>[]> groups_ =
      std::make_unique<std::atomic<GroupId>[]>(std::size_t{kLastId} + 2);
  std::unordered_map<GroupId, std::vector<ListId>> members_;
  GroupId lastGroup_ = 0;
  GroupId newListsGroup_ = 0;
};

// The lists made while it lives join `group`.
class NewListsInto {
 public:
  NewListsInto(ListTable& table, GroupId group) : table_(table) { table.PutNewListsInto(group); }
  NewListsInto(const NewListsInto&) = delete;
  NewListsInto& operator=(const NewListsInto&) = delete;
  ~NewListsInto() { table_.PutNewListsInto(0); }

 private:
  ListTable& table_;
};

}  // namespace qx::proptree
