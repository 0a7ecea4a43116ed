#include "logic/links.h"

#include "platform/platform.h"

#include <QStringList>

namespace zarnel::links {

namespace {

struct Rule {
    Place place;
    QStringList schemes;
};

// The one table of what each place may open. Web pages over https
// everywhere, plain http only where a banner or the update page may name
// one; Telegram's own links for the live-support contact; the enrolment link
// only as an authenticator's.
const Rule& rule_of(Place place) {
    static const Rule rules[] = {
        {Place::Banner, {QStringLiteral("https"), QStringLiteral("http")}},
        {Place::UpdatePage, {QStringLiteral("https"), QStringLiteral("http")}},
        {Place::LiveSupport, {QStringLiteral("https"), QStringLiteral("tg")}},
        {Place::Enrolment, {QStringLiteral("otpauth")}},
        {Place::Share, {QStringLiteral("https")}},
    };
    for (const Rule& r : rules)
        if (r.place == place) return r;
    return rules[0];
}

bool web(const QString& scheme) {
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

} // namespace

bool allowed(Place place, const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (!rule_of(place).schemes.contains(scheme)) return false;
    // "https:page" names no host: no web page at all.
    return !web(scheme) || !url.host().isEmpty();
}

bool open(Platform& platform, Place place, const QUrl& url) {
    return allowed(place, url) && platform.open_url(url);
}

} // namespace zarnel::links
