// The request logs of the control interface: shared by every request thread,
// kept to a bounded length.
#pragma once

#include "json_util.h"

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace zarnel::devserver {

template <class Entry> class RequestLog {
public:
    // Appends `entry`; a full log first drops its oldest tenth.
    void add(Entry entry) {
        std::lock_guard lock(mutex_);
        if (entries_.size() >= kMax)
            entries_.erase(entries_.begin(), entries_.begin() + std::ptrdiff_t(kMax / 10));
        entries_.push_back(std::move(entry));
    }
    // The log as a JSON array, oldest first, each entry written by `to_json`.
    template <class ToJson> json to_json(ToJson&& entry_json) const {
        std::lock_guard lock(mutex_);
        json out = json::array();
        for (const Entry& e : entries_)
            out.push_back(entry_json(e));
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    static constexpr std::size_t kMax = 10000;

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace zarnel::devserver
