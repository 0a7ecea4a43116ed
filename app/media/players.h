#pragma once
// The module's own makers, which its entry table hands out.
#include "media/media.h"

namespace zarnel::media {

std::unique_ptr<ui::AudioOut> system_audio();
std::unique_ptr<VideoPlayer> video_player(QWidget* parent);

} // namespace zarnel::media
