#include "demo_support.h"

#include <vector>

namespace zarnel::devserver {

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

struct DemoMessage {
    bool from_support;
    const char* text;
    std::int64_t ago;
};

struct DemoTicket {
    const char* subject;
    std::vector<DemoMessage> thread; // oldest first; the first is the member's
    bool closed;
};

// One waiting for support, one whose latest message is support's answer (the list's new-reply
// mark) and a closed one.
const std::vector<DemoTicket>& demo_tickets() {
    static const std::vector<DemoTicket> tickets = {
        {"Sell order still pending",
         {{false, "My sell order of $20 has been pending since yesterday.", 30 * kHour},
          {true, "We are checking it with the payment team.", 26 * kHour},
          {false, "Any news? It is still pending.", 2 * kHour}},
         false},
        {"অর্ডার #1042 এর টাকা আসেনি",
         {{false, "আমি ৪৫.৫০ ডলার পাঠিয়েছি কিন্তু ব্যালেন্সে যোগ হয়নি। TxID: BK40000017", 3 * kDay},
          {true, "ধন্যবাদ, আমরা লেনদেনটি খুঁজে পেয়েছি। ২৪ ঘণ্টার মধ্যে যোগ হবে।", 3 * kDay - 4 * kHour},
          {false, "ঠিক আছে, অপেক্ষা করছি।", 3 * kDay - 3 * kHour},
          {true, "আপনার ব্যালেন্সে টাকা যোগ করা হয়েছে। 👍", 40 * 60}},
         false},
        {"How do I change my wallet?",
         {{false, "I want to use Nagad instead of bKash.", 9 * kDay},
          {true, "Add the Nagad wallet on the Wallets page and make it the default.",
           9 * kDay - 5 * kHour},
          {false, "Done, thank you!", 8 * kDay}},
         true},
    };
    return tickets;
}

bool add_ticket(Db& db, std::int64_t member_id, const DemoTicket& d, std::int64_t now) {
    const DemoMessage& first = d.thread.front();
    const NewTicket made = db.support.create(member_id, d.subject, first.text, now - first.ago);
    if (made.result != TicketChange::done) return false;
    // The demo's inbox is seeded on its own, so these answers leave no notification.
    constexpr bool kNotify = false;
    for (std::size_t i = 1; i < d.thread.size(); ++i) {
        const DemoMessage& m = d.thread[i];
        const TicketChange change =
            m.from_support ? db.support.answer(made.id, m.text, false, now - m.ago, kNotify)
                           : db.support.reply(member_id, made.id, m.text, now - m.ago);
        if (change != TicketChange::done) return false;
    }
    // Closed a while after the last message.
    return !d.closed || db.support.answer(made.id, "", true, now - d.thread.back().ago + kHour,
                                          kNotify) == TicketChange::done;
}

struct DemoNotification {
    const char* title;
    const char* body;
    std::int64_t ago;
    bool read;
};

// Oldest first, so the numbers rise with time; the newest three are unread.
const std::vector<DemoNotification>& demo_notifications() {
    static const std::vector<DemoNotification> list = {
        {"Welcome to Zarnel", "Take your first order from the Buy page.", 12 * kDay, true},
        {"Wallet added", "Your bKash wallet is now the default.", 11 * kDay, true},
        {"Order completed", "Order #1041 was credited: $45.50 plus the reward.", 2 * kDay, true},
        {"Team commission", "rafi completed an order: you earned $3.00.", 20 * kHour, false},
        {"নতুন উত্তর", "আপনার অভিযোগে সাপোর্ট উত্তর দিয়েছে।", 40 * 60, false},
        {"系统维护", "今晚 02:00–03:00（UTC）系统维护，期间无法接单。", 10 * 60, false},
    };
    return list;
}

} // namespace

bool seed_demo_support(Db& db, std::int64_t demo_id, std::int64_t now, std::string& error) {
    if (db.support.of_member(demo_id).empty())
        for (const DemoTicket& t : demo_tickets())
            if (!add_ticket(db, demo_id, t, now)) {
                error = "demo complaints could not be written";
                return false;
            }
    if (!db.notices.any(demo_id))
        for (const DemoNotification& n : demo_notifications())
            if (!db.notices.add(demo_id, {0, n.title, n.body, now - n.ago, n.read})) {
                error = "demo notifications could not be written";
                return false;
            }
    return true;
}

bool apply_demo_help(Scenario& scenario, std::string& error) {
    const json faq = json::array({
        {{"q", "অর্ডার কীভাবে নেব?"},
         {"a", "কিনুন পাতায় একটি অর্ডার বেছে নিন, ঠিক সেই পরিমাণ টাকা দেখানো ঠিকানায় পাঠান এবং "
               "লেনদেনের হ্যাশ দিন।"}},
        {{"q", "How long does a check take?"},
         {"a", "Most payments are confirmed within a few minutes. Some go to a manual review, "
               "which can take up to 24 hours."}},
        {{"q", "Why was my order rejected?"},
         {"a", "The amount or the address did not match the order. Send exactly the amount "
               "shown, to the address shown."}},
        {{"q", "如何提现？"}, {"a", "在钱包页面添加收款钱包，余额会按卖出队列自动发放。"}},
    });
    const json articles = json::array({
        {{"title", "Getting started"},
         {"body", "1. Add a payout wallet.\n2. Take an order on the Buy page.\n3. Pay exactly "
                  "the amount, then enter the transaction hash.\nYour reward is credited with "
                  "the amount."}},
        {{"title", "নিরাপত্তা টিপস"},
         {"body", "কখনো কারো সাথে আপনার পিন বা পাসওয়ার্ড শেয়ার করবেন না। অথেন্টিকেটর কোড চালু "
                  "রাখুন।"}},
        {{"title", "邀请好友"}, {"body", "分享您的邀请链接，好友完成订单后您将获得佣金。"}},
    });
    return scenario.apply_state(
        {{"cfg",
          {{"faq", faq},
           {"articles", articles},
           {"support", "https://support.zarnel.test/chat"},
           {"support_text", "Our team answers every day from 9:00 to 21:00 (UTC+6). For an "
                            "order, include its number."}}}},
        error);
}

} // namespace zarnel::devserver
