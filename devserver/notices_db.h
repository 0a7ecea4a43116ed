// What reaches members outside the pages: the notification inbox, the operator's announcement
// with the count of showings per member, and the push tokens of the members' devices.
#pragma once

#include "sql.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarnel::devserver {

struct Notification {
    std::int64_t id = 0; // rising: a later notification has a higher number
    std::string title;
    std::string body;
    std::int64_t t = 0;
    bool read = false;
};

// The operator's announcement: one at a time, shown to each member `shows` times.
struct Announcement {
    std::int64_t v = 0; // its version; a new announcement has a higher one
    std::string image;
    std::string title;
    std::string text;
    std::string btn;
    std::int64_t shows = 1;
};

class NoticesStore {
public:
    explicit NoticesStore(Connection& connection) : connection_(connection) {}

    std::optional<std::int64_t> add(std::int64_t member_id, const Notification& n);
    // Newest first, each as it was before this read; marks them all read in the same
    // transaction, so a notification that arrives meanwhile stays unread.
    std::optional<std::vector<Notification>> read_all(std::int64_t member_id);
    std::int64_t unread(std::int64_t member_id);
    bool any(std::int64_t member_id);
    // What arrived after number `since`: the newest `limit` of them, oldest first.
    std::optional<std::vector<Notification>> after(std::int64_t member_id, std::int64_t since,
                                                   std::size_t limit);
    // The member's highest notification number; 0 for none.
    std::int64_t last(std::int64_t member_id);

    // Replaces the current announcement; its version when `a.v` is 0: one past the last.
    std::optional<std::int64_t> set_announcement(Announcement a);
    bool clear_announcement();
    std::optional<Announcement> announcement();
    std::int64_t announcement_seen(std::int64_t member_id, std::int64_t v);
    // Counts one showing to the member, for the current version only; false otherwise.
    bool note_announcement_seen(std::int64_t member_id, std::int64_t v);

    bool add_push_token(std::int64_t member_id, const std::string& token, std::int64_t now);
    bool remove_push_token(std::int64_t member_id, const std::string& token);
    std::vector<std::string> push_tokens(std::int64_t member_id);

private:
    Connection& connection_;
};

// add inside a transaction that another store holds, as part of its step.
bool notify_within(const Held& db, std::int64_t member_id, const Notification& n);

} // namespace zarnel::devserver
