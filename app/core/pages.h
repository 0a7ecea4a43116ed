#pragma once
// The router and the sign-in page as the spine knows them: each route opens a
// page under its title, and the sign-in page signs in with e-mail and password.
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {

class Launch;
class Net;
class Root;
class Session;

class Pages : public QObject {
    Q_OBJECT
public:
    Pages(Root& root, Session& session, Net& net, QObject* parent = nullptr);
    void set_launch(Launch* launch) { launch_ = launch; }

    void go(const QString& route);
    void login_ui();

private:
    QCoro::Task<> do_login(QString email, QString password);

    Root& root_;
    Session& session_;
    Net& net_;
    Launch* launch_ = nullptr;
};

} // namespace zarnel
