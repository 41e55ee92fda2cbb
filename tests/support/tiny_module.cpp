/*
 * Assembles a playable module in memory, header, patterns and sample data in file order, and
 * writes byte vectors to disk.
 */
#include "support/tiny_module.h"

#include <cstdio>
#include <cstring>

std::vector<uint8_t> tiny_module(int patterns) {
    // Title 20, 31 sample headers of 30, length and restart bytes, 128 orders, 4 for the tag: 1084
    // bytes. Patterns are then appended at 1024 bytes each.
    std::vector<uint8_t> m(20 + 31 * 30 + 2 + 128 + 4, 0);
    std::memcpy(m.data(), "tiny", 4);
    uint8_t* sample = m.data() + 20;
    std::memcpy(sample, "square", 6);
    sample[22] = 0;  // length in words, big-endian: 32 words
    sample[23] = 32;
    sample[25] = 64;  // volume
    sample[29] = 32;  // loop length: the whole sample
    for (int i = 1; i < 31; ++i) m[20 + i * 30 + 29] = 1;  // unused: loop length 1
    uint8_t* song = m.data() + 20 + 31 * 30;
    song[0] = static_cast<uint8_t>(patterns);
    song[1] = 127;
    for (int i = 0; i < patterns; ++i) song[2 + i] = static_cast<uint8_t>(i);
    std::memcpy(song + 130, "M.K.", 4);
    for (int p = 0; p < patterns; ++p) {
        for (int row = 0; row < 64; ++row) {
            uint8_t cell[16] = {};
            const int period = (row % 2) ? 428 : 320;
            cell[0] = static_cast<uint8_t>(period >> 8);  // sample 1: high nibble 0
            cell[1] = static_cast<uint8_t>(period & 0xFF);
            cell[2] = 0x10;  // sample 1 low nibble, no effect
            // Growing the vector may move it, so sample and song must not be used from here on.
            m.insert(m.end(), cell, cell + 16);
        }
    }
    // Signed samples: 32 bytes of +96, then 32 of -96, making the 32 words declared above.
    for (int i = 0; i < 64; ++i) m.push_back(i < 32 ? 0x60 : 0xA0);
    return m;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
