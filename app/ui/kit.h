#pragma once
// What the widget kit asks of the app: time, the clipboard, remote images and
// the brand's icons, sounds, the on-screen keyboard, the bottom safe-area
// inset. The app's root window owns one
// Kit; every widget inside that window finds it with kit_of(), so the kit
// holds no state of its own and two windows never share theirs.
//
// A widget built before it is placed in a window (builders often make a
// widget first and attach it after) has no kit yet; the parts that need one
// while building (remote images, brand icons) wait until it is first shown.
#include <QObject>
#include <QString>

class QWidget;

namespace zarnel {
class Clock;
class KeyboardSource;
} // namespace zarnel

namespace zarnel::ui {

class ImageStore;

// Where copy buttons put text.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void put(const QString& text) = 0;
};

// Plays a named sound effect.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void play(const QString& name) = 0;
};

// A window with its own stack of layers (the app's root): transient layers go
// above its page and beneath the layers it keeps on top.
class LayerHost {
public:
    virtual ~LayerHost() = default;
    virtual void add_transient(QWidget* layer) = 0;
};

struct KitParts {
    Clock& clock;
    Clipboard* clipboard = nullptr;     // null: the system clipboard
    ImageStore* images = nullptr;       // null: no remote images and no brand icons
    KeyboardSource* keyboard = nullptr; // null: Qt's input method, counted as closed
    Sound* sound = nullptr;             // null: silent
};

class Kit : public QObject {
    Q_OBJECT
public:
    // Serves `window` and every widget inside it, and ends with it.
    Kit(KitParts parts, QWidget* window);

    Clock& clock() const { return clock_; }
    Clipboard& clipboard() const;
    ImageStore* images() const { return images_; }
    void play(const QString& sound) const;
    void set_sound(Sound* sound) { sound_ = sound; }

    // The on-screen keyboard's height in canvas units, 0 while it is closed.
    double keyboard_height() const;
    // Asks the system to show the keyboard for the focused field.
    void open_keyboard() const;

    // The bottom safe-area inset in canvas units (the page host sets it once).
    double safe_bottom() const { return safe_bottom_; }
    void set_safe_bottom(double units);

signals:
    // A screen reader was told of `node` (access.h): it was put there (a
    // page's title, a dialog), or it is read out as an alert. Told to the
    // accessibility bus as well, when one listens.
    void reader_told(QWidget* node, bool alert);
    // A screen reader that keeps what it has read of each node was told that
    // `node` came into view or into the reader's tree (`shown`), or left it.
    // Told to the accessibility bus as well, when one listens.
    void reader_updated(QWidget* node, bool shown);

private:
    Clock& clock_;
    Clipboard* clipboard_;
    ImageStore* images_;
    KeyboardSource* keyboard_;
    Sound* sound_;
    double safe_bottom_ = 0;
};

// The kit of the window `w` is in, or null when that window has none (or `w`
// is null).
Kit* kit_in(const QWidget* w);
// The same, or the default kit when there is none: real time, the system's
// clipboard and keyboard, silent, no remote images.
Kit& kit_of(const QWidget* w);

// A keyboard of `kb_px` window pixels in canvas units.
double keyboard_units(double kb_px);

} // namespace zarnel::ui
