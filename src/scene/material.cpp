/*
 * Replaces a material's name and frees the arrays it owns.
 */
#include "scene/material.h"

#include <cstring>

// name must not point into the material's present name, which is freed before name is read.
void material_set_name(Material* material, const char* name) {
    delete[] material->name;
    const size_t length = std::strlen(name);
    material->name = new char[length + 1];
    std::memcpy(material->name, name, length + 1);
}

void material_release(Material* material) {
    delete[] material->name;
    delete[] material->trasparency_table;
    delete[] material->alpha_table;
    delete[] material->bucket;
    *material = Material{};
}
