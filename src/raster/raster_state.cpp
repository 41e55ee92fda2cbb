/*
 * Fills the shared raster_state that the triangle and span routines read, first with the target,
 * then with each material. Both functions store pointers into the canvas, depth buffer, pictures
 * and tables, so those must outlive the drawing. A material's routines and flags must be chosen
 * before it is loaded.
 */
#include "raster/raster_state.h"

#include "display/canvas.h"
#include "display/image.h"
#include "platform/message.h"
#include "raster/triangle_spans.h"

RasterState raster_state;

void bind_target(const DepthView& zbuffer, Canvas* canvas) {
    // Spans index both buffers by the same pixel offset.
    if (zbuffer.width != canvas->width || zbuffer.height != canvas->height)
        message_and_exit("bind_target: depth buffer and target differ in size");
    RasterState& rs = raster_state;
    rs.depth = zbuffer.words;
    rs.depth_bias = 0;
    rs.width = canvas->width;
    rs.height = canvas->height;
    rs.rows = canvas->rows;
    rs.write_pixels = static_cast<uint32_t*>(canvas->bits);
    rs.read_pixels = reinterpret_cast<const uint32_t*>(canvas->bytes);
    rs.centre_x = float(canvas->width) * 0.5f;
    rs.centre_y = float(canvas->height) * 0.5f;
    rs.current_material = nullptr;
    // Indices reach 510, the largest sum of two bytes: 200 + 100 gives 255 in the first table. The
    // second takes a difference raised by 255: 100 - 200 + 255 = 155 gives 0, and 355 gives 100.
    for (int i = 0; i < 512; ++i) {
        rs.add_clamp_table[i] = uint8_t(i < 255 ? i : 255);
        rs.diff_clamp_table[i] = uint8_t(i < 255 ? 0 : i - 255);
    }
}

void use_material(const MaterialPaint* material) {
    RasterState& rs = raster_state;
    rs.paint_flags = material->paint_flags;
    rs.triangle_routine = material->triangle_routine;
    rs.span_routine = material->span_routine;
    const TriangleRoutine inline_span =
        triangle_with_span(material->triangle_routine, material->span_routine);
    // Without a combined routine for this pair, the plain triangle routine paints through
    // span_routine.
    rs.triangle_painter = inline_span ? inline_span : material->triangle_routine;
    if (material->paint_flags & PAINT_TEXTURE) {
        const Image* texture = material->texture;
        rs.texture_pixels = reinterpret_cast<const uint32_t*>(texture->data);
        // Masking wraps columns only for power-of-two widths: 256 gives 255, so column 256 becomes
        // 0.
        rs.texture_column_mask = texture->width - 1;
        rs.texture_row_mask = texture->height - 1;
        rs.texture_shift = texture->width_log2;
        rs.level_table = material->trasparency_table;
        rs.alpha_table = material->alpha_table;
    }
    if (material->paint_flags & PAINT_ENVMAP) {
        const Image* envmap = material->envmap;
        rs.envmap_pixels = reinterpret_cast<const uint32_t*>(envmap->data);
        rs.envmap_shift = envmap->width_log2;
        // The product is widened before multiplying so it cannot overflow int; 256 by 256 gives
        // 65535.
        rs.envmap_last = uint32_t(int64_t(envmap->width) * envmap->height - 1);
        rs.level_table = material->trasparency_table;
        rs.alpha_table = material->alpha_table;
    }
}
