#include "logic/chars.h"

namespace zarnel {

namespace {

// A pair of surrogates at `i` is one character; anything else (a lone
// surrogate included) is one unit, one character.
bool pair_at(QStringView s, qsizetype i) {
    return i + 1 < s.size() && s[i].isHighSurrogate() && s[i + 1].isLowSurrogate();
}

} // namespace

qsizetype char_count(QStringView s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); i += pair_at(s, i) ? 2 : 1)
        ++n;
    return n;
}

qsizetype units_of_chars(QStringView s, qsizetype n) {
    qsizetype i = 0;
    for (; i < s.size() && n > 0; --n)
        i += pair_at(s, i) ? 2 : 1;
    return i;
}

QString first_chars(QStringView s, qsizetype n) {
    return s.left(units_of_chars(s, n)).toString();
}

} // namespace zarnel
