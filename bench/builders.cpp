// Builders benchmark: the time to build each builder a thousand times (grouped
// by family), and the time to build, lay out and draw each gallery page.
// Prints figures; not a test. Runs offscreen at a canvas scale of 1.
#include "ui/builders.h"

#include "i18n/lang.h"
#include "shell/gallery.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <memory>

using namespace zarnel::ui;

namespace {

constexpr int N = 1000;
// Spread over columns so that no parent holds more children than a long page.
constexpr int COLUMNS = 50;
constexpr int PAGE_RUNS = 20;

struct Case {
    const char* family;
    const char* name;
    std::function<void(QWidget* col)> build;
};

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

std::vector<Case> cases() {
    return {
        {"layout", "hb + vb + gap", [](QWidget* c) { gap(vb(hb(c)), 10); }},
        {"layout", "tl", [](QWidget* c) { tl(c, S("সেটিংস"), {28}); }},
        {"layout", "lbl (wrapping)",
         [](QWidget* c) {
             lbl(c, S("আপনার অ্যাকাউন্ট এখন অতিরিক্ত সুরক্ষিত।"), {27, MUT});
         }},
        {"layout", "section", [](QWidget* c) { section(c, S("নিরাপত্তা")); }},
        {"buttons", "cbtn", [](QWidget* c) { cbtn(c, S("সেভ করুন"), noop); }},
        {"buttons", "cbtn with icon",
         [](QWidget* c) {
             cbtn(c, S("অর্ডার নিন"), noop, {Y, DK, S("down")});
         }},
        {"buttons", "sqbtn", [](QWidget* c) { sqbtn(c, S("left"), noop); }},
        {"buttons", "sqbtn + badge_dot",
         [](QWidget* c) { badge_dot(sqbtn(c, S("bell"), noop, 84), 2); }},
        {"rows", "card", [](QWidget* c) { card(c); }},
        {"rows", "hline", [](QWidget* c) { hline(c); }},
        {"rows", "kv", [](QWidget* c) { kv(c, S("অর্ডার নং"), S("T20240611-0042")); }},
        {"rows", "kv copyable", [](QWidget* c) { kv(c, S("ঠিকানা"), S("TQ5Yh3bX7mWc"), true); }},
        {"rows", "menu_row",
         [](QWidget* c) { menu_row(c, S("pin"), S("লেনদেন পিন"), noop, S("সেট করা আছে"), GR); }},
        {"rows", "chip", [](QWidget* c) { chip(c, S("সফল"), GR); }},
        {"rows", "thin_bar", [](QWidget* c) { thin_bar(c, 30, 100, AM); }},
        {"rows", "step_card",
         [](QWidget* c) { step_card(c, 2, S("গোপন কী যোগ করুন"), S("active")); }},
        {"choice", "chips (3)",
         [](QWidget* c) {
             chips(c, {S("ছোট"), S("মাঝারি"), S("বড়")}, 0, [](int) {});
         }},
        {"choice", "utabs (2)",
         [](QWidget* c) {
             utabs(c, {S("কিনুন"), S("বিক্রি")}, 0, [](int) {});
         }},
        {"placeholders", "skeleton (3 cards)", [](QWidget* c) { loading(c); }},
        {"placeholders", "skeleton (3 bare)", [](QWidget* c) { skeleton(c, 3, false); }},
        {"placeholders", "empty", [](QWidget* c) { empty(c, S("inbox"), S("কোনো অর্ডার নেই")); }},
        {"fields", "field", [](QWidget* c) { field(c, S("ইমেইল"), S("ইমেইল লিখুন")); }},
        {"fields", "field secret", [](QWidget* c) { field(c, S("পাসওয়ার্ড"), S("x"), true); }},
        {"fields", "area", [](QWidget* c) { area(c, S("বিবরণ"), S("x")); }},
        {"feedback", "toast", [](QWidget* c) { toast(c, S("কপি হয়েছে"), true); }},
    };
}

double ms_since(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// Builds one case N times into fresh columns and prints the time. Laying out
// and drawing are measured on the gallery pages, where the numbers of widgets
// are those of a real page (a thousand siblings would measure the toolkit's
// event queue instead).
void run_case(const Case& c) {
    auto host = std::make_unique<QWidget>();
    auto* outer = new QVBoxLayout(host.get());
    std::vector<Box*> cols;
    for (int i = 0; i < COLUMNS; ++i)
        outer->addWidget(cols.emplace_back(vb(nullptr, 0)));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < N; ++i)
        c.build(cols[i % COLUMNS]);
    const double build = ms_since(t);
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf("  %-13s %-22s %8.1f ms  (%6.1f us each)\n", c.family, c.name, build,
                build * 1000.0 / N);
}

// Builds, lays out and draws one gallery page, PAGE_RUNS times; prints the mean.
void run_page(const QString& family) {
    double build = 0, layout = 0, paint = 0;
    QImage canvas(720, 3000, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < PAGE_RUNS; ++i) {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<QWidget> page(gallery_page(family));
        build += ms_since(t);
        t.restart();
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->resize(720, 100);
        page->show();
        page->resize(720, std::max(100, page->heightForWidth(720)));
        page->layout()->activate();
        layout += ms_since(t);
        t.restart();
        QPainter p(&canvas);
        page->render(&p);
        p.end();
        paint += ms_since(t);
    }
    std::printf("  %-13s build %6.2f ms  layout %6.2f ms  first paint %6.2f ms\n",
                qPrintable(family), build / PAGE_RUNS, layout / PAGE_RUNS, paint / PAGE_RUNS);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    set_canvas_scale(1.0);
    zarnel::i18n::apply_lang(QStringLiteral("en"));
    // Warm up fonts and icon caches so the first case does not pay for them.
    run_case({"warm-up", "", [](QWidget* c) {
                  cbtn(c, S("সেভ করুন"), noop, {GR, Qt::white, S("check")});
              }});
    std::printf("\nEach builder %d times:\n", N);
    for (const Case& c : cases())
        run_case(c);
    std::printf("\nGallery pages (mean of %d):\n", PAGE_RUNS);
    for (const QString& family : gallery_families())
        if (std::unique_ptr<QWidget> probe(gallery_page(family)); probe) run_page(family);
    return 0;
}
