#pragma once
// The server's state and actions in the test's own process, on a fresh
// database: a test can then choose the clock and the client's address.
#include "accounts.h"
#include "api.h"
#include "services.h"

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace zarnel::test {

struct InProcessServer {
    using json = nlohmann::json;

    QTemporaryDir dir;
    devserver::Services services;

    InProcessServer() {
        std::string error;
        services.db.open(db_path().toStdString(), error);
    }
    QString db_path() const { return dir.path() + QStringLiteral("/db.sqlite"); }
    // Action `action` with `fields` under session `token`, as the server answers it.
    json call(const std::string& action, json fields, const std::string& token, std::int64_t now,
              const std::string& ip = "") {
        fields["_t"] = token;
        return devserver::api_reply(services, action, fields, now, ip);
    }
    // A new member with the password kMemberPassword and no codes; its id.
    std::int64_t add_member(const std::string& email, std::int64_t now) {
        return *devserver::create_account(services.db,
                                          {email, kMemberPassword, false, "", 0, 0, false, ""}, now)
                    .id;
    }
    // The session token of a member added by add_member.
    std::string login_member(const std::string& email, std::int64_t now) {
        return devserver::api_reply(services, "login",
                                    {{"email", email}, {"password", kMemberPassword}}, now)
            .value("token", "");
    }
    static constexpr const char* kMemberPassword = "Good1234";
};

inline QString error_of(const nlohmann::json& reply) {
    return QString::fromStdString(reply.value("error", ""));
}

} // namespace zarnel::test
