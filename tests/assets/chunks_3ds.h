// chunks_3ds.h - builds small 3DS files in memory for the reader tests.
//
//   Bytes file = chunk(0x4D4D, {}, {
//       chunk(0x3D3D, {}, {named_mesh("Box", {{1, 2, 3}}, {})}),
//   });
//
// chunk() writes the header with the length of its data and children.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// A byte buffer that grows at its end. The writers return the buffer itself, so fields can be
// chained in file order, and numbers go out low byte first whatever the host.
struct Bytes {
    std::vector<uint8_t> b;

    Bytes() = default;
    Bytes(std::initializer_list<Bytes> parts) {
        for (const Bytes& p : parts) b.insert(b.end(), p.b.begin(), p.b.end());
    }
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // u32 splits into two u16 and those into bytes, so 0x01020304 is stored as 04 03 02 01.
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    // Passes the float's bit pattern to u32 rather than its numeric value; 1.0f becomes 00 00 80
    // 3F.
    Bytes& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Bytes& f32s(std::initializer_list<float> vs) {
        for (float v : vs) f32(v);
        return *this;
    }
    Bytes& str(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return u8(0);
    }
    Bytes& add(const Bytes& other) {
        b.insert(b.end(), other.b.begin(), other.b.end());
        return *this;
    }
    size_t size() const { return b.size(); }
};

// The length counts the chunk's own header: 2 bytes of id and 4 of length make the 6. Children
// come after the data and must be finished chunks, since their sizes are summed before anything is
// written. frame_segment, with 8 bytes of data and no children, gets length 14.
inline Bytes chunk(uint16_t id, const Bytes& data, std::initializer_list<Bytes> children = {}) {
    Bytes out;
    uint32_t length = uint32_t(6 + data.size());
    for (const Bytes& c : children) length += uint32_t(c.size());
    out.u16(id).u32(length).add(data);
    for (const Bytes& c : children) out.add(c);
    return out;
}

// A chunk from a list of children built at run time.
inline Bytes chunk_of(uint16_t id, const Bytes& data, const std::vector<Bytes>& children) {
    Bytes out;
    uint32_t length = uint32_t(6 + data.size());
    for (const Bytes& c : children) length += uint32_t(c.size());
    out.u16(id).u32(length).add(data);
    for (const Bytes& c : children) out.add(c);
    return out;
}

struct V3 {
    float x, y, z;
};
struct Tri {
    uint16_t a, b, c;
};

// The count has 16 bits, so a list must stay at or below 65535 entries. Three vertices make 2 + 36
// bytes of data and a chunk of 44.
inline Bytes vertex_list(const std::vector<V3>& vs) {
    Bytes d;
    d.u16(uint16_t(vs.size()));
    for (const V3& v : vs) d.f32s({v.x, v.y, v.z});
    return chunk(0x4110, d);
}

// Face list with its material groups as children.
inline Bytes face_list(const std::vector<Tri>& fs, const std::vector<Bytes>& groups = {}) {
    Bytes d;
    d.u16(uint16_t(fs.size()));
    // 8 bytes a face: three vertex indices and a fourth value, the same 7 for each face. The
    // indices are not checked against the vertex list.
    for (const Tri& f : fs) d.u16(f.a).u16(f.b).u16(f.c).u16(7);
    return chunk_of(0x4120, d, groups);
}

// Meant for the groups argument of face_list, which puts it behind the face data, inside the same
// chunk.
inline Bytes face_group(const std::string& material, const std::vector<uint16_t>& faces) {
    Bytes d;
    d.str(material).u16(uint16_t(faces.size()));
    for (uint16_t f : faces) d.u16(f);
    return chunk(0x4130, d);
}

// Has its own count, independent of vertex_list; keeping the two equal is up to the caller.
inline Bytes mapping(const std::vector<std::pair<float, float>>& uvs) {
    Bytes d;
    d.u16(uint16_t(uvs.size()));
    for (const auto& uv : uvs) d.f32s({uv.first, uv.second});
    return chunk(0x4140, d);
}

