/*
 * Defines the one global render context that the including code shares.
 */
#include "scene/render_context.h"

RenderContext render_context;
