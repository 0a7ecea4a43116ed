// Long texts shown whole: an article of the articles page (its card opened)
// and a message of a complaint's thread, each of 100 000 characters against
// the same page with a short text of one sentence, built by the screens' own
// code.
//
// Per page and text: the time from building the page to its first screen
// drawn (built, laid out and painted once; for the article, from the tap
// that opens its card); one frame that jumps the page to the text's end; and
// a fling at full speed from the top to the end, every frame scrolled, laid
// out and painted, with its slowest frame. Prints figures; not a test.
// Offscreen.
#include "fling.h"
#include "logic/actions_support.h"
#include "screens/support/help.h"
#include "screens/support/support.h"
#include "shell_rig.h"
#include "ui/builders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zarnel;

namespace {

constexpr double FRAME_MS = 1000.0 / 60;
constexpr int RUNS = 5;
constexpr int LAYOUT_TURNS = 6;

double ms_since(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Sentences in paragraphs, at least `n` characters.
QString text_of(int n) {
    QString t;
    for (int i = 1; t.size() < n; ++i) {
        t += QStringLiteral("Sentence %1 of a long text that the server sent. ").arg(i);
        if (i % 12 == 0) t += QLatin1Char('\n');
    }
    return t;
}

struct Figures {
    double open_ms = 0;   // built (or the card opened) to the first screen drawn
    double end_ms = 0;    // one frame jumping to the end
    double worst_ms = 0;  // the slowest frame of a fling from top to end
    int frames = 0;       // of the fling
    int over = 0;         // fling frames over one frame's time
    bool reached = false; // the fling reached the end
};

class Bench {
public:
    Bench() : help(rig.parts()), support(rig.parts()) { expose(); }

    // The articles page with one article of `text`, its card opened by a tap.
    Figures article(const QString& text) {
        return measure([&] {
            rig.session.apply_me(QJsonObject{
                {"user", rig.session.me()},
                {"cfg", QJsonObject{{"articles", QJsonArray{QJsonObject{{"title", "Safety"},
                                                                        {"body", text}}}}}}});
            help.articles_ui();
            settle();
            rig.root.grab();
            return rig.root.page()->findChild<QAbstractButton*>(QStringLiteral("accordion_tap"));
        });
    }

    // A complaint's thread of one message of `text`.
    Figures message(const QString& text) {
        return measure([&]() -> QAbstractButton* {
            ui::Box* col = rig.pages.screen(QStringLiteral("অভিযোগ"), QStringLiteral("tickets"),
                                            QStringLiteral("tv"));
            const proto::TicketViewReply r = proto::read_ticket_view(
                {{"ok", true},
                 {"ticket", QJsonObject{{"subject", "Order not credited"},
                                        {"status", "open"},
                                        {"msgs", QJsonArray{QJsonObject{{"from", "admin"},
                                                                        {"text", text},
                                                                        {"t", 1700000000}}}}}}});
            support.show_thread(col, QJsonValue(1), *r.ticket);
            return nullptr;
        });
    }

private:
    // `build` makes the page (and returns the button that opens its text,
    // or none); the figures are the medians of RUNS runs.
    Figures measure(const std::function<QAbstractButton*()>& build) {
        std::vector<double> open, end, worst;
        Figures f;
        for (int run = 0; run < RUNS; ++run) {
            drop_page();
            QElapsedTimer t;
            t.start();
            if (QAbstractButton* opener = build()) {
                t.restart();
                opener->click();
            }
            settle();
            rig.root.grab();
            open.push_back(ms_since(t));
            rig.clock.advance(1000); // the page's fade-in is over
            end.push_back(jump_to_end());
            fling(f);
            worst.push_back(f.worst_ms);
        }
        drop_page();
        f.open_ms = median(open);
        f.end_ms = median(end);
        f.worst_ms = median(worst);
        return f;
    }

    double jump_to_end() {
        QScrollBar* bar = page_bar();
        QElapsedTimer t;
        t.start();
        bar->setValue(bar->maximum());
        QCoreApplication::sendPostedEvents();
        rig.root.grab();
        const double ms = ms_since(t);
        bar->setValue(0);
        QCoreApplication::sendPostedEvents();
        return ms;
    }

    // From the top to the end at a fling's top speed, one frame at a time.
    void fling(Figures& f) {
        const bench::FlingFrames frames = bench::fling_to_end(page_bar());
        f.frames = int(frames.ms.size());
        f.worst_ms = frames.worst();
        f.over = frames.over(FRAME_MS);
        f.reached = frames.reached_end;
    }

    QScrollBar* page_bar() {
        return qobject_cast<QScrollArea*>(rig.root.page())->verticalScrollBar();
    }

    // The turns of the event loop between the page and its first frame (see bench/list_pages).
    static void settle() {
        for (int turn = 0; turn < LAYOUT_TURNS; ++turn)
            QCoreApplication::sendPostedEvents();
    }

    void expose() {
        QElapsedTimer waited;
        waited.start();
        while (!(rig.root.windowHandle() && rig.root.windowHandle()->isExposed()) &&
               waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    void drop_page() {
        rig.pages.screen();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bench::ShellRig rig;
    Help help;
    Support support;
};

void print(const char* name, const Figures& shorter, const Figures& longer) {
    const auto line = [](const char* which, const Figures& f) {
        std::printf("  %-24s open %7.2f ms   jump to the end %6.2f ms   fling: slowest frame "
                    "%6.2f ms, %d of %d frames over %.1f ms%s\n",
                    which, f.open_ms, f.end_ms, f.worst_ms, f.over, f.frames, FRAME_MS,
                    f.reached ? "" : " (did not reach the end)");
    };
    std::printf("\n%s (median of %d runs; offscreen window 450 x 800):\n", name, RUNS);
    line("one sentence", shorter);
    line("100 000 characters", longer);
    std::printf("  open: %.2fx the short one, within a frame (%.1f ms): %s; slowest frame "
                "within a frame: %s\n",
                shorter.open_ms > 0 ? longer.open_ms / shorter.open_ms : 0, FRAME_MS,
                longer.open_ms <= FRAME_MS ? "met" : "MISSED",
                std::max(longer.worst_ms, longer.end_ms) <= FRAME_MS ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::load_fonts();
    Bench bench;
    const QString sentence = QStringLiteral("Sentence 1 of a short text that the server sent.");
    const QString hundred_thousand = text_of(100000);
    bench.article(sentence); // fonts, icons, caches
    const Figures article_short = bench.article(sentence);
    const Figures article_long = bench.article(hundred_thousand);
    print("An article, its card opened", article_short, article_long);
    const Figures message_short = bench.message(sentence);
    const Figures message_long = bench.message(hundred_thousand);
    print("A message of a complaint's thread", message_short, message_long);
    return 0;
}
