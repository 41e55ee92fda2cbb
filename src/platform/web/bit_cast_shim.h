// bit_cast_shim.h - std::bit_cast for standard libraries that lack it
// (emscripten 3.1's libc++); the compiler's builtin does the work.
// The web build includes this before every file.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <bit>
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
