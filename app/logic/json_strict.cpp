#include "logic/json_strict.h"

namespace zarnel::json {

namespace {

class Checker {
public:
    Checker(QByteArrayView t, int max_depth) : s_(t), max_depth_(max_depth) {}

    bool document() {
        skip_ws();
        if (!value(0)) return false;
        skip_ws();
        return i_ == s_.size();
    }

private:
    QByteArrayView s_;
    qsizetype i_ = 0;
    int max_depth_;

    bool at_end() const { return i_ >= s_.size(); }
    unsigned char peek() const { return at_end() ? 0 : static_cast<unsigned char>(s_[i_]); }

    void skip_ws() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++i_;
    }

    bool literal(const char* word) {
        for (const char* p = word; *p; ++p, ++i_)
            if (at_end() || s_[i_] != *p) return false;
        return true;
    }

    bool value(int depth) {
        switch (peek()) {
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case '"':
            return string();
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    bool object(int depth) {
        if (depth > max_depth_) return false;
        ++i_;
        skip_ws();
        if (peek() == '}') return ++i_, true;
        for (;;) {
            skip_ws();
            if (peek() != '"' || !string()) return false;
            skip_ws();
            if (peek() != ':') return false;
            ++i_;
            skip_ws();
            if (!value(depth)) return false;
            skip_ws();
            if (peek() == '}') return ++i_, true;
            if (peek() != ',') return false;
            ++i_;
        }
    }

    bool array(int depth) {
        if (depth > max_depth_) return false;
        ++i_;
        skip_ws();
        if (peek() == ']') return ++i_, true;
        for (;;) {
            skip_ws();
            if (!value(depth)) return false;
            skip_ws();
            if (peek() == ']') return ++i_, true;
            if (peek() != ',') return false;
            ++i_;
        }
    }

    bool digits() {
        const qsizetype start = i_;
        while (peek() >= '0' && peek() <= '9')
            ++i_;
        return i_ > start;
    }

    bool number() {
        if (peek() == '-') ++i_;
        if (peek() == '0')
            ++i_;
        else if (!digits())
            return false;
        if (peek() == '.') {
            ++i_;
            if (!digits()) return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++i_;
            if (peek() == '+' || peek() == '-') ++i_;
            if (!digits()) return false;
        }
        return true;
    }

    static bool is_hex(unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    bool escape() {
        const unsigned char c = peek();
        ++i_;
        if (c == 'u') {
            for (int k = 0; k < 4; ++k, ++i_)
                if (!is_hex(peek())) return false;
            return true;
        }
        return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' ||
               c == 't';
    }

    // One UTF-8 sequence whose lead byte is `c` (already known to be >= 0x80).
    bool utf8_sequence(unsigned char c) {
        int extra;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3, cp = c & 0x07;
        else
            return false;
        ++i_;
        for (int k = 0; k < extra; ++k, ++i_) {
            if ((peek() & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (peek() & 0x3F);
        }
        const unsigned min[] = {0, 0x80, 0x800, 0x10000};
        return cp >= min[extra] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }

    bool string() {
        ++i_;
        for (;;) {
            if (at_end()) return false;
            const unsigned char c = peek();
            if (c == '"') return ++i_, true;
            if (c < 0x20) return false;
            if (c == '\\') {
                ++i_;
                if (!escape()) return false;
            } else if (c >= 0x80) {
                if (!utf8_sequence(c)) return false;
            } else {
                ++i_;
            }
        }
    }
};

} // namespace

bool is_strict_json(QByteArrayView text, int max_depth) {
    return Checker(text, max_depth).document();
}

} // namespace zarnel::json
