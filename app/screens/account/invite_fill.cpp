#include "screens/account/invite_fill.h"

#include "i18n/lang.h"
#include "logic/invite.h"
#include "logic/session.h"
#include "shell/flow.h"

namespace zarnel {

QCoro::Task<> ref_fill(Flows& flows, Invite& attribution, Session& session,
                       QPointer<QLineEdit> invite, QPointer<QLabel> invited_by) {
    // Even with the form gone a found code is kept for its next opening; the
    // field itself may have been deleted meanwhile, or hold a code the person
    // started to type.
    Flow flow = flows.on_page(&attribution, invite.data());
    const bool known = co_await flow.wait(attribution.ref_code_known());
    if (!known || !flow.page() || !invite->text().trimmed().isEmpty()) co_return;
    invite->setText(session.st.ref_code);
    if (!invited_by) co_return;
    const QString by = session.st.ref_by;
    invited_by->setText(i18n::Tf(QStringLiteral("%s আপনাকে আমন্ত্রণ জানিয়েছেন"), {by}));
    invited_by->setVisible(!by.isEmpty());
}

} // namespace zarnel
