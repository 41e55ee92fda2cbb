// qwave2d.h - a picture rippling under two interfering waves, with a trail.
//
// Every frame the picture is copied into a work buffer with each pixel
// taken from a horizontally shifted column; then each target pixel moves
// toward the buffer pixel of a vertically shifted row, by 1/2 in red, 1/4
// in green and 1/8 in blue. The shifts come from four 1024-entry tables
// built by init(); two phases walk through them by +2 and -1 per frame.
//
//   QWave2DEffect wave;
//   wave.set_window(0.0, 0.04);
//   wave.set_target(&frame);
//   wave.load_picture("vavudu.jpg");   // the size of the target
//   wave.init();                       // tables; work buffer cleared
//   wave.do_frame(p);                  // every frame; p is not used
//
// Other effects may draw into image_canvas(&wave.picture) meanwhile; the
// ripple carries what they draw. Targets up to 2369 rows.
#pragma once

#include <cstdint>

#include "display/image.h"
#include "timeline/demo_effect.h"
#include "timeline/effect_kind.h"

constexpr int kWaveTableSize = 1024;
constexpr int kWaveRowWrapSize = 2400;
constexpr int kWaveMaxRowShift = 31;
constexpr int kWaveMaxHeight = kWaveRowWrapSize - kWaveMaxRowShift;  // 2369

class QWave2DEffect : public DemoEffect {
public:
    int phase_table_1[kWaveTableSize] = {};  // 0 to 255: row phase of the column shift
    int phase_table_2[kWaveTableSize] = {};  // 0 to 255: row phase of the row shift
    int shift_x_table[kWaveTableSize] = {};  // 0 to 47: column shift in pixels
    int shift_y_table[kWaveTableSize] = {};  // 0 to 31: row shift
    int row_wrap[kWaveRowWrapSize] = {};     // k mod target height
    int phase_1 = 0;  // +2 per frame
    int phase_2 = 0;  // -1 per frame
    uint32_t* texels = nullptr;  // picture.data
    uint32_t* buffer = nullptr;  // target size words, owned
    Image picture;               // owned

    // Loads a 32-bit picture the size of the target (when one is set); a
    // file that cannot be opened gives "qwave2D error: texture not found"
    // after a line naming it.
    // The checked form keeps the old picture on a failure; the other ends
    // the program with the message.
    ReadResult load_picture_checked(const char* file_name);
    void load_picture(const char* file_name);

    // Targets taller than 2369 rows: "qwave2D error: target taller than
    // 2369 rows" (init ends the program with it).
    ReadResult init_checked();
    void init() override;
    void do_frame(double p) override;
};

// The two wave shapes at table position k and their largest magnitudes
// over k = 0 to 1024.
double qwave_shape_1(int k);
double qwave_shape_2(int k);
double qwave_peak_1();
double qwave_peak_2();

// Kind "qwave2d": no parameters, one file (the picture); it hands out its
// picture as a target. Its state: the phases, the work buffer, the picture.
extern const EffectKind kQWave2DKind;
