#pragma once
// The sign-in page as the spine knows it: e-mail and password, then the
// signed-in start.
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {

class Launch;
class Net;
class Root;
class Router;
class Session;

class Pages : public QObject {
    Q_OBJECT
public:
    Pages(Root& root, Router& router, Session& session, Net& net, QObject* parent = nullptr);
    void set_launch(Launch* launch) { launch_ = launch; }

    void login_ui();

private:
    QCoro::Task<> do_login(QString email, QString password);

    Root& root_;
    Router& router_;
    Session& session_;
    Net& net_;
    Launch* launch_ = nullptr;
};

} // namespace zarnel