inline Bytes mesh_matrix(V3 a1, V3 a2, V3 a3, V3 origin) {
    return chunk(0x4160, Bytes().f32s({a1.x, a1.y, a1.z, a2.x, a2.y, a2.z, a3.x, a3.y, a3.z, origin.x, origin.y,
                                       origin.z}));
}

// The name is the chunk's data, so its closing zero marks where the children begin.
inline Bytes named(const std::string& name, std::initializer_list<Bytes> children) {
    return chunk(0x4000, Bytes().str(name), children);
}

// A named object holding a triangle mesh of the given parts.
inline Bytes named_mesh(const std::string& name, std::initializer_list<Bytes> mesh_parts) {
    return named(name, {chunk(0x4100, {}, mesh_parts)});
}

inline Bytes camera_chunk(V3 pos, V3 target, float bank, float lens) {
    return chunk(0x4700, Bytes().f32s({pos.x, pos.y, pos.z, target.x, target.y, target.z, bank, lens}));
}

inline Bytes colour_chunk(float r, float g, float b) { return chunk(0x0010, Bytes().f32s({r, g, b})); }

inline Bytes light_chunk(V3 pos, std::initializer_list<Bytes> children) {
    return chunk(0x4600, Bytes().f32s({pos.x, pos.y, pos.z}), children);
}

inline Bytes spot_chunk(V3 target, float hotspot, float falloff) {
    return chunk(0x4610, Bytes().f32s({target.x, target.y, target.z, hotspot, falloff}));
}

inline Bytes frame_segment(int32_t first, int32_t last) { return chunk(0xB008, Bytes().i32(first).i32(last)); }

// A parent of -1 goes out as 0xFFFF; the cast to unsigned keeps the bits.
inline Bytes node_header(const std::string& name, int16_t parent) {
    return chunk(0xB010, Bytes().str(name).u16(0).u16(0).u16(uint16_t(parent)));
}

// One key: frame, spline flags, the given spline floats, then the value.
struct Key {
    int32_t frame;
    // The flags announce the spline floats that follow, one for each set bit: in the scene below
    // 0x19 has three bits set and comes with three floats, 0x06 has two and two. track() does not
    // check that they agree.
    uint16_t spline_flags;
    std::vector<float> spline;
    std::vector<float> value;
};

// The key count follows 10 bytes of flags and zeros, so the keys start 14 bytes into the data. A
// vkey takes 4 + 2 + 12 = 18 bytes; two of them make a chunk of 6 + 14 + 36 = 56.
inline Bytes track(uint16_t id, const std::vector<Key>& keys, uint16_t flags = 0) {
    Bytes d;
    d.u16(flags).u32(0).u32(0).i32(int32_t(keys.size()));
    for (const Key& k : keys) {
        d.i32(k.frame).u16(k.spline_flags);
        for (float s : k.spline) d.f32(s);
        for (float v : k.value) d.f32(v);
    }
    return chunk(id, d);
}

// A key of a vector track with no spline values.
inline Key vkey(int32_t frame, V3 v) { return {frame, 0, {}, {v.x, v.y, v.z}}; }

inline Bytes node(uint16_t id, const std::string& name, int16_t parent, std::initializer_list<Bytes> parts) {
    Bytes d;
    // The header goes in first, ahead of the parts. A vector is needed because an initializer_list
    // cannot be extended.
    std::vector<Bytes> children{node_header(name, parent)};
    for (const Bytes& p : parts) children.push_back(p);
    return chunk_of(id, d, children);
}

inline Bytes main_chunk(std::initializer_list<Bytes> sections) { return chunk(0x4D4D, {}, sections); }
inline Bytes editor(std::initializer_list<Bytes> objects) { return chunk(0x3D3D, {}, objects); }
inline Bytes editor_of(const std::vector<Bytes>& objects) { return chunk_of(0x3D3D, {}, objects); }
inline Bytes keyframer(std::initializer_list<Bytes> nodes) { return chunk(0xB000, {}, nodes); }
inline Bytes keyframer_of(const std::vector<Bytes>& nodes) { return chunk_of(0xB000, {}, nodes); }

