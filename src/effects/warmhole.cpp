/*
 * Draws a tunnel by table lookup. init marches a ray from each target pixel to the wall of a bent
 * tube and stores where it lands; do_frame then moves two offsets and fetches one texel per pixel
 * through that map, plain or mixed into what the target already holds. The map depends on the
 * target's size alone, so a new texture, speed or trail needs no new init, but a target of another
 * size does.
 */
#include "effects/warmhole.h"

#include <cmath>
#include <iterator>
#include <thread>
#include <vector>

#include "effects/effect_files.h"
#include "math/trig.h"
#include "platform/message.h"
#include "timeline/show_table.h"

namespace {

// At depth 1024, where the rays stop, the angle reaches 2 pi, so the bends go through one full
// period.
constexpr double kAngleStep = 3.141592 / 512;  // depth to angle of the bends
constexpr double kInversePi = 0.3183099524062959;
constexpr int kMaxTrail = 8;  // the 16-bit blend is exact up to here
constexpr int kChunk = 256;   // texels fetched per blend call

// Strictly inside the tube; the tube is evaluated in double precision. The
// same terms as tunnel_axis_x/_y and tunnel_wall, each cosine taken once.
bool inside_tube(float x, float y, float z) {
    const double a = z * kAngleStep;
    const double sin_a = trig_sin(a), cos_a = trig_cos(a);
    const double ax = x - -24.0 * sin_a;
    const double ay = y - -8.0 * cos_a * (1.0 - 4.0 * trig_sin(z * (2 * kAngleStep)));
    // Both sides are squares, which saves a root: the squared radius runs from 64 to 192. The
    // rays' start at the origin is inside, since at depth 0 the axis lies at y = -8 and 192 > 64.
    return 128.0 + 64.0 * cos_a > ax * ax + ay * ay;
}

void build_rows(int width, int height, int first_row, int row_step, uint8_t* map) {
    for (int row = first_row; row < height; row += row_step) {
        // The threads of build_tunnel_map get different first rows and the same step, so no two
        // write the same bytes and no lock is needed.
        uint8_t* entry = map + 2 * static_cast<size_t>(row) * width;
        for (int column = 0; column < width; ++column) {
            const uint16_t e = tunnel_ray(width, height, column, row);
            // Writing single bytes, low one first, fixes the map's layout whatever the machine's
            // byte order.
            entry[2 * column] = static_cast<uint8_t>(e);
            entry[2 * column + 1] = static_cast<uint8_t>(e >> 8);
        }
    }
}

// The weights parameter is there so that both draw functions are called alike.
struct CopyTexels {
    static void draw(uint32_t* out, const uint8_t* map, size_t count, const TunnelLookup& look,
                     const TrailWeights*) {
        packed_tunnel_fetch(out, map, count, &look);
    }
};

struct BlendTexels {
    static void draw(uint32_t* out, const uint8_t* map, size_t count, const TunnelLookup& look,
                     const TrailWeights* weights) {
        // The new texels go through a small buffer because out still holds the previous frame,
        // which the blend has to read. A count of 1000 runs as chunks of 256, 256, 256 and 232.
        uint32_t fetched[kChunk];
        for (size_t k = 0; k < count; k += kChunk) {
            const size_t n = count - k < kChunk ? count - k : kChunk;
            packed_tunnel_fetch(fetched, map + 2 * k, n, &look);
            packed_trail_blend(out + k, fetched, n, weights);
        }
    }
};

}  // namespace

double tunnel_axis_x(double z) { return -24.0 * trig_sin(z * kAngleStep); }

double tunnel_axis_y(double z) {
    return -8.0 * trig_cos(z * kAngleStep) * (1.0 - 4.0 * trig_sin(z * (2 * kAngleStep)));
}

double tunnel_wall(double z) { return 128.0 + 64.0 * trig_cos(z * kAngleStep); }

