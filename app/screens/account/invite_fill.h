#pragma once
// The registration form's invite field, filled from the referral found for
// this install.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <qcoro/qcorotask.h>

namespace zarnel {

class Flows;
class Invite;
class Session;

// Fills `invite` and the invited-by line once a code is or becomes known;
// never overwrites a typed code. Either widget may be gone by then.
QCoro::Task<> ref_fill(Flows& flows, Invite& attribution, Session& session,
                       QPointer<QLineEdit> invite, QPointer<QLabel> invited_by);

} // namespace zarnel
