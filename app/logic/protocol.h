#pragma once
// The server protocol as code. Every action the app sends is one function in
// proto:: (logic/actions_*.h): it takes the action's request fields as typed
// arguments, builds the exact request body, sends it through the server
// client with the action's time-out and busy text, and reads the reply into a
// typed record. Replies are read defensively: a missing field or a value of
// the wrong JSON type gives the field's documented default, never a crash.
// Screens call these functions; none builds a request or reads a reply by key.
//
// A new action: its row in the action table (protocol.cpp), its request
// builder and reply reader (pure, tested offline), and its function.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <span>

namespace zarnel::proto {

// What the app knows of an action before sending it.
struct Action {
    const char* name;
    double timeout;   // seconds for the whole exchange
    const char* busy; // message key of the busy overlay; nullptr: the member does not wait on it
};

// Every action of the protocol, in the order of the server's index.
std::span<const Action> actions();
// The row of `name`; an unknown name gets the default time-out and no overlay.
Action action(const QString& name);

// The reply errors that change a flow rather than being shown.
enum class ReplyError {
    Other,     // any other error, or none
    Auth,      // "auth": the session is over
    TwoFactor, // "2fa": signing in needs the authenticator code
};

// What every reply says: success, and on failure the message to show.
struct Outcome {
    bool ok = false;
    QString error;
    ReplyError kind = ReplyError::Other;
    bool update = false; // the reply announced a forced update

    static Outcome of(const QJsonObject& reply);
    // The error for a toast: "Error" when the reply carries none.
    QString error_text() const;
};

// An identifier as the server gave it (text or number), to be sent back
// unchanged; anything else reads as the empty text.
QJsonValue id_value(const QJsonValue& v);

// The longest session token an answer may hand over: it travels with every
// request after, so a longer one is no token at all.
inline constexpr qsizetype MAX_TOKEN_CHARS = 4096;
// The `token` text of an answer; "" when it is missing, not text or too long.
QString token_of(const QJsonObject& reply);

} // namespace zarnel::proto
