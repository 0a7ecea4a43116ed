#pragma once
// The strict reading of JSON text. Qt's reader accepts some texts that are not
// JSON ("2.", raw control characters); server answers are read here instead,
// checked and built into Qt's JSON values in the same walk over the text.
#include <QByteArrayView>
#include <QJsonValue>
#include <atomic>
#include <optional>

namespace zarnel::json {

inline constexpr int MAX_DEPTH = 512;

// The value of `text` when it is exactly one JSON value (RFC 8259) in valid
// UTF-8, with nesting no deeper than `max_depth`; nothing otherwise. Two things
// the grammar allows are refused too: a \u escape of half a surrogate pair on
// its own, which names no character, and a number beyond the range of a
// double. Of a name given twice in one object, the later value counts.
// Numbers keep Qt's own reading: a whole number within qint64 is an integer.
// When `stop` turns true the reading ends early, with nothing.
std::optional<QJsonValue> read_strict(QByteArrayView text, int max_depth = MAX_DEPTH,
                                      const std::atomic<bool>* stop = nullptr);

// True when read_strict would give a value.
bool is_strict_json(QByteArrayView text, int max_depth = MAX_DEPTH);

} // namespace zarnel::json
