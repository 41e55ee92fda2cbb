// sections.h - the eight sections the show's timeline is cut into.
//
// The demo script places its windows inside them; the clear rule of the
// timeline uses the same bounds.
//
//   const ShowSection& s = kShowSections[3];   // [s.start, s.end]
#pragma once

#include "timeline/timeline.h"

// Section bounds, the exact doubles the windows are computed from. Most
// starts are the previous start plus a length, added in double; the sums
// lie one unit in the last place off the nearest decimal (0.1899 is
// 0.18989999999999999), the ends are plain decimals.
constexpr double kSection0Start = 0.0, kSection0End = 0.0399;
constexpr double kSection1Start = kSection0End, kSection1End = 0.18989;
constexpr double kSection2Start = kSection1Start + 0.15, kSection2End = 0.24989;
constexpr double kSection3Start = kSection2Start + 0.06, kSection3End = 0.32989;
constexpr double kSection4Start = kSection3Start + 0.08, kSection4End = 0.3618999;
constexpr double kSection5Start = kSection4Start + 0.032, kSection5End = 0.659899;
constexpr double kSection6Start = 0.6599, kSection6End = 0.68989;
constexpr double kSection7Start = kSection6Start + 0.03, kSection7End = 1.0;

constexpr int kSectionCount = 8;
constexpr ShowSection kShowSections[kSectionCount] = {
    {kSection0Start, kSection0End}, {kSection1Start, kSection1End},
    {kSection2Start, kSection2End}, {kSection3Start, kSection3End},
    {kSection4Start, kSection4End}, {kSection5Start, kSection5End},
    {kSection6Start, kSection6End}, {kSection7Start, kSection7End},
};