// The smallest mesh: one vertex, no faces.
inline Bytes tiny_mesh(const std::string& name) { return named_mesh(name, {vertex_list({{0, 0, 0}}), face_list({})}); }

// A scene with what real files lack: omni and spot lights with tracks, a
// camera with a stock lens and spline values on its keys, dummies, a
// pivot, a rotated mesh matrix and a child of a dummy.
inline Bytes lights_and_dummies_3ds() {
    // Nodes tie back to objects by name. The 0xB030 values run from 0 to 6 in node order, and the
    // parent 0 of Wheel points at the dummy that carries 0. Beam and Cam have two nodes each, one
    // with a track at the object's position and one at its target, matching the numbers in the
    // editor part. A changed name or position has to change in both parts to stay consistent.
    return main_chunk({
        chunk(0x0002, Bytes().u32(3)),
        editor({
            chunk(0x3D3E, Bytes().u32(3)),
            named_mesh("Wheel", {vertex_list({{1, 2, 3}, {4, 5, 6}, {-1, 0, 2}}), face_list({{0, 1, 2}}),
                                 mapping({{0, 0}, {1, 0.5f}, {0.25f, 0.75f}}),
                                 mesh_matrix({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 6, 7})}),
            named("Lamp", {light_chunk({10, 20, 30}, {colour_chunk(1, 0.5f, 0)})}),
            named("Beam", {light_chunk({-5, 0, 5}, {colour_chunk(0.2f, 0.4f, 0.6f), spot_chunk({0, 0, -1}, 30, 45)})}),
            named("Cam", {camera_chunk({0, -100, 0}, {0, 0, 0}, 5, 50)}),
        }),
        keyframer({
            chunk(0xB00A, Bytes().u16(5).str("MAXSCENE").i32(100)),
            frame_segment(0, 100),
            node(0xB002, "$$$DUMMY", -1,
                 {chunk(0xB030, Bytes().u16(0)), chunk(0xB011, Bytes().str("Holder")),
                  track(0xB020, {vkey(0, {1, 2, 3}), vkey(50, {4, 5, 6})}), track(0xB021, {{0, 0, {}, {0, 0, 0, 1}}}),
                  track(0xB022, {vkey(0, {1, 1, 1})})}),
            node(0xB002, "Wheel", 0,
                 {chunk(0xB030, Bytes().u16(1)), chunk(0xB013, Bytes().f32s({0.5f, 1, 1.5f})),
                  track(0xB020, {vkey(0, {0, 0, 0})}), track(0xB021, {{0, 0, {}, {0.5f, 0, 0, 1}}, {10, 0, {}, {0.25f, 1, 0, 0}}}),
                  track(0xB022, {vkey(0, {1, 1, 1})})}),
            node(0xB005, "Lamp", -1,
                 {chunk(0xB030, Bytes().u16(2)), track(0xB020, {vkey(0, {10, 20, 30}), vkey(20, {0, 0, 0})}),
                  track(0xB025, {vkey(0, {1, 0.5f, 0})})}),
            node(0xB007, "Beam", -1, {chunk(0xB030, Bytes().u16(3)), track(0xB020, {vkey(0, {-5, 0, 5})})}),
            node(0xB006, "Beam", -1, {chunk(0xB030, Bytes().u16(4)), track(0xB020, {vkey(0, {0, 0, -1})})}),
            node(0xB003, "Cam", -1,
                 {chunk(0xB030, Bytes().u16(5)), track(0xB020, {vkey(0, {0, -100, 0})}),
                  track(0xB023, {{0, 0x19, {0.5f, 0.25f, 0.75f}, {46}}, {30, 0x06, {-0.5f, 1}, {30}}}), track(0xB024, {{0, 0, {}, {5}}})}),
            node(0xB004, "Cam", -1, {chunk(0xB030, Bytes().u16(6)), track(0xB020, {vkey(0, {0, 0, 0})})}),
        }),
    });
}
