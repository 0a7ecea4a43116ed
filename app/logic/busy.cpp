#include "logic/busy.h"

#include "logic/clock.h"

namespace zarnel {

const QHash<QString, QString>& BUSYMSG() {
    static const QHash<QString, QString> table{
        {QStringLiteral("login"), QStringLiteral("লগইন হচ্ছে...")},
        {QStringLiteral("register"), QStringLiteral("অ্যাকাউন্ট তৈরি হচ্ছে...")},
        {QStringLiteral("task_take"), QStringLiteral("অর্ডার নেওয়া হচ্ছে...")},
        {QStringLiteral("task_confirm"), QStringLiteral("ব্লকচেইনে যাচাই করা হচ্ছে...")},
        {QStringLiteral("task_cancel"), QStringLiteral("অপেক্ষা করুন...")},
        {QStringLiteral("wallet_add"), QStringLiteral("ওয়ালেট সেভ হচ্ছে...")},
        {QStringLiteral("wallet_del"), QStringLiteral("মোছা হচ্ছে...")},
        {QStringLiteral("wallet_default"), QStringLiteral("অপেক্ষা করুন...")},
        {QStringLiteral("set_pin"), QStringLiteral("পিন সেট হচ্ছে...")},
        {QStringLiteral("change_password"), QStringLiteral("পাসওয়ার্ড বদলানো হচ্ছে...")},
        {QStringLiteral("profile_update"), QStringLiteral("সেভ হচ্ছে...")},
        {QStringLiteral("set_referrer"), QStringLiteral("সেট হচ্ছে...")},
        {QStringLiteral("totp_setup"), QStringLiteral("গোপন কী তৈরি হচ্ছে...")},
        {QStringLiteral("totp_enable"), QStringLiteral("কোড যাচাই করা হচ্ছে...")},
        {QStringLiteral("totp_disable"), QStringLiteral("কোড যাচাই করা হচ্ছে...")},
        {QStringLiteral("logout_all"), QStringLiteral("অপেক্ষা করুন...")},
        {QStringLiteral("account_freeze"), QStringLiteral("অপেক্ষা করুন...")},
        {QStringLiteral("ticket_create"), QStringLiteral("পাঠানো হচ্ছে...")},
        {QStringLiteral("ticket_reply"), QStringLiteral("পাঠানো হচ্ছে...")},
        {QStringLiteral("mission_claim"), QStringLiteral("রিওয়ার্ড যোগ হচ্ছে...")},
    };
    return table;
}

Busy::Busy(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

void Busy::begin(const QString& action) {
    ++busy_n_;
    busy_msg_ = BUSYMSG().value(action);
    clock_.after(300, this, [this] { busy_check(); });
}

void Busy::end() {
    if (--busy_n_ > 0) return;
    busy_n_ = 0;
    busy_hide();
}

void Busy::busy_check() {
    if (busy_n_ > 0 && !shown_) busy_show(busy_msg_);
}

void Busy::busy_show(const QString& message) {
    shown_ = true;
    if (view_) view_->show(message);
}

void Busy::busy_hide() {
    if (!shown_) return;
    shown_ = false;
    if (view_) view_->fade_out();
}

void Busy::busy_reset() {
    busy_n_ = 0;
    if (shown_ && view_) view_->remove_now();
    shown_ = false;
}

} // namespace zarnel
