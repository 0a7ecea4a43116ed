#include "media_module.h"

#include "media/media.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

namespace zarnel {

namespace {

#ifndef Q_OS_ANDROID
// The module beside the program, or where the build left it (for the suites
// and benchmarks, whose programs live elsewhere in the build tree).
QStringList module_paths() {
    QStringList out{QDir(QCoreApplication::applicationDirPath()).filePath("zarnel_media")};
#ifdef ZARNEL_MEDIA_BUILT
    out << QStringLiteral(ZARNEL_MEDIA_BUILT);
#endif
    return out;
}

// The entry table of the first module of `paths` that loads, or null.
const media::Entry* load_entry(QLibrary& library, const QStringList& paths) {
    using EntryFn = const media::Entry* (*)();
    for (const QString& path : paths) {
        library.setFileName(path);
        if (auto fn = reinterpret_cast<EntryFn>(library.resolve(media::ENTRY_SYMBOL))) return fn();
    }
    qWarning("no media module, so no sound and no intro: %s", qPrintable(library.errorString()));
    return nullptr;
}
#endif

class ModuleAudio final : public ui::AudioOut {
public:
    explicit ModuleAudio(MediaModule& module) : module_(module) {}

    std::unique_ptr<ui::Voice> make_voice() override {
        if (!out_) {
            const media::Entry* entry = module_.entry();
            if (!entry) return nullptr;
            out_ = entry->audio();
        }
        return out_->make_voice();
    }

private:
    MediaModule& module_;
    std::unique_ptr<ui::AudioOut> out_;
};

// The intro's playback, told by the module's player.
class PlayerIntroVideo final : public IntroVideo {
public:
    PlayerIntroVideo(const media::Entry& entry, QWidget* layer)
        : IntroVideo(layer), player_(entry.video(layer)) {
        player_->on_picture = [this](QSize size) { emit picture(size); };
        player_->on_ended = [this] { emit ended(); };
    }
    void start(const QString& path) override { player_->start(path); }
    void stop() override { player_->stop(); }
    QWidget* view() override { return player_->view(); }

private:
    std::unique_ptr<media::VideoPlayer> player_;
};

} // namespace

MediaModule::MediaModule(QStringList paths) : paths_(std::move(paths)) {}

const media::Entry* MediaModule::entry() {
    if (tried_) return entry_;
    tried_ = true;
#ifdef Q_OS_ANDROID
    // The phone's build links the module in: Qt's loader there loads every Qt
    // library of the package before the app starts anyway.
    entry_ = zarnel_media_entry();
    Q_UNUSED(paths_);
#else
    entry_ = load_entry(library_, paths_.isEmpty() ? module_paths() : paths_);
#endif
    return entry_;
}

std::unique_ptr<ui::AudioOut> module_audio(MediaModule& module) {
    return std::make_unique<ModuleAudio>(module);
}

IntroVideoMaker module_intro_video(MediaModule& module) {
    return [&module](QWidget* layer) -> IntroVideo* {
        const media::Entry* entry = module.entry();
        return entry ? new PlayerIntroVideo(*entry, layer) : nullptr;
    };
}

} // namespace zarnel