uint16_t tunnel_ray(int width, int height, int column, int row) {
    // Each direction is divided by its own side, so both run from about -0.5 to 0.5 whatever the
    // target's shape. Row 0 gives 0.5, so y points up.
    const float l = static_cast<float>(height / 2 - row) / static_cast<float>(height);
    const float m = static_cast<float>(column - width / 2) / static_cast<float>(width);
    // Scales the direction to a first step of 20 units: dz is 20 for the centre pixel and about
    // 16.3 in a corner. It is always positive, so the depth limit ends the march even where no
    // wall is met.
    const float s = 20.0f / std::sqrt(l * l + m * m + 1.0f);
    float dx = m * s, dy = l * s, dz = s;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // Each pass walks until it leaves the tube or reaches the depth limit, takes the last step
    // back and halves the step. The next pass thus starts from the last point inside, and the
    // sixteenth steps by 20 / 32768, about 0.0006 units.
    for (int refine = 0; refine < 16; ++refine) {
        while (inside_tube(x, y, z) && z < 1024.0f) {
            x += dx;
            y += dy;
            z += dz;
        }
        x -= dx;
        y -= dy;
        z -= dz;
        dx *= 0.5f;
        dy *= 0.5f;
        dz *= 0.5f;
    }
    const double angle = trig_atan2(y - tunnel_axis_y(z), x - tunnel_axis_x(z));
    // The angle runs from -pi to pi, so one turn around the tube spans 2 * width columns: 1280 for
    // a 640-wide target, five laps of 256.
    const int u = static_cast<int>(static_cast<double>(width) * angle * kInversePi);
    const int v = static_cast<int>(z);
    // The masks wrap negative values too: u = -3 becomes 253 and v = 300 becomes 44, giving
    // 0x2CFD.
    return static_cast<uint16_t>((u & 255) | ((v & 255) << 8));
}

void build_tunnel_map(int width, int height, int threads, uint8_t* map) {
    // Without this, height 0 would bring n down to 0 and reserve would be asked for a huge count.
    if (width <= 0 || height <= 0) return;
    // hardware_concurrency may return 0 when the number is unknown; the next line then makes it
    // one thread.
    int n = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
    if (n < 1) n = 1;
    if (n > height) n = height;
    // Rows are dealt out in turn: the rays of the middle rows run deepest.
    std::vector<std::thread> workers;
    workers.reserve(n - 1);
    for (int t = 1; t < n; ++t) workers.emplace_back(build_rows, width, height, t, n, map);
    // The calling thread takes share 0 itself. With n = 4 it does rows 0, 4, 8 and worker 1 does
    // rows 1, 5, 9.
    build_rows(width, height, 0, n, map);
    // The map is complete only after the joins, and destroying a thread not yet joined would end
    // the program.
    for (auto& w : workers) w.join();
}

void WarmholeEffect::set_trail(int red, int green, int blue) {
    // All three strengths are checked before the first is stored.
    for (int n : {red, green, blue})
        if (n < 0 || n > kMaxTrail) message_and_exit("warmhole error: trail strength not in 0 to 8");
    trail_r = red;
    trail_g = green;
    trail_b = blue;
    // Strength 3 gives mask 7, strength 0 gives 0, so the trail flag is set as soon as one channel
    // has a strength.
    trail_mask_r = (1 << red) - 1;
    trail_mask_g = (1 << green) - 1;
    trail_mask_b = (1 << blue) - 1;
    trail = (trail_mask_r | trail_mask_g | trail_mask_b) != 0 ? 1 : 0;
    trail_weights_packed = trail_weights(red, green, blue);
}

void WarmholeEffect::set_speed(int du, int dv) {
    speed_u = du;
    speed_v = dv;
}

void WarmholeEffect::init() {
    const int size = target->width * target->height;
    delete[] map;
    map = new uint8_t[2 * static_cast<size_t>(size)]();
    offset_u = 0;
    offset_v = 0;
    build_tunnel_map(target->width, target->height, 0, map);
}

void WarmholeEffect::do_frame(double) {
    // The offsets move before the lookup, so the first frame after init is drawn at one step and
    // not at zero. They count drawn frames, not time.
    offset_u += speed_u;
    offset_v += speed_v;
    // A power of two less one is a bit mask (256 gives 255), which is why the loader refuses other
    // sides.
    const TunnelLookup look{texels,
                           offset_u,
                           offset_v,
                           texture.width - 1,
                           texture.height - 1,
                           texture.width_log2};
    const size_t count = static_cast<size_t>(target->width) * target->height;
    if (trail)
        BlendTexels::draw(target->pixels, map, count, look, &trail_weights_packed);
    else
        CopyTexels::draw(target->pixels, map, count, look, &trail_weights_packed);
}

