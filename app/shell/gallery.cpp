/*
 * Draws samples of the interface's building blocks and saves them as PNG pictures, one for each
 * family and language. A table pairs each family's name with a function that fills a column; a
 * family without one is drawn as an overlay over a whole screen. Pages and screens are laid out
 * without appearing on the display, given time for their animations, then grabbed. The canvas
 * scale and the language are global, so the rendering sets them before building anything and puts
 * the earlier values back at the end.
 */
#include "shell/gallery.h"

#include "i18n/lang.h"
#include "shell/busy_overlay.h"
#include "shell/root.h"
#include "ui/builders.h"
#include "ui/draw.h"
#include "ui/icons.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace zarnel::ui {

namespace {

// The samples' own looks, as the screens they stand for have them.
namespace look {
const CardStyle tight_card{Qt::white, 8};
const CardStyle tinted_card{YL, 28};
const ButtonStyle copy_address_tall{COPY_GREEN, Qt::white, QStringLiteral("copy"), 88};
const ButtonStyle delete_in_row{RD, Qt::white, QStringLiteral("trash"), 88, 28};
const ButtonStyle cancel_in_row{RDL, RD, {}, 88, 28};
const ButtonStyle more_in_row{FILL, DK, {}, 88, 28};
const ButtonStyle continue_in_row{YL, YD, QStringLiteral("right"), 88, 28};
const TextStyle member_text{27, SL};
const TextStyle server_error{27, RD};
const TextStyle address{26, DK, true};
const TextStyle see_all{26, YD, true};
const TextStyle tinted_title{27, YD, true};
const TextStyle commission{62, Qt::white, true};
const TextStyle commission_caption{24, SLM};
const TextStyle auth_title{46, Qt::white, true};
const TextStyle auth_subtitle{28, SLT};
} // namespace look

using Builder = void (*)(QWidget* col);

// Texts the samples show: translation keys (shown translated) and a few
// values that are not keys (shown as they are).
QString S(const char* utf8) {
    // Only decodes the bytes; nothing is translated here.
    return QString::fromUtf8(utf8);
}

// An empty widget taking the free width of its row.
void spring(QWidget* row) {
    // Made without a parent, as `attach` puts it into the row. Between two items it pushes them to
    // the row's ends; after the last one it keeps the items together at the start.
    auto* w = new QWidget;
    attach(row, w);
    fill_h(w);
}

// ---------------------------------------------------------------- families

void layout_text(QWidget* col) {
    section(col, S("সেটিংস"));
    tl(col, S("স্বাগতম"), st::page_title);
    tl(col, S("আপনার অ্যাকাউন্টে প্রবেশ করুন"), st::muted_body);
    // clang-format off
    lbl(col, S("লগইনের সময় পাসওয়ার্ডের সাথে ফোনের অথেনটিকেটর অ্যাপের ৬ সংখ্যার কোডও লাগবে। পাসওয়ার্ড জেনে গেলেও কেউ আপনার অ্যাকাউন্টে ঢুকতে পারবে না।"), look::member_text);
    // clang-format on
    // Not a key (a member's name): shown as it stands.
    tl(col, S("Rahim Uddin"), look::member_text);
    lbl(col, S("আপনার অ্যাকাউন্ট এখন অতিরিক্ত সুরক্ষিত।"), st::muted_body, Qt::AlignHCenter);
    // A server text holding markup shows its characters.
    lbl(col, S("<b>bold?</b> <img src=x> &amp; Tom & Jerry"), look::server_error);
    // The address has no space to wrap at, so it needs leave to break between any two characters.
    break_anywhere(lbl(col, S("TQ5Yh3bX7mWcPz2sKj8VuNa4RtLe9GfDhC0x71bA6E"), look::address));
    Box* row = hb(col);
    tl(row, S("সাম্প্রতিক লেনদেন"), st::card_title);
    spring(row);
    tl(row, S("সব দেখুন"), look::see_all);
    gap(col, 30);
    Box* r2 = hb(col, 16);
    for (const QColor& c : {Y, GR, RD, AM, BL, PU}) {
        auto* swatch = new Panel(nullptr, sb(c, 20));
        swatch->setFixedSize(px(60), px(60));
        attach(r2, swatch);
    }
    spring(r2);
}

void buttons(QWidget* col) {
    cbtn(col, S("সেভ করুন"), noop);
    cbtn(col, S("অর্ডার নিন"), noop, look::continue_in_row);
    cbtn(col, S("ঠিকানা কপি করুন"), noop, look::copy_address_tall);
    Box* row = hb(col, 16);
    fill_h(cbtn(row, S("মুছুন"), noop, look::delete_in_row));
    fill_h(cbtn(row, S("অর্ডার বাতিল করুন"), noop, look::cancel_in_row));
    Box* row2 = hb(col, 16);
    fill_h(cbtn(row2, S("আরও"), noop, look::more_in_row));
    fill_h(cbtn(row2, S("চালিয়ে যান"), noop, look::continue_in_row));
    Button* pressed = cbtn(col, S("পাঠিয়েছি, কনফার্ম করুন"), noop);
    pressed->setDown(true);
    // Nobody presses the button while the picture is taken, so both of its looks are set to the
    // pressed one and the picture shows that look whichever of the two is painted.
    pressed->set_styles(pressed->pressed_style(), pressed->pressed_style());
    Box* sq = hb(col, 20);
    sqbtn(sq, S("left"), noop);
    badge_dot(sqbtn(sq, S("bell"), noop, 84), 3);
    sqbtn(sq, S("copy"), noop, 64);
    sqbtn(sq, S("copy"), noop, 56);
    Button* down = sqbtn(sq, S("plus"), noop);
    down->setDown(true);
    spring(sq);
    chips(col, {S("ছোট"), S("মাঝারি"), S("বড়")}, 1, [](int) {});
    utabs(col, {S("কিনুন"), S("বিক্রি")}, 0, [](int) {});
}

void cards_rows(QWidget* col) {
    Card* c = card(col);
    Box* head = hb(c);
    tl(head, S("অর্ডারের বিবরণ"), st::card_title);
    spring(head);
    chip(head, S("সফল"), GR);
    kv(c, S("অর্ডার নং"), S("T20240611-0042"), true);
    kv(c, S("প্রাপক ঠিকানা"), S("TQ5Yh3bX7mWcPz2sKj8VuNa4RtLe9GfDhC"), true);
    kv(c, S("আয়"), S("+1.25 USDT"), false, GR);
    Card* menu = card(col, look::tight_card);
    menu->lay()->setSpacing(0);
    menu_row(menu, S("wallet"), S("আমার ওয়ালেট"), noop);
    menu_row(menu, S("pin"), S("লেনদেন পিন"), noop, S("সেট করা হয়নি"), RD);
    menu_row(menu, S("shield"), S("গুগল অথেনটিকেটর"), noop, S("যুক্ত আছে"), GR);
    menu_row(menu, S("mail"), S("ইমেইল"), noop, S("m***@zarnel.test"), MUT, false);
    menu_row(menu, S("logout"), S("লগ আউট করুন"), noop, {}, MUT, true, true);
    Card* tinted = card(col, look::tinted_card);
    tl(tinted, S("আজকের সীমা"), look::tinted_title);
    // Three cases of the bar: an ordinary 30 against 100, a second number of zero, and a first
    // number (250) above the second (100).
    thin_bar(tinted, 30, 100, AM);
    thin_bar(tinted, 5, 0, GR, 10);
    thin_bar(tinted, 250, 100, GR, 16);
    Box* st = hb(col, 12);
    tl(st, S("অর্ডার"), st::field_label);
    spring(st);
    chip(st, S("অপেক্ষমান"), AM);
    chip(st, S("বাতিল"), RD);
    chip(st, S("যাচাই চলছে"), BL);
    chip(st, S("সক্রিয়"), GR, 20);
    step_card(col, 1, S("অথেনটিকেটর অ্যাপ ইনস্টল করুন"), S("done"));
    // The card is kept because the text of the active step goes inside it; the other two steps
    // show their heading alone.
    Card* active = step_card(col, 2, S("গোপন কী যোগ করুন"), S("active"));
    lbl(active, S("প্লে স্টোর থেকে Google Authenticator (বা Microsoft Authenticator) ইনস্টল করুন।"),
        st::note);
    step_card(col, 3, S("কোড দিয়ে চালু করুন"), S("todo"));
}

void placeholders(QWidget* col) {
    loading(col);
    skeleton(col, 2, false);
    empty(col, S("inbox"), S("কোনো অর্ডার নেই"));
}

void fields(QWidget* col) {
    field(col, S("ইমেইল"), S("ইমেইল লিখুন"), false, {}, Kb::Email);
    field(col, S("নাম"), S("যেমন: আমার ওয়ালেট"), false, S("Nagad 01712-345678"));
    field(col, S("পাসওয়ার্ড"), S("পাসওয়ার্ড লিখুন"), true, S("Secret123"));
    QLineEdit* shown = field(col, S("নতুন পিন"), S("৪-৬ সংখ্যা"), true, S("482913"), Kb::Number);
    // Clicks the field's own eye button, found by its object name in the block around the field,
    // so that the digits show as they do after a member's tap. If no such button is found, the
    // sample stays masked.
    if (auto* eye = block_of(shown)->findChild<QAbstractButton*>(S("eye"))) eye->click();
    QLineEdit* focused =
        field(col, S("ওয়ালেট ঠিকানা লিখুন"), S("0x... (ওয়ালেট ঠিকানা)"), false, S("0x71bA6E"));
    focused->setFocus(); // shown with its focus look and caret once the page is active
    area(col, S("বিবরণ"), S("Transaction Hash বা এক্সপ্লোরার লিংক"), 240);
    QTextEdit* filled = area(col, {}, S("বিবরণ"), 140);
    // The long hash has no spaces, so the sample also shows how the area deals with a word wider
    // than its line.
    filled->setPlainText(S("The order was paid at 10:42 but it still shows pending. The hash is "
                           "0x5f3c9a0e7b1d2c4f6a8e0b2d4f6a8c0e2b4d6f8a0c2e4b6d8f0a2c4e6b8d0f2a."));
}

void dark(QWidget* col) {
    QVBoxLayout* in = hero(col);
    // `hero` hands back a layout and not a box, so the labels are made without a parent and get
    // one when the layout takes them in. The caption's `%s` is filled with USDT before the label
    // sees the text.
    in->addWidget(tl(nullptr, i18n::Tf(S("মোট কমিশন (%s)"), {S("USDT")}), st::on_dark_caption));
    in->addWidget(tl(nullptr, S("1,284.50"), look::commission));
    in->addWidget(tl(nullptr, S("আজকের কমিশন"), look::commission_caption));
    auto* header = new AuthBackground;
    header->setFixedHeight(px(420));
    auto* hl = new QVBoxLayout(header);
    hl->setContentsMargins(px(40), px(60), px(40), px(40));
    hl->addWidget(tl(nullptr, S("লগইন"), look::auth_title));
    hl->addWidget(tl(nullptr, S("আপনার অ্যাকাউন্টে প্রবেশ করুন"), look::auth_subtitle));
    hl->addStretch(1);
    attach(col, header);
    QVBoxLayout* small = hero(col);
    // The height belongs to the widget the layout lies in, not to the layout, hence the step to
    // its parent. This second hero stays empty and shows the background alone at a small height.
    small->parentWidget()->setFixedHeight(px(36));
}

struct Family {
    const char* name;
    Builder build; // nullptr: drawn over a whole screen
};

// The order here is the order of `gallery_families` and of the rendering. The names are also parts
// of the file names, so two equal ones would overwrite each other's pictures. A new entry with a
// null builder needs its own branch in `shoot_overlay`, or it is drawn as the busy overlay.
const Family FAMILIES[] = {
    {"layout_text", layout_text}, {"buttons", buttons},
    {"cards_rows", cards_rows},   {"placeholders", placeholders},
    {"fields", fields},           {"dark", dark},
    {"toast", nullptr},           {"toast_good", nullptr},
    {"celebrate", nullptr},       {"busy", nullptr},
};

// ---------------------------------------------------------------- rendering

// Lets animations (fades, growth) reach their end before a picture is taken.
void settle(int ms) {
    // A nested event loop, because a plain sleep would stop the timers and repaints that
    // animations run on. Other pending events are handled during the wait too. The timer starts
    // before the loop and fires inside it, which ends the wait.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The page has no parent: whoever calls this must own it or hand it to a widget that does.
QWidget* page_for(Builder build) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, BG);
    page->setPalette(pal);
    Box* col = vb(nullptr, 26);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(px(32), px(40), px(32), px(56));
    // The column joins the page before the builder runs, so a focus asked for while building is
    // recorded in the page's window and can take effect once that window is active.
    outer->addWidget(col);
    build(col);
    return page;
}

