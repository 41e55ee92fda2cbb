// picture_effect.h - puts one loaded picture onto a target every frame, at
// a position (and, stretched, a size) that moves along up to ten keys.
//
//   PictureEffect title;                     // mode PICTURE_MODE_CLIPPED_COPY
//   load_jpeg(&title.picture, "title.jpg", IMAGE_CANVAS32);
//   title.set_mode(PICTURE_MODE_CLIPPED_ADD);  // clipped saturating addition
//   title.add_key(0, -80, 10, 1, 1);         // local time, x, y, scale x, scale y
//   title.add_key(1, 320, 10, 1, 1);
//   title.set_window(0.1, 0.2);
//   title.set_target(frame_buffer);
//   title.init();
//   ... title.do_frame(p) while start <= p <= end
//
// Mode bits: 1 stretched, 4 clipped, and the lowest of 16 (saturating
// add), 32 (half-and-half blend), 64 (copy) picks the pixel operation.
// Nine combinations draw (see do_frame); every other one draws nothing.
//
// The primitives draw `picture` with its top-left pixel at (x, y), or into
// the rectangle x0 <= X < x1, y0 <= Y < y1 when stretched (nearest pixel,
// 16.16 steps). The unclipped ones expect the picture inside the target;
// given one that is not, they clip rather than write outside it. A picture
// without pixels, or not in the 32-bit format, draws nothing.
#pragma once

#include <cstdint>

#include "display/image.h"
#include "math/bezier.h"
#include "timeline/demo_effect.h"
#include "timeline/effect_kind.h"

struct PictureKey {
    float time = 0.0f;  // local time in the window, 0 to 1
    float x = 0.0f;     // top-left pixel on the target
    float y = 0.0f;
    float scale_x = 1.0f;  // drawn size over picture size (stretched modes)
    float scale_y = 1.0f;
};

constexpr int kPictureKeyCapacity = 10;

enum PictureMode : int32_t {
    PICTURE_STRETCHED = 1,
    PICTURE_MARK_2 = 2,  // not examined; the show's modes all carry it
    PICTURE_CLIPPED = 4,
    PICTURE_MARK_8 = 8,  // not examined; the show's unclipped modes carry it
    PICTURE_ADD = 16,
    PICTURE_BLEND = 32,
    PICTURE_COPY = 64,
};

// The four modes the show uses.
constexpr int32_t PICTURE_MODE_CLIPPED_COPY = PICTURE_COPY | PICTURE_CLIPPED | PICTURE_MARK_2;  // 70
constexpr int32_t PICTURE_MODE_CLIPPED_ADD = PICTURE_ADD | PICTURE_CLIPPED | PICTURE_MARK_2;    // 22
constexpr int32_t PICTURE_MODE_ADD = PICTURE_ADD | PICTURE_MARK_8 | PICTURE_MARK_2;             // 26
constexpr int32_t PICTURE_MODE_BLEND = PICTURE_BLEND | PICTURE_MARK_8 | PICTURE_MARK_2;         // 42

class PictureEffect : public DemoEffect {
public:
    Image picture;
    PictureKey keys[kPictureKeyCapacity];
    int32_t key_count = 0;
    int32_t mode = PICTURE_MODE_CLIPPED_COPY;
    // With curves: the top-left pixel follows the path's x and y at
    // constant speed over the window in place of the keys' (the keys, if
    // any, still give the scale).
    BezierPath path;

    void init() override {}
    void do_frame(double p) override;

    // Time clamped to [0, 1] (not a number: 0); scales not above 0 become 1.
    // An eleventh key is ignored.
    void add_key(float time, float x, float y, float scale_x, float scale_y);
    void set_mode(int32_t new_mode) { mode = new_mode; }

    void blit_copy(int x, int y, Canvas* target);
    void blit_copy_clipped(int x, int y, Canvas* target);
    void blit_blend(int x, int y, Canvas* target);
    void blit_blend_clipped(int x, int y, Canvas* target);
    void blit_add(int x, int y, Canvas* target);  // saturates the fourth byte too
    void blit_add_clipped(int x, int y, Canvas* target);
    void blit_stretch(int x0, int y0, int x1, int y1, Canvas* target);
    void blit_stretch_clipped(int x0, int y0, int x1, int y1, Canvas* target);
    void blit_stretch_add_clipped(int x0, int y0, int x1, int y1, Canvas* target);
};

// The integer nearest to v, ties to even; values beyond +-2^28 (and not a
// number) are held at +-2^28, far outside any target.
int picture_round(float v);

// The dispatch operation "blit_blend": the whole picture blended half and
// half into the target at (0, 0), every frame of the window, whatever the
// mode and keys say.
void dispatch_blit_blend(DemoEffect* effect, double p);

// Kind "picture": parameters "mode", "keys" and "path", one file (the picture; a
// missing one leaves the layer empty), operations "do_frame" and
// "blit_blend"; it hands out its picture as a target. No state.
extern const EffectKind kPictureKind;
