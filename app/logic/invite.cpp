#include "logic/invite.h"

#include "logic/actions_referral.h"
#include "logic/chars.h"
#include "logic/clock.h"
#include "logic/net.h"
#include "logic/session.h"
#include "platform/platform.h"

#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>

namespace zarnel {

namespace {

constexpr int CLIP_MAX_TEXT = 600;
constexpr int CLIP_MAX_MATCH = 200;
constexpr int FIRST_RUN_DELAY_MS = 800;
constexpr int FILL_STEP_MS = 250;
constexpr int FILL_MAX_STEPS = 40;

// A referral link (a path holding "/r/" and more), or zarnelref / zarnel-ref, ":" or "=",
// optional white space and 3 to 16 letters or digits; any letter case.
const QRegularExpression& clip_pattern() {
    static const QRegularExpression re(
        QStringLiteral(R"((https?://[^\s]*?/r/[^\s]+|zarnel-?ref[:=]\s*[A-Za-z0-9]{3,16}))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

Invite::Invite(Session& session, Net& net, Clock& clock, Platform& platform, QObject* parent)
    : QObject(parent), clipboard_text([&platform] { return platform.clipboard_text(); }),
      session_(session), net_(net), clock_(clock), platform_(platform) {}

QString Invite::ref_clip_of(const QString& text) {
    // A character is at most two units: a text of more than twice the limit
    // in units is past it without counting.
    if (text.isEmpty() || text.size() > 2 * CLIP_MAX_TEXT || char_count(text) > CLIP_MAX_TEXT)
        return QString();
    const QRegularExpressionMatch found = clip_pattern().match(text);
    if (!found.hasMatch()) return QString();
    return first_chars(found.capturedView(0), CLIP_MAX_MATCH);
}

QString Invite::ref_clip() const {
    return ref_clip_of(clipboard_text ? clipboard_text() : QString());
}

QCoro::Task<bool> Invite::ref_detect() {
    if (ref_busy) co_return false;
    ref_busy = true;
    const QPointer<Invite> alive(this);
    const proto::RefClaimReply reply = co_await proto::ref_claim(
        net_, ref_clip(), platform_.facts().model, platform_.facts().system_version);
    if (!alive) co_return false;
    ref_busy = false;
    if (!reply.outcome.ok || reply.code.isEmpty()) co_return false;
    session_.st.ref_code = reply.code;
    session_.st.ref_by = reply.by;
    session_.save_cfg();
    co_return true;
}

QCoro::Task<> Invite::ref_first_run() {
    // Marked before anything can fail, so an installation tries this only once.
    session_.st.ref_done = true;
    session_.save_cfg();
    // Nobody waits for this task: the pause ends early when the app goes.
    if (!co_await clock_.sleep(FIRST_RUN_DELAY_MS, this)) co_return;
    if (session_.st.ref_code.isEmpty()) {
        const bool found = co_await ref_detect();
        Q_UNUSED(found);
    }
}

QCoro::Task<bool> Invite::ref_code_known() {
    const QPointer<Invite> alive(this);
    for (int step = 0; step < FILL_MAX_STEPS && ref_busy; ++step)
        if (!co_await clock_.sleep(FILL_STEP_MS, this)) co_return false;
    if (session_.st.ref_code.isEmpty()) {
        const bool found = co_await ref_detect();
        if (!found || !alive) co_return false;
    }
    co_return true;
}

} // namespace zarnel
