#pragma once
// The operator's announcement: a modal card over the page with an optional
// picture, a title, a text and one button. It is shown at most once a run
// (and once more after a long absence), and the server is told each time.
#include "ui/builders.h"

#include <QObject>
#include <QPointer>

namespace zarnel {

class Clock;
class Flows;
class Net;
class Root;
class Session;
struct RunState;
namespace proto {
struct Announcement;
}

struct AnnouncerParts {
    Session& session;
    Net& net;
    Root& root;
    Clock& clock;
    RunState& run;
    Flows& flows;
};

class Announcer : public QObject {
    Q_OBJECT
public:
    // The picture and the text are this wide, in units.
    static constexpr int CARD_W = 600;
    // The picture and the text are at most this share of the viewport's height.
    static constexpr double MAX_SHARE = 0.3;
    static constexpr double MIN_PICTURE_H = 120;
    static constexpr int FADE_IN_MS = 200;
    static constexpr int FADE_OUT_MS = 180;

    explicit Announcer(AnnouncerParts parts, QObject* parent = nullptr);

    // Shows the member's announcement when one is due and none was shown in
    // this run, and tells the server it was shown.
    void maybe_announce();
    void show_announce(const proto::Announcement& a);
    // Forgets the open card at once and fades it out; `closed` follows once
    // it is gone.
    void close_announce();
    // A card is open (a fading one no longer counts).
    bool ov_open() const;
    // The open card's layer, or null.
    ui::ModalLayer* layer() const { return ov_open() ? ann_ov_.data() : nullptr; }

    // The picture box of a picture `w` × `h` pixels, in units: CARD_W wide,
    // its height by the picture's aspect, within MIN_PICTURE_H .. max_h
    // (max_h wins when the window is too small for both).
    static double picture_height(int w, int h, double max_h);

signals:
    // A card that was closed is gone from the screen.
    void closed();

private:
    QWidget* announce_layer(const proto::Announcement& a);

    AnnouncerParts p_;
    QPointer<ui::ModalLayer> ann_ov_;
};

// The system back action while a card is open on `root`: closes it and
// returns true; false when none is open.
bool close_open_announcement(QWidget* root);

} // namespace zarnel
