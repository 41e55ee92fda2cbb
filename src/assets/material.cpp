/*
 * Replaces a material's name with its own heap copy, freeing the previous one.
 */
#include "assets/material.h"

#include <cstring>

void material_set_name(Material* material, const char* name) {
    delete[] material->name;
    const size_t length = std::strlen(name);
    material->name = new char[length + 1];
    std::memcpy(material->name, name, length + 1);
}
