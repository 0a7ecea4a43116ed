#pragma once
// The media module (media/media.h) as the app sees it: loaded the first time
// a sound or an intro plays, not at launch. Where it cannot be loaded the app
// stays silent and plays no intro; nothing else changes.
#include "shell/intro.h"
#include "ui/sound_out.h"

#include <QLibrary>
#include <QStringList>
#include <memory>

namespace zarnel {

namespace media {
struct Entry;
}

class MediaModule {
public:
    // The module is looked for at `paths` (without the "lib" and ".so" of its file name), in
    // order; none given: beside the program, then where the build left it.
    explicit MediaModule(QStringList paths = {});
    // The module's entry table, loaded at the first call; null when it cannot be loaded.
    const media::Entry* entry();

private:
    QStringList paths_;
    bool tried_ = false;
    const media::Entry* entry_ = nullptr;
    // Never unloaded: voices and players made by the module live to the end of the run.
    QLibrary library_;
};

// The system's audio output, the module loaded at its first voice.
std::unique_ptr<ui::AudioOut> module_audio(MediaModule& module);
// The intro's player from the module; the maker gives null when the module cannot be loaded.
IntroVideoMaker module_intro_video(MediaModule& module);

} // namespace zarnel
