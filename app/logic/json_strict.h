#pragma once
// A strict check of JSON text. Qt's reader accepts some texts that are not
// JSON ("2.", raw control characters); server answers are checked here first.
#include <QByteArrayView>

namespace zarnel::json {

// True when `text` is exactly one JSON value (RFC 8259) in valid UTF-8, with
// nesting no deeper than `max_depth`. Two things the grammar allows are refused
// too: a \u escape of half a surrogate pair on its own, which names no
// character, and a number beyond the range of a double.
bool is_strict_json(QByteArrayView text, int max_depth = 512);

} // namespace zarnel::json
