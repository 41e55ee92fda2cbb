// Every test program runs headless: no screen, no sound card, no boxes.
#include <cstdlib>

namespace {

struct Headless {
    Headless() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("MG_NO_MESSAGE_BOX", "1", 0);
    }
};

const Headless g_headless;

}  // namespace