QImage shoot_page(QWidget* page) {
    // The page counts as shown, so it is laid out and takes part in focus, but no window appears.
    page->setAttribute(Qt::WA_DontShowOnScreen);
    const int w = px(CANVAS_W);
    page->resize(w, 100);
    page->show();
    // The height follows from the width, as wrapped texts grow taller in a narrow page. A layout
    // without such a rule answers -1, and the size hint is used instead.
    const int h = page->heightForWidth(w) > 0 ? page->heightForWidth(w) : page->sizeHint().height();
    // At least 100 pixels, so a page with hardly any content still gives a picture of some height.
    page->resize(w, std::max(h, 100));
    // The focus look and the caret are drawn only in an active window; the wait comes after this
    // so that they are in the picture.
    QApplication::setActiveWindow(page);
    settle(450);
    return page->grab().toImage();
}

// A Root at canvas size with a scrolling page beneath the overlay being shown.
std::unique_ptr<Root> screen_with_page() {
    auto root = std::make_unique<Root>();
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->resize(px(CANVAS_W), px(CANVAS_H));
    auto* frame = new QWidget;
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(frame);
    (new QVBoxLayout(body))->setContentsMargins(0, 0, 0, 0);
    col->addWidget(body, 1);
    root->set_frame(frame, body, nullptr);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The `cards_rows` sample serves as the page beneath, so that the overlays are seen over real
    // content. The scroll area takes ownership of it.
    scroll->setWidget(page_for(cards_rows));
    root->set_page(scroll);
    root->show();
    return root;
}

