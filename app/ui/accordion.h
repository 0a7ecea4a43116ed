#pragma once
// Cards that open on a tap to show a text kept folded under their heading
// (questions and their answers, articles and their bodies). Each card opens
// and closes on its own; nothing of it is remembered once the page is gone.
// The cards are a list's rows, built as they come into view; a card that
// was opened is open again when it comes back.
#include "logic/lazy_records.h"
#include "ui/builders.h"

#include <QString>

namespace zarnel::ui {

// The button covering one card. A screen reader hears the heading and
// whether the card is open (expanded) or folded (collapsed).
class AccordionHead : public Button {
    Q_OBJECT
public:
    AccordionHead(QWidget* parent, const QString& name);
    bool expanded() const { return expanded_; }
    void set_expanded(bool on);

private:
    bool expanded_ = false;
};

class LazyList;

// Appends to `col` one folded card per record of `items`, in order: the
// record's `head_key` text as the bold heading with a `down` chevron, and its
// `hidden_key` text (whole, however long: long_text.h), muted, shown while
// the card is open. A missing field shows as an empty text. The cards lie
// `spacing` units apart. Returns the list of the cards.
LazyList* accordion(QWidget* col, const proto::LazyRecords<proto::Record>& items,
                    const QString& head_key, const QString& hidden_key, int spacing);

} // namespace zarnel::ui
