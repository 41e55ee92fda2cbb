// The message box in the browser: an overlay over the canvas (and the
// console, which standard error already reaches). The show stops here:
// the process ends right after.
#include "platform/message_box.h"

#include <emscripten/emscripten.h>

EM_JS(void, mg_web_show_message, (const char* title, const char* text), {
    const t = UTF8ToString(title), m = UTF8ToString(text);
    if (Module.mgShowMessage) Module.mgShowMessage(t, m);
    else console.log(t + ': ' + m);
});

void message_box_show(const char* title, const char* text) {
    emscripten_cancel_main_loop();
    mg_web_show_message(title, text);
}
