/*
 * Defines g_settings; a build with MG_FULLSCREEN set to 0 starts in a window.
 */
#include "timeline/settings.h"

#ifndef MG_FULLSCREEN
#define MG_FULLSCREEN 1
#endif

Settings g_settings = {
    MG_FULLSCREEN != 0, 32, 320, 240, 320, 240,
};
