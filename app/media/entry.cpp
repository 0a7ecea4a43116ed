/*
 * Hands out one static Entry, so its pointer stays valid between calls.
 */
#include "media/players.h"

const zarnel::media::Entry* zarnel_media_entry() {
    static const zarnel::media::Entry entry{zarnel::media::system_audio,
                                            zarnel::media::video_player};
    return &entry;
}