QImage shoot_overlay(const QString& family) {
    std::unique_ptr<Root> root = screen_with_page();
    // Declared after the root it refers to, so it is destroyed first and its reference holds for
    // its whole life.
    BusyOverlay busy(*root);
    if (family == QLatin1String("toast")) {
        toast(root.get(), S("নেটওয়ার্ক সমস্যা, আবার চেষ্টা করুন"));
    } else if (family == QLatin1String("toast_good")) {
        // Over a modal layer: the toast stays on top of everything.
        busy.show(S("অপেক্ষা করুন..."));
        toast(root.get(), S("ওয়ালেট যোগ হয়েছে"), true);
    } else if (family == QLatin1String("celebrate")) {
        celebrate(root.get(), S("স্বাগতম বোনাস!"), S("এখন থেকে লগইনের সময় অথেনটিকেটরের কোড লাগবে।"));
    } else {
        // Reached by `busy` and by any other name without a branch above.
        busy.show(S("ওয়ালেট সেভ হচ্ছে..."));
    }
    // Longer than the busy overlay's 180 ms fade and 220 ms growth, so its picture shows it at
    // full strength and size.
    settle(500);
    // The image is a copy, so it outlives the root, which is destroyed on return.
    return root->grab().toImage();
}

} // namespace

QStringList gallery_families() {
    QStringList out;
    for (const Family& f : FAMILIES)
        out << QString::fromLatin1(f.name);
    return out;
}

