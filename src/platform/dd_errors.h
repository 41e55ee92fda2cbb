// dd_errors.h - result codes of the display set-up and their names.
//
// Every set-up step of the display returns one of these codes (0 is
// success); report_dd() ends the program on any other with
// "QZ-DX Error: " + call name + " - " + the code's name.
#pragma once

#include <cstdint>

using DisplayResult = int32_t;

constexpr DisplayResult kDisplayOk = 0;
constexpr DisplayResult dd_facility_code(int n) {
    return static_cast<DisplayResult>(0x88760000u + static_cast<uint32_t>(n));
}
constexpr DisplayResult DDERR_GENERIC = static_cast<DisplayResult>(0x80004005u);
constexpr DisplayResult DDERR_UNSUPPORTED = static_cast<DisplayResult>(0x80004001u);
constexpr DisplayResult DDERR_OUTOFMEMORY = static_cast<DisplayResult>(0x8007000Eu);
constexpr DisplayResult DDERR_INVALIDPARAMS = static_cast<DisplayResult>(0x80070057u);
constexpr DisplayResult DDERR_NOTINITIALIZED = static_cast<DisplayResult>(0x800401F0u);
constexpr DisplayResult DDERR_INVALIDMODE = dd_facility_code(120);
constexpr DisplayResult DDERR_INVALIDPIXELFORMAT = dd_facility_code(145);
constexpr DisplayResult DDERR_NODIRECTDRAWHW = dd_facility_code(563);
constexpr DisplayResult DDERR_NOHWND = dd_facility_code(569);
constexpr DisplayResult DDERR_UNSUPPORTEDMODE = dd_facility_code(590);

constexpr int kDisplayErrorNameCount = 110;

// The name of a result code, or "? UNKNOWN DX ERROR".
const char* dd_error_name(DisplayResult result);

// Returns at once on 0; otherwise reports the failed call and ends.
void report_dd(DisplayResult result, const char* call_name);

// The n-th entry of the name table (0 <= n < 110), for tools and tests.
struct DisplayErrorName {
    DisplayResult code;
    const char* name;
};
const DisplayErrorName& dd_error_entry(int n);
