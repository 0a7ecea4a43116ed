// A list of a reply kept well under the app's reply cap (8 MiB, past which it refuses the whole
// reply): entries are added newest first until the next would pass the budget; that one and all
// after it are left out, so what is sent is always the newest ones, without gaps.
#pragma once

#include "json_util.h"

#include <cstddef>

namespace zarnel::devserver {

// A quarter of the app's cap, so that a reply with two lists and its other fields stays well
// inside it.
inline constexpr std::size_t kListBudgetBytes = 2 * 1024 * 1024;

class BoundedList {
public:
    explicit BoundedList(std::size_t budget = kListBudgetBytes) : budget_(budget) {}

    // False once the list is full: this entry and every later one are left out.
    bool add(json entry) {
        const std::size_t size = to_json_text(entry).size() + 1; // and its comma
        if (full_ || used_ + size > budget_) {
            full_ = true;
            ++left_out_;
            return false;
        }
        used_ += size;
        list_.push_back(std::move(entry));
        return true;
    }
    std::size_t left_out() const { return left_out_; }
    std::size_t used() const { return used_; }
    json& entries() { return list_; }

private:
    std::size_t budget_;
    std::size_t used_ = 0;
    std::size_t left_out_ = 0;
    bool full_ = false;
    json list_ = json::array();
};

// The entries of `items` (given newest first) that fit one list's budget, as `to_json` writes
// them.
template <class Items, class ToJson> json newest_that_fit(const Items& items, ToJson&& to_json) {
    BoundedList list;
    for (const auto& item : items)
        if (!list.add(to_json(item))) break;
    return std::move(list.entries());
}

} // namespace zarnel::devserver
