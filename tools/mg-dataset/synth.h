// synth.h - the music's instruments, synthesised from fixed formulas.
//
//   std::vector<XmInstrument> kit = make_instruments();   // in Instrument order
//
// Pitched samples hold a whole number of 128-frame periods at 33452 Hz
// (8363 x 4, relative note +24), so note C-4 plays about 261 Hz and every
// loop joins seamlessly; drums end in silence. Deterministic: integer noise
// and det_math's sine and exponential only.
#pragma once

#include <vector>

#include "xm_writer.h"

// 1-based instrument numbers as the patterns use them.
enum Instrument : uint8_t {
    kKick = 1,
    kSnare,
    kClosedHat,
    kOpenHat,
    kCrash,
    kBass,
    kPad,
    kLead,
    kPluck,
    kRiser,
    kInstrumentCount = kRiser,
};

std::vector<XmInstrument> make_instruments();
