#pragma once
// One balance movement as a row: credit or debit tile, type label and time,
// signed amount. Shared by the home page and the full ledger.
#include <QHash>
#include <QString>

class QWidget;

namespace zarnel::proto {
struct LedgerEntry;
}

namespace zarnel {

// Entry type key to its label key (passed through T when shown).
const QHash<QString, QString>& LT();
// The label of `type`, translated; an unknown key shows itself.
QString lt_label(const QString& type);

// Adds the row of `entry` to `parent`, with a thin separator below unless `last`.
void ledger_row(QWidget* parent, const proto::LedgerEntry& entry, bool last);
// The same row and separator as one block, spaced as in a card.
QWidget* ledger_row_block(const proto::LedgerEntry& entry, bool last);

} // namespace zarnel
