#include "logic/json_strict.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cmath>
#include <string_view>

namespace zarnel::json {

namespace {

constexpr double TWO_TO_63 = 9223372036854775808.0;

// What a byte inside a string asks of the reader: nothing, a check of the
// UTF-8 sequence it begins, or a stop (a quote, a backslash, or a control
// character, which no string holds as it is).
enum class ByteKind : unsigned char { Plain, Multibyte, Stop };

constexpr auto BYTE_KINDS = [] {
    struct Table {
        ByteKind of[256]{};
    } t;
    for (int b = 0; b < 0x20; ++b)
        t.of[b] = ByteKind::Stop;
    for (int b = 0x80; b < 0x100; ++b)
        t.of[b] = ByteKind::Multibyte;
    t.of[int('"')] = ByteKind::Stop;
    t.of[int('\\')] = ByteKind::Stop;
    return t;
}();

ByteKind kind_of(char c) {
    return BYTE_KINDS.of[static_cast<unsigned char>(c)];
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// 0 to 15, or -1 for a character that is no hex digit.
int hex_digit(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length of the UTF-8 sequence of a non-ASCII character at `p`, or 0 when
// it is not one (RFC 3629: no overlong forms, no surrogates, nothing past
// U+10FFFF, no sequence cut short by `end`).
int utf8_length(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (end - p < length || p[1] < low || p[1] > high) return 0;
    for (int i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return length;
}

// A whole number (valid JSON) that qint64 holds; nothing for a larger one.
// Most numbers of a reply are such (identifiers, times, counts); those of up
// to 18 digits, which qint64 always holds, are read here.
std::optional<qint64> integer_of(QByteArrayView number) {
    const bool negative = number.startsWith('-');
    const QByteArrayView digits = negative ? number.sliced(1) : number;
    if (digits.size() > 18) {
        bool ok = false;
        const qint64 n = number.toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    qint64 n = 0;
    for (const char d : digits)
        n = n * 10 + (d - '0');
    return negative ? -n : n;
}

// The exponent written after a number's "e" (a sign, then digits), held at
// 2^40, far past any double's.
qint64 exponent_of(QByteArrayView digits) {
    const bool negative = digits.startsWith('-');
    if (negative || digits.startsWith('+')) digits = digits.sliced(1);
    qint64 exponent = 0;
    for (const char d : digits)
        exponent = std::min<qint64>(exponent * 10 + (d - '0'), qint64(1) << 40);
    return negative ? -exponent : exponent;
}

// For a number (valid JSON) that no double holds: whether it is too large,
// rather than too close to zero. Such numbers lie hundreds of powers of ten
// from 1, so the power of ten of its first significant digit tells.
bool is_too_large(QByteArrayView number) {
    qsizetype i = number.startsWith('-') ? 1 : 0;
    qint64 power = 0; // of ten of the first significant digit, plus one
    bool significant = false;
    for (; i < number.size() && is_digit(number[i]); ++i) {
        significant = significant || number[i] != '0';
        if (significant) ++power;
    }
    if (i < number.size() && number[i] == '.')
        for (++i; i < number.size() && is_digit(number[i]); ++i) {
            significant = significant || number[i] != '0';
            if (!significant) --power;
        }
    if (i < number.size()) power += exponent_of(number.sliced(i + 1));
    return power > 0;
}

// The character a one-letter escape ("\\n") stands for; 0 for a letter that
// stands for none.
char escaped_character(char letter) {
    constexpr std::string_view PAIRS = "\"\"\\\\//b\bf\fn\nr\rt\t"; // letter, character
    for (std::size_t i = 0; i < PAIRS.size(); i += 2)
        if (PAIRS[i] == letter) return PAIRS[i + 1];
    return 0;
}

// UTF-8 already checked, as text. Qt's decoding drops a U+FEFF that begins its
// input (taking it for a byte order mark); in a JSON string it is a character.
QString utf8_text(QByteArrayView utf8) {
    constexpr QByteArrayView FEFF("\xEF\xBB\xBF");
    if (!utf8.startsWith(FEFF)) return QString::fromUtf8(utf8);
    return QChar(0xFEFF) + QString::fromUtf8(utf8.sliced(FEFF.size()));
}

// Qt's own reader keeps a whole number that qint64 holds as an integer.
QJsonValue number_value(double d) {
    if (d >= -TWO_TO_63 && d < TWO_TO_63 && std::trunc(d) == d) return qint64(d);
    return d;
}

// A string of the text: its bytes as they are when it holds no escape (ASCII
// bytes are taken as they are, without decoding), decoded otherwise.
struct Text {
    QByteArrayView raw;
    bool ascii = true;
    bool escaped = false;
    QString decoded;

    QString string() const {
        if (escaped) return decoded;
        return ascii ? QString::fromLatin1(raw) : utf8_text(raw);
    }
    QJsonValue value() const {
        if (!escaped && ascii) return QJsonValue(QLatin1StringView(raw));
        return string();
    }
    void insert_into(QJsonObject& o, const QJsonValue& v) const {
        if (!escaped && ascii)
            o.insert(QLatin1StringView(raw), v);
        else
            o.insert(string(), v);
    }
};

// One walk over the text: every byte is checked once, and values are built as
// they are read.
class StrictReader {
public:
    StrictReader(QByteArrayView text, int max_depth, const std::atomic<bool>* stop)
        : p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth), stop_(stop) {}

    std::optional<QJsonValue> document() {
        QJsonValue v;
        if (!value(v)) return std::nullopt;
        skip_space();
        if (p_ != end_) return std::nullopt;
        return v;
    }

private:
    bool at(char c) const { return p_ < end_ && *p_ == c; }
    bool take(char c) { return at(c) && (++p_, true); }

    void skip_space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    bool value(QJsonValue& out) {
        if (stop_ && stop_->load(std::memory_order_relaxed)) return false;
        skip_space();
        if (p_ == end_) return false;
        switch (*p_) {
        case '{':
            return nested(&StrictReader::object, out);
        case '[':
            return nested(&StrictReader::array, out);
        case '"':
            return string_value(out);
        case 't':
            return word("true", true, out);
        case 'f':
            return word("false", false, out);
        case 'n':
            return word("null", QJsonValue::Null, out);
        default:
            return number(out);
        }
    }

    bool nested(bool (StrictReader::*read)(QJsonValue&), QJsonValue& out) {
        if (++depth_ > max_depth_) return false;
        ++p_; // the opening bracket
        const bool read_whole = (this->*read)(out);
        --depth_;
        return read_whole;
    }

    // Comma-separated items up to `close`, each read by `item`; none at all too.
    template <class ReadItem> bool items(char close, ReadItem item) {
        skip_space();
        if (take(close)) return true;
        do {
            if (!item()) return false;
            skip_space();
        } while (take(','));
        return take(close);
    }

    bool object(QJsonValue& out) {
        QJsonObject o;
        if (!items('}', [&] { return member(o); })) return false;
        out = std::move(o);
        return true;
    }

    bool member(QJsonObject& o) {
        skip_space();
        Text name;
        QJsonValue v;
        if (!take('"') || !string(name)) return false;
        skip_space();
        if (!take(':') || !value(v)) return false;
        name.insert_into(o, v);
        return true;
    }

    bool array(QJsonValue& out) {
        QJsonArray a;
        const auto element = [&] {
            QJsonValue v;
            if (!value(v)) return false;
            a.append(v);
            return true;
        };
        if (!items(']', element)) return false;
        out = std::move(a);
        return true;
    }

    bool word(std::string_view w, QJsonValue v, QJsonValue& out) {
        if (std::string_view(p_, std::min<std::size_t>(end_ - p_, w.size())) != w) return false;
        p_ += w.size();
        out = v;
        return true;
    }

    bool string_value(QJsonValue& out) {
        ++p_; // the opening quote
        Text t;
        if (!string(t)) return false;
        out = t.value();
        return true;
    }

    // The rest of a string after its opening quote, up to and with its closing one.
    bool string(Text& t) {
        const char* start = p_;
        if (!skip_plain(&t.ascii)) return false;
        if (take('"')) {
            t.raw = QByteArrayView(start, p_ - 1 - start);
            return true;
        }
        t.escaped = true;
        return escaped_rest(start, t.decoded);
    }

    // Past plain characters, their UTF-8 checked, to the next quote, backslash or
    // control character; false at invalid UTF-8 or the end of the text. `ascii`
    // turns false at a character outside ASCII.
    bool skip_plain(bool* ascii) {
        for (; p_ < end_; ++p_) {
            const ByteKind kind = kind_of(*p_);
            if (kind == ByteKind::Plain) continue;
            if (kind != ByteKind::Multibyte) return true;
            const int n = utf8_length(reinterpret_cast<const unsigned char*>(p_),
                                      reinterpret_cast<const unsigned char*>(end_));
            if (n == 0) return false;
            p_ += n - 1;
            if (ascii) *ascii = false;
        }
        return false;
    }

    // A string with escapes, decoded from `run` (its first character) on, `p_`
    // where the plain characters before its first escape end.
    bool escaped_rest(const char* run, QString& out) {
        for (;;) {
            out += utf8_text(QByteArrayView(run, p_ - run));
            if (take('"')) return true;
            if (!at('\\') || !escape(out)) return false; // or a control character
            run = p_;
            if (!skip_plain(nullptr)) return false;
        }
    }

    // One escape, `p_` at its backslash.
    bool escape(QString& out) {
        if (end_ - p_ < 2) return false;
        const char letter = p_[1];
        p_ += 2;
        if (letter == 'u') return unicode_escape(out);
        const char c = escaped_character(letter);
        if (c == 0) return false;
        out += QLatin1Char(c);
        return true;
    }

    // The four hex digits of a \u escape, `p_` at the first; nothing when they are not.
    std::optional<char16_t> hex4() {
        if (end_ - p_ < 4) return std::nullopt;
        unsigned value = 0;
        for (const char* digit = p_; digit < p_ + 4; ++digit) {
            const int v = hex_digit(*digit);
            if (v < 0) return std::nullopt;
            value = value * 16 + unsigned(v);
        }
        p_ += 4;
        return char16_t(value);
    }

    // A \u escape after its "\u": a character, or both halves of a surrogate pair.
    bool unicode_escape(QString& out) {
        const std::optional<char16_t> unit = hex4();
        if (!unit || QChar::isLowSurrogate(*unit)) return false;
        out += QChar(*unit);
        if (!QChar::isHighSurrogate(*unit)) return true;
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
        p_ += 2;
        const std::optional<char16_t> low = hex4();
        if (!low || !QChar::isLowSurrogate(*low)) return false;
        out += QChar(*low);
        return true;
    }

    // int, frac and exp as RFC 8259 spells them.
    bool number(QJsonValue& out) {
        const char* start = p_;
        take('-');
        if (!take('0')) {
            if (p_ == end_ || *p_ < '1' || *p_ > '9') return false;
            skip_digits();
        }
        const bool whole = !at('.') && !at('e') && !at('E');
        if (take('.') && !digits()) return false;
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        const QByteArrayView text(start, p_ - start);
        if (whole) {
            if (const std::optional<qint64> n = integer_of(text)) {
                out = *n;
                return true;
            }
        }
        bool ok = false;
        double d = text.toDouble(&ok);
        // Only a number beyond a double's range fails here: too large is
        // refused, too close to zero is zero.
        if (!ok) {
            if (is_too_large(text)) return false;
            d = 0;
        }
        out = number_value(d);
        return true;
    }

    void skip_digits() {
        while (p_ < end_ && is_digit(*p_))
            ++p_;
    }
    bool digits() {
        const char* start = p_;
        skip_digits();
        return p_ != start;
    }

    const char* p_;
    const char* end_;
    int depth_ = 0;
    const int max_depth_;
    const std::atomic<bool>* stop_;
};

} // namespace

std::optional<QJsonValue> read_strict(QByteArrayView text, int max_depth,
                                      const std::atomic<bool>* stop) {
    return StrictReader(text, max_depth, stop).document();
}

bool is_strict_json(QByteArrayView text, int max_depth) {
    return read_strict(text, max_depth).has_value();
}

} // namespace zarnel::json
