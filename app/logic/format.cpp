#include "logic/format.h"

#include "logic/chars.h"
#include "logic/json.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iterator>

namespace zarnel {

namespace {

// First second of the year 10000: later times cannot be written with a four-digit year and
// are not real time stamps anyway (milliseconds sent by mistake land there).
constexpr double TM_LIMIT = 253402300800.0;

// Money from ten trillion on is no real amount, and is shown in the short form. Below
// 2^46 (about 7e13) neighbouring doubles are less than a cent apart, so every amount under
// the limit is written with the cents the server meant.
constexpr double MONEY_LIMIT = 1e13;
// Counts are written out in full up to 21 digits; from 1e21 on in the short form.
constexpr double COUNT_LIMIT = 1e21;

double finite_or_zero(double x) {
    return std::isfinite(x) ? x : 0.0;
}

// x in fixed notation with the given decimals, correctly rounded from the stored double
// like "%.2f", but never affected by the process locale's decimal separator. A double has
// at most 309 integer digits, so the buffer fits any value.
QString fixed(double x, int decimals) {
    char buf[512];
    const auto res =
        std::to_chars(std::begin(buf), std::end(buf), x, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return QStringLiteral("0");
    return QString::fromLatin1(buf, res.ptr - buf);
}

// x as "1.0e300" or "-2.5e15": two significant digits and the power of ten, for values
// beyond the limits, where writing every digit would claim a precision nobody sent.
QString short_form(double x) {
    char buf[32];
    const auto res =
        std::to_chars(std::begin(buf), std::end(buf), x, std::chars_format::scientific, 1);
    if (res.ec != std::errc()) return QStringLiteral("0");
    return QString::fromLatin1(buf, res.ptr - buf).remove(QLatin1Char('+'));
}

QString group_thousands(const QString& digits) {
    QString tail;
    qsizetype head = digits.size();
    while (head > 3) {
        tail.prepend(QStringView(digits).mid(head - 3, 3));
        tail.prepend(QLatin1Char(','));
        head -= 3;
    }
    return digits.left(head) + tail;
}

} // namespace

QString fmt(const QJsonValue& v) {
    return fmt(json::number_of(v));
}

QString fmt(double x) {
    x = finite_or_zero(x);
    if (std::fabs(x) >= MONEY_LIMIT) return short_form(x);
    const QString digits = fixed(std::fabs(x), 2);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    const QString sign = x < 0 ? QStringLiteral("-") : QString();
    return sign + group_thousands(digits.left(dot)) + digits.mid(dot);
}

QString fmt_n(const QJsonValue& v) {
    return fmt_n(json::number_of(v));
}

QString fmt_n(double f) {
    f = finite_or_zero(f);
    if (f == 0) return QStringLiteral("0"); // also -0, which is not negative
    if (std::fabs(f) >= COUNT_LIMIT) return short_form(f);
    return fixed(f, f == std::trunc(f) ? 0 : 2);
}

QString tm(const QJsonValue& v) {
    return tm(json::number_of(v));
}

QString tm(double t) {
    if (!(t > 0) || t >= TM_LIMIT) return QStringLiteral("-");
    using namespace std::chrono;
    const sys_seconds at{seconds{static_cast<long long>(std::floor(t))}};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss clock{at - day};
    return QString::asprintf("%04d-%02u-%02u %02d:%02d:%02d", int(date.year()),
                             unsigned(date.month()), unsigned(date.day()),
                             int(clock.hours().count()), int(clock.minutes().count()),
                             int(clock.seconds().count()));
}

QString mask_email(const QJsonValue& v) {
    return mask_email(json::text_of(v));
}

QString mask_email(const QString& email) {
    const qsizetype first = email.indexOf(QLatin1Char('@'));
    if (first < 0) return email;
    const qsizetype second = email.indexOf(QLatin1Char('@'), first + 1);
    const QStringView local = QStringView(email).left(first);
    const QStringView domain = second < 0 ? QStringView(email).mid(first + 1)
                                          : QStringView(email).mid(first + 1, second - first - 1);
    // Two characters, though one outside the Basic Multilingual Plane is two units.
    QString masked = first_chars(local, 2);
    masked += QLatin1String("****@");
    masked += domain;
    return masked;
}

QString fmt_gain(const QJsonValue& v) {
    return fmt_gain(json::number_of(v));
}

QString fmt_gain(double x) {
    const QString amount = fmt(x);
    return amount.startsWith(QLatin1Char('-')) ? amount : QStringLiteral("+") + amount;
}

QString dollars(const QJsonValue& v) {
    return QStringLiteral("$") + fmt(v);
}

QString dollars(double x) {
    return QStringLiteral("$") + fmt(x);
}

} // namespace zarnel
