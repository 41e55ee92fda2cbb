// music.cpp - composition of the show's music.
#include "music.h"

#include "output.h"

std::vector<uint8_t> compose_music() { return {}; }

void write_music(Output*) {}
