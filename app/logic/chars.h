#pragma once
// Texts counted and cut by characters (Unicode code points), not by the
// UTF-16 units they are stored in: a character outside the Basic
// Multilingual Plane (most emoji, some names' letters) is one character
// though two units, and a cut never leaves half of one.
#include <QString>
#include <QStringView>

namespace zarnel {

// How many characters `s` holds.
qsizetype char_count(QStringView s);
// How many UTF-16 units the first `n` characters of `s` take (all of `s`
// when it holds no more).
qsizetype units_of_chars(QStringView s, qsizetype n);
// The first `n` characters of `s`.
QString first_chars(QStringView s, qsizetype n);

} // namespace zarnel
