#pragma once
// The frame (page host and bottom bar), the standard page, the router with
// its route table and tab highlight, the back button, side margins and the
// saving and restoring of the last page.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QVBoxLayout;

namespace zarnel {

class Clock;
class Net;
class Platform;
class Root;
class Session;
class Updater;
namespace ui {
class Box;
class Touch;
} // namespace ui

inline constexpr int MAXW = 780;

struct RouterParts {
    Root& root;
    Session& session;
    Net& net;
    Clock& clock;
    Platform& platform;
    Updater& updater;
    ui::Touch* touch = nullptr;
};

class Router : public QObject {
    Q_OBJECT
public:
    using Builder = std::function<void()>;
    explicit Router(RouterParts parts, QObject* parent = nullptr);

    // Screens register the builder of their route.
    void set_builder(const QString& route, Builder b);

    void shell(bool show_nav);
    // A fresh standard page; `name` names it when it is not the route being built.
    ui::Box* screen(const QString& title = {}, const QString& back = {}, const QString& name = {});
    // A page's scroll area (no bar, no dragging of its own) holding `body`
    // above the keyboard spacer, which it returns in `spacer`.
    QScrollArea* page_area(const QString& name, QWidget* body, QWidget*& spacer);
    // Makes a built page the current one, with its back route, and fades it in.
    void show_page(QScrollArea* sc, QWidget* spacer, const QString& back);
    void go(const QString& route);
    void go_sell();
    void set_btab(int i);
    void set_otab(int i);
    void on_back();
    int side_margin() const;
    void mreg(QWidget* holder, int extra = 0);
    void relayout();
    void calc_safe();
    void save_nav(const QString& name, const QString& arg = {});
    void save_scroll();
    QCoro::Task<bool> restore_nav();
    void open_link(const QString& link);

    QString tab = QStringLiteral("home");
    QString cur_back;
    qint64 last_back = 0;
    int btab = 0;
    int otab = 0;
    double safe_top = 0;
    double safe_bot = 0;
    QPointer<QScrollArea> cur_sc;
    QPointer<QWidget> cur_sp;

    // Steps whose screens arrive later: the sign-in page, the order page, the
    // ticket view, the announcement.
    std::function<void()> login_ui;
    std::function<void(const QJsonObject&)> task_detail;
    std::function<void(const QString&)> ticket_view;
    std::function<bool()> announce_open;
    std::function<void()> close_announce;
    // Leaves the app (the second back press).
    std::function<void()> quit;

private:
    struct Margin {
        QPointer<QWidget> holder;
        int extra;
    };
    struct TabParts {
        QPointer<QWidget> pill, icon, label;
    };
    QWidget* build_bar(QWidget* frame);
    void light(const QString& route);
    void titled(const QString& route);
    QString nav_file() const;

    RouterParts p_;
    QString page_name_; // the route being built, names its page
    QHash<QString, Builder> routes_;
    QHash<QString, TabParts> navb_;
    QList<Margin> margins_;
    QPointer<QWidget> bar_;
};

} // namespace zarnel
