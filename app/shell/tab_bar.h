#pragma once
// The bottom navigation bar of the signed-in frame: one button per tab, the
// lit one in dark yellow on a light-yellow pill.
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace zarnel {

class TabBar : public QWidget {
    Q_OBJECT
public:
    explicit TabBar(QWidget* parent = nullptr);

    // Lights the tab of route `tab` ("" lights none).
    void light(const QString& tab);

signals:
    // A tab's button was pressed.
    void chosen(const QString& route);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct TabParts {
        QPointer<QWidget> button, pill, icon, label;
    };
    QHash<QString, TabParts> tabs_;
};

} // namespace zarnel