QWidget* gallery_page(const QString& family) {
    // An overlay family has no page of its own, so its name gives null just as an unknown name
    // does.
    for (const Family& f : FAMILIES)
        if (f.build && family == QLatin1String(f.name)) return page_for(f.build);
    return nullptr;
}

// Returns the number of pictures saved, or -1 when the folder cannot be made. Two languages and
// ten families give 20 when every save succeeds. The waits alone take 12 pages of 450 ms and 8
// overlays of 500 ms, about 9.4 seconds, during which the caller is held.
int render_gallery(const QString& dir) {
    if (!QDir().mkpath(dir)) return -1;
    const double scale = canvas_scale();
    const QString lang = i18n::lang();
    // At a fixed scale the pictures come out in the same size whatever scale the app runs at. The
    // earlier scale is read first so that it can be put back.
    set_canvas_scale(1.0);
    int written = 0;
    for (const char* code : {"en", "zh"}) {
        // Applied before the family is built, since its texts are made for the language in force
        // at that moment.
        i18n::apply_lang(QString::fromLatin1(code));
        for (const Family& f : FAMILIES) {
            const QString name = QString::fromLatin1(f.name);
            QImage shot;
            if (f.build) {
                // Owned here because the page has no parent; it is deleted before the next family
                // is built.
                std::unique_ptr<QWidget> page(page_for(f.build));
                shot = shoot_page(page.get());
            } else {
                shot = shoot_overlay(name);
            }
            const QString path = QDir(dir).filePath(QStringLiteral("%1_%2.png").arg(name, code));
            // A picture that cannot be saved is left out of the count and the rest go on, so a
            // total below 20 is the sign of a failure.
            if (shot.save(path)) ++written;
        }
    }
    i18n::apply_lang(lang);
    set_canvas_scale(scale);
    return written;
}

} // namespace zarnel::ui