void WarmholeEffect::load_texture(const char* file_name) { exit_on_failure(load_texture_checked(file_name)); }

ReadResult WarmholeEffect::load_texture_checked(const char* file) {
    // Reading into a separate image lets each failure return with the old texture untouched.
    Image fresh;
    ReadResult read = load_effect_picture(file, &fresh, "warmhole", "warmhole error: texture not found");
    if (read.ok && !(power_of_two(fresh.width) && power_of_two(fresh.height)))
        read = read_failuref("%s: the tunnel's texture is %dx%d; its sides must be powers of two", file,
                             fresh.width, fresh.height);
    if (!read.ok) {
        image_release(&fresh);
        return read;
    }
    take_picture(&texture, &fresh);
    // texels must be set again whenever the texture changes, or it would point at the old
    // picture's block.
    texels = reinterpret_cast<uint32_t*>(texture.data);
    return read;
}

// ---- the kind ----

namespace {

WarmholeEffect g_warmholes[4];
int g_warmhole_count = 0;

WarmholeEffect* as_warmhole(DemoEffect* e) { return static_cast<WarmholeEffect*>(e); }
const WarmholeEffect* as_warmhole(const DemoEffect* e) { return static_cast<const WarmholeEffect*>(e); }

const ParamDecl kWarmholeParams[] = {
    {"trail", PARAM_INT, 3, 1, 1, 0, kMaxTrail, {0, 0, 0}, 3, true,
     "red, green, blue: each channel keeps (2^n - 1) / 2^n of the last frame",
     [](DemoEffect* e, const ParamValue& v) {
         as_warmhole(e)->set_trail(int(v.numbers[0]), int(v.numbers[1]), int(v.numbers[2]));
     },
     [](const DemoEffect* e, ParamValue* v) {
         const WarmholeEffect* w = as_warmhole(e);
         *v = ParamValue{double(w->trail_r), double(w->trail_g), double(w->trail_b)};
     }},
    {"speed", PARAM_INT, 2, 1, 1, -1024, 1024, {1, 1}, 2, true,
     "texels the texture moves per drawn frame: around the tube, along it",
     [](DemoEffect* e, const ParamValue& v) { as_warmhole(e)->set_speed(int(v.numbers[0]), int(v.numbers[1])); },
     [](const DemoEffect* e, ParamValue* v) {
         *v = ParamValue{double(as_warmhole(e)->speed_u), double(as_warmhole(e)->speed_v)};
     }},
};

ReadResult load_warmhole(DemoEffect* e, const ShowEntry& entry) {
    return as_warmhole(e)->load_texture_checked(entry.files[0]);
}

}  // namespace

const EffectKind kWarmholeKind = {
    .name = "warmhole",
    .meaning = "flight through a winding textured tunnel, with a colour trail",
    .capacity = static_cast<int>(std::size(g_warmholes)),
    .make = [] { return kind_pool_make(g_warmholes, &g_warmhole_count); },
    .params = kWarmholeParams,
    .param_count = static_cast<int>(std::size(kWarmholeParams)),
    .min_files = 1,
    .max_files = 1,
    .files_meaning = "the texture (width and height powers of two)",
    .load = load_warmhole,
    .start = [](DemoEffect* e) {
        e->init();
        return ReadResult{};
    },
    .operations = kDoFrameOperation,
    .operation_count = 1,
    .picture = [](DemoEffect* e, const char* name) -> Canvas* {
        return *name ? nullptr : image_canvas(&as_warmhole(e)->texture);
    },
    .state = [](DemoEffect* e, StateBlock* b, int capacity) {
        // The offsets are what do_frame adds up; the map is left out because frames only read it.
        WarmholeEffect* w = as_warmhole(e);
        StateList out{b, capacity};
        out.add(&w->offset_u, sizeof w->offset_u);
        out.add(&w->offset_v, sizeof w->offset_v);
        return out.count;
    },
};
