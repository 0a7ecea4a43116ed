#pragma once
// The home dashboard: greeting, balance panel, today's figures, the banner
// carousel, quick actions and the three latest ledger entries.
#include "screens/parts.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zarnel {

namespace ui {
class Box;
}
namespace proto {
struct Mission;
}

// One equal-width button of the balance panel: icon above the text.
void hero_act(QWidget* parent, const QString& icon, const QString& t, std::function<void()> cb,
              bool primary);
// A white card: icon tile beside the muted caption over the bold value.
void stat_card(QWidget* parent, const QString& icon, const QColor& tint, const QColor& light,
               const QString& caption, const QString& value, const QColor& value_col);

class Home : public QObject {
    Q_OBJECT
public:
    explicit Home(ScreenParts parts, QObject* parent = nullptr);

    // Route `home`.
    void home();
    // Quick-action destinations: `sell` opens the order history on its sell
    // tab, the rest are routes.
    void qa(const QString& dest);

    // Whether the balance shows as bullets; kept for the run, never stored.
    bool hide_bal = false;

private:
    void greeting(ui::Box* col);
    void notice_strip(ui::Box* col);
    void balance_panel(ui::Box* col);
    void figures(ui::Box* col);
    void mission_slot(ui::Box* col);
    void banner(ui::Box* col);
    void quick_actions(ui::Box* col);
    void recent(ui::Box* col);
    QString coin() const;
    QString balance_text() const;
    QString balance_name() const;
    QCoro::Task<> fill_recent(ui::Box* list);
    // The bonus-task card in `slot`, shown when a mission is worth showing.
    QCoro::Task<> fill_mission_card(QWidget* slot);
    // `m`'s teaser; the chip says "Claim" when any mission is ready. Tapping
    // it opens the missions page.
    QWidget* mission_card(const proto::Mission& m, bool any_ready);

    ScreenParts p_;
};

} // namespace zarnel
