/*
 * Storage for the shared frame record, zeroed and with null lists.
 */
#include "render/render_context.h"

RenderContext render_context;
