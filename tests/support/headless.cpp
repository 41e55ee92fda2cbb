// Every test program runs headless: no screen, no sound card, no boxes.
// The caller's own settings are overridden (an SDL_VIDEODRIVER=offscreen in
// the shell must not change what a test sees).
#include <cstdlib>

namespace {

struct Headless {
    Headless() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("MG_NO_MESSAGE_BOX", "1", 1);
    }
};

const Headless g_headless;

}  // namespace
