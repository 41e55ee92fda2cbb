/*
 * Walks an XM file's headers by their own stated sizes and reports where they run past the end.
 * module_problems checks the signature and hands matching files to check_xm, which adds lines to
 * the problem list. The walk stops at the first part that does not fit, because the position of
 * what follows depends on it.
 */
#include "platform/module_check.h"

#include <cstring>

namespace {

constexpr char kXmSignature[] = "Extended Module: ";
constexpr size_t kXmHeaderSizeAt = 60;  // the module header's size counts from here

// Built byte by byte, so the fields may be unaligned and the host's byte order does not matter.
uint32_t get_u16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t get_u32(const uint8_t* p) { return get_u16(p) | get_u16(p + 2) << 16; }

// index counts from 0; needed is the file offset where the part would end, not the part's own
// length.
std::string cut_at(const char* what, int index, uint64_t needed, size_t size) {
    return "the file is cut short: " + std::string(what) + " " + std::to_string(index) + " needs " +
           std::to_string(needed) + " bytes, the file has " + std::to_string(size);
}

void check_xm(const uint8_t* bytes, size_t size, std::vector<std::string>* problems) {
    // Covers the fixed fields up to byte 80, so the counts at 70 and 72 can be read.
    if (size < kXmHeaderSizeAt + 20) {
        problems->push_back("the file is cut short inside the module header");
        return;
    }
    const uint32_t patterns = get_u16(bytes + 70);
    const uint32_t instruments = get_u16(bytes + 72);
    if (patterns > uint32_t(kXmMaxPatterns))
        problems->push_back("the header claims " + std::to_string(patterns) + " patterns; the format holds " +
                            std::to_string(kXmMaxPatterns));
    if (instruments > uint32_t(kXmMaxInstruments))
        problems->push_back("the header claims " + std::to_string(instruments) + " instruments; the format holds " +
                            std::to_string(kXmMaxInstruments));
    // The list arrives empty, so an entry here means a count is out of range and the walk would
    // follow a false number.
    if (!problems->empty()) return;
    // 64-bit offsets: no field can wrap them.
    uint64_t at = kXmHeaderSizeAt + uint64_t(get_u32(bytes + kXmHeaderSizeAt));
    for (uint32_t p = 0; p < patterns; ++p) {
        if (at + 9 > size) return problems->push_back(cut_at("pattern", int(p), at + 9, size));
        // Header length plus packed data size: a pattern at 336 with a 9-byte header and 256 data
        // bytes ends at 601.
        const uint64_t end = at + get_u32(bytes + at) + get_u16(bytes + at + 7);
        if (end > size) return problems->push_back(cut_at("pattern", int(p), end, size));
        at = end;
    }
    for (uint32_t i = 0; i < instruments; ++i) {
        // The sample count occupies bytes 27 and 28. The sample header size at 29 is read only
        // when there are samples, hence the second check for 33 bytes.
        if (at + 29 > size) return problems->push_back(cut_at("instrument", int(i), at + 29, size));
        const uint32_t header = get_u32(bytes + at);
        const uint32_t samples = get_u16(bytes + at + 27);
        uint32_t sample_header = 0;
        if (samples > 0) {
            if (at + 33 > size) return problems->push_back(cut_at("instrument", int(i), at + 33, size));
            sample_header = get_u32(bytes + at + 29);
        }
        at += header;
        uint64_t data = 0;
        // All sample headers of an instrument come before its sample data, so the lengths are
        // summed first and the data is skipped in one step.
        for (uint32_t s = 0; s < samples; ++s) {
            const uint64_t sample = at + uint64_t(s) * sample_header;
            if (sample + 4 > size) return problems->push_back(cut_at("instrument", int(i), sample + 4, size));
            data += get_u32(bytes + sample);
        }
        at += uint64_t(samples) * sample_header + data;
        if (at > size) return problems->push_back(cut_at("instrument", int(i), at, size));
    }
}

}  // namespace

std::vector<std::string> module_problems(const uint8_t* bytes, size_t size) {
    std::vector<std::string> problems;
    const size_t signature = sizeof kXmSignature - 1;
    if (size >= signature && std::memcmp(bytes, kXmSignature, signature) == 0) check_xm(bytes, size, &problems);
    return problems;
}
