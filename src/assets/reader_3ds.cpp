/*
 * Reads a 3DS file, a tree of chunks that start with a two-byte id and a four-byte length, into a
 * Scene's objects, cameras and lights. The file is held in one buffer; walk first loads the named
 * objects of the editor chunk, then matches the keyframer's nodes to them by name and adds their
 * motion tracks, so that order matters. Searches go through find_subchunk, which checks a chunk's
 * parts before stepping over them, and ChunkReader keeps data reads inside a chunk. One result,
 * reached through Buffer3DS, is shared by the whole walk. scene->materials has to be filled
 * beforehand for faces to get their materials.
 */
#include "assets/reader_3ds.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "math/trig.h"
#include "platform/data_file.h"
#include "platform/message.h"
#include "scene/scene.h"

namespace {

// Chunk ids.
constexpr uint16_t ID_COLOR_F = 0x0010;
constexpr uint16_t ID_EDITOR = 0x3D3D;
constexpr uint16_t ID_NAMED_OBJECT = 0x4000;
constexpr uint16_t ID_TRIANGLE_MESH = 0x4100;
constexpr uint16_t ID_VERTEX_LIST = 0x4110;
constexpr uint16_t ID_FACE_LIST = 0x4120;
constexpr uint16_t ID_FACE_MATERIAL = 0x4130;
constexpr uint16_t ID_MAPPING = 0x4140;
constexpr uint16_t ID_MESH_MATRIX = 0x4160;
constexpr uint16_t ID_LIGHT = 0x4600;
constexpr uint16_t ID_SPOTLIGHT = 0x4610;
constexpr uint16_t ID_CAMERA = 0x4700;
constexpr uint16_t ID_KEYFRAMER = 0xB000;
constexpr uint16_t ID_OBJECT_NODE = 0xB002;
constexpr uint16_t ID_CAMERA_NODE = 0xB003;
constexpr uint16_t ID_TARGET_NODE = 0xB004;
constexpr uint16_t ID_OMNI_NODE = 0xB005;
constexpr uint16_t ID_SPOT_TARGET_NODE = 0xB006;
constexpr uint16_t ID_SPOT_NODE = 0xB007;
constexpr uint16_t ID_FRAME_SEGMENT = 0xB008;
constexpr uint16_t ID_NODE_HEADER = 0xB010;
constexpr uint16_t ID_PIVOT = 0xB013;
constexpr uint16_t ID_POS_TRACK = 0xB020;
constexpr uint16_t ID_ROT_TRACK = 0xB021;
constexpr uint16_t ID_SCALE_TRACK = 0xB022;
constexpr uint16_t ID_FOV_TRACK = 0xB023;
constexpr uint16_t ID_ROLL_TRACK = 0xB024;
constexpr uint16_t ID_COLOUR_TRACK = 0xB025;

// Face groups name faces, and the mapping list gives its count, in signed 16-bit words, so a
// vertex or face count above 32767 could not be expressed there.
constexpr int32_t kMaxMeshCount = 32767;

// Failures are sticky: the first is kept in the file's result, and from
// then on every primitive answers "nothing here" (ids and lengths 0, no
// chunk found, reads of zeros), so the walk runs out without touching the
// scene further. Readers return after each failure they report.
bool failed(const Buffer3DS* f) { return !f->result->ok; }

void fail(const Buffer3DS* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
void fail(const Buffer3DS* f, const char* format, ...) {
    if (failed(f)) return;
    // vsnprintf cuts a longer message at 511 characters and still terminates it.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    read_fail(f->result, text);
}

// int64_t may be long or long long depending on the platform, while %lld needs exactly long long.
long long ll(int64_t v) { return (long long)v; }

// A message of the format's own that names no file: the line before it
// names the file and the chunk it is about.
void fail_in_chunk(const Buffer3DS* f, int64_t offset, const char* text) {
    fail(f, "loadscene_3DS: %s, offset %lld:\n%s", f->name, ll(offset), text);
}

// Raw little-endian reads with the buffer bound; the two zero bytes after
// the file count for ids only. A read outside means a walk that lost its
// way; it is reported, never performed.
bool check_inside(const Buffer3DS* f, int64_t pos, int64_t n, int64_t limit) {
    if (failed(f)) return false;
    // A read may end exactly at limit: with limit 100, two bytes at 98 pass and two bytes at 99
    // fail.
    if (pos >= 0 && pos + n <= limit) return true;
    fail(f, "loadscene_3DS: %s, offset %lld: lettura oltre la fine del file!", f->name, ll(pos));
    return false;
}

// The bytes are put together by shifts, so neither host byte order nor alignment matters: 0x00
// 0x41 gives 0x4100.
uint16_t get_u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get_u32(const uint8_t* p) {
    // Each byte is widened to uint32_t first, because a byte of 0x80 or more shifted left by 24
    // would not fit a signed int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The length counts the six header bytes, so this is one past the chunk's last byte. After a
// failure the length is 0 and the end equals offset, which stops loops bounded by it.
int64_t chunk_end(const Buffer3DS* f, int64_t offset) { return offset + int64_t(chunk_length(f, offset)); }

// A cursor over the data of one chunk: every read stays inside the chunk.
struct ChunkReader {
    const Buffer3DS* f;
    const char* routine;  // for messages
    int64_t chunk;        // offset of the chunk
    // Absolute offset in the file of the next read. It starts after the six header bytes, not
    // after the chunk's own data.
    int64_t pos;
    // One past the last byte that may be read.
    int64_t end;

    ChunkReader(const Buffer3DS* file, int64_t offset, const char* routine_name)
        : f(file), routine(routine_name), chunk(offset), pos(offset + 6) {
        end = chunk_end(file, offset);
        // The clamp holds reads within the file even if the stated length runs past it.
        if (end > file->size) end = file->size;
    }

    void overrun() const {
        fail(f, "%s: %s, offset %lld: i dati del chunk 0x%04X escono dal chunk!", routine, f->name, ll(chunk),
             chunk_id(f, chunk));
    }
    // True when n more bytes lie inside the chunk (and nothing failed).
    bool need(int64_t n) const {
        if (failed(f)) return false;
        // A negative n counts as an overrun, so skip cannot move pos backwards. A chunk shorter
        // than its header has end before pos, and then even n = 0 is refused.
        if (n >= 0 && n <= end - pos) return true;
        overrun();
        return false;
    }
    void skip(int64_t n) {
        if (need(n)) pos += n;
    }
    // A refused read returns 0 and leaves pos where it was. Callers can therefore read several
    // values in a row and test failed() once before using them.
    uint16_t u16() {
        if (!need(2)) return 0;
        const uint16_t v = get_u16(f->data + pos);
        pos += 2;
        return v;
    }
    // Words from 0x8000 up come out negative: 0xFFFF is -1.
    int16_t i16() { return int16_t(u16()); }
    int32_t i32() {
        if (!need(4)) return 0;
        const uint32_t v = get_u32(f->data + pos);
        pos += 4;
        return int32_t(v);
    }
    // The bits are copied with memcpy because reading an integer through a float pointer would
    // break the aliasing rules. Any bit pattern passes, NaN and infinity included.
    float f32() {
        if (!need(4)) return 0;
        const uint32_t bits = get_u32(f->data + pos);
        pos += 4;
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // (x, y, z) of the file stored as (x, z, y).
    vec3 swapped_vec3() {
        // One declarator is finished before the next starts, so the three floats are taken in file
        // order. The same calls written as function arguments would have no fixed order.
        const float x = f32(), y = f32(), z = f32();
        return {x, z, y};
    }
    // Keeps the file's order, for values that are not engine positions: the mesh matrix axes,
    // which into_mesh_frame uses in the file's frame, and red, green, blue.
    vec3 plain_vec3() {
        const float x = f32(), y = f32(), z = f32();
        return {x, y, z};
    }
    // A zero-terminated name inside the chunk; pos moves past the terminator.
    // After a failure: "".
    const char* name() {
        // The returned pointer leads into the file buffer, so it is good only while that buffer
        // lives; a name that must last has to be copied, as copy_name_into does.
        if (failed(f)) return "";
        const char* start = reinterpret_cast<const char*>(f->data + pos);
        // The search stops at the chunk's end, and the end > pos test keeps a negative distance
        // from turning into a huge size_t.
        const void* zero = end > pos ? std::memchr(start, 0, size_t(end - pos)) : nullptr;
        if (!zero) {
            fail(f, "loadscene_3DS: %s, offset %lld: nome senza terminatore nel chunk 0x%04X!", f->name, ll(chunk),
                 chunk_id(f, chunk));
            return "";
        }
        // For "Box" the terminator is 3 bytes from start, so pos moves on by 4.
        pos += static_cast<const char*>(zero) - start + 1;
        return start;
    }
};

// The sub-chunks of a chunk must tile it from its first sub-chunk to its
// end, each at least a header long. Checked before every search of a chunk,
// so every scan steps only over checked chunks.
void check_subchunks(const Buffer3DS* f, int64_t parent) {
    // Only direct sub-chunks are checked here; the parts of a sub-chunk get their turn when it is
    // searched itself.
    const int64_t first = first_subchunk(f, parent);
    // The parent's own data reaches its end, so there is nothing to tile.
    if (first < 0) return;
    const int64_t end = chunk_end(f, parent);
    for (int64_t pos = first; pos < end;) {
        // One to five bytes are left over, too few for an id and a length.
        if (end - pos < 6)
            return fail(f, "loadscene_3DS: %s, offset %lld: chunk troncato, restano %lld byte nel chunk 0x%04X!",
                        f->name, ll(pos), ll(end - pos), chunk_id(f, parent));
        const uint32_t length = chunk_length(f, pos);
        // A length of 0 would keep the scan on the same spot for ever, and 1 to 5 would land
        // inside the header.
        if (length < 6)
            return fail(f, "loadscene_3DS: %s, offset %lld: chunk 0x%04X lungo %u byte (almeno 6)!", f->name,
                        ll(pos), chunk_id(f, pos), length);
        // Equality is allowed and marks the last sub-chunk. With parts from 16 to 46, lengths 10
        // and 20 move pos to 26 and then 46, where the loop ends.
        if (int64_t(length) > end - pos)
            return fail(f,
                        "loadscene_3DS: %s, offset %lld: chunk 0x%04X lungo %u byte esce dal chunk 0x%04X che "
                        "finisce all'offset %lld!",
                        f->name, ll(pos), chunk_id(f, pos), length, chunk_id(f, parent), ll(end));
        pos += length;
    }
}

void copy_name_into(char** field, const char* text) {
    // The new string is made before the old one is freed, so text may still point into *field, and
    // an allocation that throws leaves the old name in place.
    char* copy = copy_name(text);
    delete[] *field;
    *field = copy;
}

// ---------------------------------------------------------------- tracks

// Fills count and keys of a track from a track chunk. value reads one
// key's value after its frame, flags and spline values.
template <class Key, class ReadValue>
void read_track(const Buffer3DS* f, int64_t offset, const char* routine, int value_floats, uint32_t* flags,
                int32_t* count, Key** keys, ReadValue read_value) {
    // The track header takes 14 bytes: a flags word, eight bytes passed over and a 32-bit key
    // count. *flags is written at once, but *count and *keys change only after the count has
    // passed the checks below.
    ChunkReader r(f, offset, routine);
    *flags = r.u16();
    r.skip(8);
    const int32_t n = r.i32();
    if (n < 0)
        fail(f, "%s: %s, offset %lld: traccia 0x%04X con %d chiavi!", routine, f->name, ll(offset),
             chunk_id(f, offset), n);
    // Refuse a count that the chunk cannot hold before allocating for it.
    const int64_t smallest_key = 6 + 4 * value_floats;
    // A key takes at least 4 bytes of frame, 2 of spline flags and its value floats. With three
    // floats that is 18, so 100 remaining bytes allow 5 keys and a count of 6 is refused.
    if (!failed(f) && int64_t(n) > (r.end - r.pos) / smallest_key) r.overrun();
    if (failed(f)) return;
    // A count of 0 is valid and gives an empty array. Allocating before the delete means that
    // running out of memory leaves the previous track whole.
    Key* k = new Key[size_t(n)];
    delete[] *keys;
    *keys = k;
    *count = n;
    // The size check above leaves out the optional spline floats, so a key can still run over the
    // chunk's end. The loop then goes on with reads of zero, and the failed result tells the
    // caller not to use the track.
    for (int32_t i = 0; i < n; ++i) {
        Key& key = k[i];
        key.frame = r.i32();
        key.spline_flags = r.u16();
        // A spline value whose bit is clear is absent from the file and stays 0.
        key.tension = key.continuity = key.bias = key.ease_to = key.ease_from = 0;
        for (int bit = 0; bit < 16; ++bit) {
            if (!(key.spline_flags & (1u << bit))) continue;
            // Read before the switch, so a set bit without a field still uses up its four bytes
            // and the key's value starts at the right place. Flags 0x0009 mean two floats here,
            // tension and then ease_to.
            const float v = r.f32();
            switch (bit) {
            case 0: key.tension = v; break;
            case 1: key.continuity = v; break;
            case 2: key.bias = v; break;
            case 3: key.ease_to = v; break;
            case 4: key.ease_from = v; break;
            default: break;  // bits 5 to 15: passed over
            }
        }
        // The callback must take exactly value_floats floats, since the next key begins where it
        // leaves pos.
        read_value(&r, &key);
    }
}

// ---------------------------------------------------------------- mesh matrix

// The mesh matrix places the mesh's own frame in the file's: a point at
// (x, y, z) of the mesh lies at origin + x a1 + y a2 + z a3. The vertex
// list is given in the file's frame.
struct MeshMatrix {
    vec3 a1, a2, a3, origin;  // as stored, the file's axes
};

bool orthonormal(const MeshMatrix& m) {
    const vec3* axes[3] = {&m.a1, &m.a2, &m.a3};
    // The dot product is symmetric, so j starts at i: three products test the lengths and three
    // the right angles.
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) {
            const vec3& a = *axes[i];
            const vec3& b = *axes[j];
            const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
            // The diagonal holds squared lengths, so an axis of length 1.00001 is already about
            // 0.00002 off and fails the test.
            if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > 1e-5) return false;
        }
    return true;
}

// Brings every position (stored (x, z, y), the file's frame) into the
// mesh's own frame by the inverse of the matrix. Orthonormal axes (the
// usual case) are inverted by projecting on them, in single precision as
// these files have always been read. Scaled or sheared axes, common in
// files from modellers, take the full inverse: the rows of the inverse
// are the cross products of the other two axes over the determinant.
// Axes that span no volume have no inverse and keep the projection.
void into_mesh_frame(const MeshMatrix& m, vec3* positions, int32_t count) {
    const vec3 &a1 = m.a1, &a2 = m.a2, &a3 = m.a3, &origin = m.origin;
    auto cross = [](const vec3& a, const vec3& b, double out[3]) {
        out[0] = double(a.y) * b.z - double(a.z) * b.y;
        out[1] = double(a.z) * b.x - double(a.x) * b.z;
        out[2] = double(a.x) * b.y - double(a.y) * b.x;
    };
    double rows[3][3];
    // The cyclic order of the operands gives the rows their right signs; swapping two operands
    // would negate a row.
    cross(a2, a3, rows[0]);
    cross(a3, a1, rows[1]);
    cross(a1, a2, rows[2]);
    // The first axis dotted with the cross product of the other two, using the row already at
    // hand.
    const double det = a1.x * rows[0][0] + a1.y * rows[0][1] + a1.z * rows[0][2];
    // The volume the axes would span if they stood at right angles. Comparing det with it makes
    // the test independent of scale: axes of length 0.001 at right angles give 1e-9 for both and
    // still count as invertible.
    const double volume = double(vec3_length(&a1)) * vec3_length(&a2) * vec3_length(&a3);
    // The negated comparison also chooses the projection when det is NaN, or when an axis of
    // length zero makes both sides 0.
    const bool project = orthonormal(m) || !(std::fabs(det) > 1e-6 * volume);
    for (int32_t i = 0; i < count; ++i) {
        const vec3& p = positions[i];
        // Undoes the stored swap: p.z holds the file's y and p.y its z, while origin is still in
        // the file's order.
        const vec3 d = {p.x - origin.x, p.z - origin.y, p.y - origin.z};
        float x, y, z;
        if (project) {
            x = a1.x * d.x + a1.y * d.y + a1.z * d.z;
            y = a2.x * d.x + a2.y * d.y + a2.z * d.z;
            z = a3.x * d.x + a3.y * d.y + a3.z * d.z;
        } else {
            // With a1 = (2, 0, 0) and unit a2 and a3, det is 2 and the first row is (1, 0, 0), so
            // d.x = 6 gives x = 3. Projecting would give 12.
            const auto row = [&d, det](const double* r) { return float((r[0] * d.x + r[1] * d.y + r[2] * d.z) / det); };
            x = row(rows[0]);
            y = row(rows[1]);
            z = row(rows[2]);
        }
        // Swaps back to the stored order. p refers to this same element, so it must not be used
        // after the write.
        positions[i] = {x, z, y};
    }
}

// ---------------------------------------------------------------- walk

// A chunk whose length was made larger than it is holds the chunks after
// it among its own parts, and the walk would take them for its parts: an
// object that swallows its neighbour hides it (a light, an object) and
// the file still reads as sound. The signs: among the chunk's own parts, a
// chunk of an id that only stands beside it (`siblings`), or a second of
// the kinds of which it holds one (`single`, an object's mesh, light or
// camera). Said once per chunk, on stderr; the file is read as it stands.
void warn_if_swallowing(const Buffer3DS* f, int64_t chunk, std::initializer_list<uint16_t> siblings,
                        std::initializer_list<uint16_t> single) {
    if (failed(f)) return;
    const int64_t end = chunk_end(f, chunk);
    int singles = 0;
    // Looks one level deep only. Both callers have searched this chunk before, so its sub-chunks
    // have passed check_subchunks.
    for (int64_t pos = first_subchunk(f, chunk); pos >= 0 && pos < end && !failed(f);) {
        const uint16_t id = chunk_id(f, pos);
        bool odd = false;
        for (uint16_t s : siblings) odd = odd || id == s;
        // One counter serves the whole list, so a mesh followed by a light raises it to 2 just as
        // two meshes do.
        for (uint16_t s : single) odd = odd || (id == s && ++singles > 1);
        if (odd) {
            std::fprintf(stderr,
                         "loadscene_3DS: %s, offset %lld: warning: chunk 0x%04X holds a chunk 0x%04X at offset %lld "
                         "among its own parts; its length may run over the chunks after it, which are then "
                         "read as its own\n",
                         f->name, ll(chunk), chunk_id(f, chunk), id, ll(pos));
            return;
        }
        const uint32_t length = chunk_length(f, pos);
        // A length of 0 is also what a failed read returns; leaving here keeps the loop from
        // standing still.
        if (length < 6) return;
        pos += length;
    }
}

struct NodeHeader {
    // Points into the file buffer, like the result of ChunkReader::name().
    const char* name;
    int16_t parent;
};

NodeHeader read_node_header(const Buffer3DS* f, int64_t node) {
    // These defaults come back when the header is missing, so the caller tests failed() before it
    // trusts the name or the parent.
    NodeHeader h{"", -1};
    const int64_t header = find_subchunk(f, node, ID_NODE_HEADER);
    if (header < 0) {
        fail(f, "loadscene_3DS: %s, offset %lld: nodo 0x%04X senza chunk di intestazione 0xB010!", f->name, ll(node),
             chunk_id(f, node));
        return h;
    }
    ChunkReader r(f, header, "loadscene_3DS");
    h.name = r.name();
    r.skip(4);  // two flag words
    h.parent = r.i16();
    return h;
}

// True (and the file failed) when a table of capacity entries is full.
bool table_full(const Buffer3DS* f, int32_t count, int64_t offset, const char* what, int capacity) {
    if (count < capacity) return false;
    fail(f, "loadscene_3DS: %s, offset %lld: %s, al massimo %d!", f->name, ll(offset), what, capacity);
    return true;
}

void read_dummy(QZ_Object3D* dummy, const Buffer3DS* f, int64_t node) {
    // Dummy nodes share this marker as their name and have no named object to draw on, so the
    // object is built from its node alone. Absent tracks keep what the new object started with.
    dummy->name = copy_name("$$$DUMMY");
    int64_t t = find_subchunk(f, node, ID_ROT_TRACK);
    if (t >= 0) load_3DS(&dummy->rot_track, f, t);
    if ((t = find_subchunk(f, node, ID_POS_TRACK)) >= 0) load_3DS(&dummy->pos_track, f, t);
    if ((t = find_subchunk(f, node, ID_SCALE_TRACK)) >= 0) load_3DS(&dummy->scale_track, f, t);
}

// Visits the nodes of six kinds in file order by merging six searches: current[k] is the offset of
// the next node of kinds[k], or -1 when that kind has run out. File order matters because node ids
// are handed out by counting.
void walk_nodes(Scene* scene, const Buffer3DS* f, int64_t keyframer) {
    static constexpr uint16_t kinds[6] = {ID_OBJECT_NODE, ID_CAMERA_NODE, ID_TARGET_NODE,
                                          ID_OMNI_NODE,   ID_SPOT_TARGET_NODE, ID_SPOT_NODE};
    int64_t current[6];
    for (int k = 0; k < 6; ++k) current[k] = find_subchunk(f, keyframer, kinds[k]);
    // The id for the next node. Objects and dummies store it as node_id; camera and light nodes
    // use up a number without storing it.
    int32_t counter = 0;
    for (;;) {
        int k = -1;
        for (int j = 0; j < 6; ++j)
            if (current[j] >= 0 && (k < 0 || current[j] < current[k])) k = j;
        if (k < 0) break;
        const int64_t node = current[k];
        const NodeHeader header = read_node_header(f, node);
        if (failed(f)) return;
        warn_if_swallowing(f, node, {ID_OBJECT_NODE, ID_CAMERA_NODE, ID_TARGET_NODE, ID_OMNI_NODE,
                                     ID_SPOT_TARGET_NODE, ID_SPOT_NODE}, {ID_NODE_HEADER});
        switch (kinds[k]) {
        case ID_OBJECT_NODE:
            // Compared before any lookup by name, since dummies share one name and each such node
            // makes a new object.
            if (std::strcmp(header.name, "$$$DUMMY") == 0) {
                if (table_full(f, scene->object_count, node, "troppi oggetti", kMaxObjects)) return;
                QZ_Object3D* dummy = new QZ_Object3D;
                scene->objects[scene->object_count] = dummy;
                dummy->kind = OBJECT_DUMMY;
                dummy->node_id = int16_t(counter);
                read_dummy(dummy, f, node);
                dummy->parent_id = header.parent;
                // Raised after the slot is filled, so object_count covers finished entries while
                // read_dummy works on the next one.
                ++scene->object_count;
                ++counter;
            } else {
                const int i = object_index(scene, header.name);
                // A node whose name matches no loaded object is passed over and takes no number.
                if (i >= 0) {
                    QZ_Object3D* object = scene->objects[i];
                    loadkeytrack_3DS(object, f, node);
                    object->node_id = int16_t(counter);
                    object->parent_id = header.parent;
                    ++counter;
                }
            }
            break;
        case ID_CAMERA_NODE: {
            const int i = camera_index(scene, header.name);
            if (i >= 0) loadkeytrack_3DS(&scene->cameras[i], f, node);
            // Counted whether or not a camera of that name exists, unlike an object node; the
            // target and light cases below do the same.
            ++counter;
            break;
        }
        case ID_TARGET_NODE: {
            // A target node bears the name of its camera, so the camera table is searched here
            // too.
            const int i = camera_index(scene, header.name);
            if (i >= 0) loadkeytargettrack_3DS(&scene->cameras[i], f, node);
            ++counter;
            break;
        }
        case ID_OMNI_NODE: {
            const int i = omni_index(scene, header.name);
            if (i >= 0) loadkeytrack_3DS(&scene->omnis[i], f, node);
            ++counter;
            break;
        }
        case ID_SPOT_NODE: {
            const int i = spot_index(scene, header.name);
            if (i >= 0) loadkeytrack_3DS(&scene->spots[i], f, node);
            ++counter;
            break;
        }
        case ID_SPOT_TARGET_NODE: {
            const int i = spot_index(scene, header.name);
            if (i >= 0) loadkeytargettrack_3DS(&scene->spots[i], f, node);
            ++counter;
            break;
        }
        }
        // Moves on only the search that supplied this node; the other five still hold their
        // pending offsets.
        current[k] = next_chunk_with_id(f, node, kinds[k]);
    }
}

void walk(Scene* scene, const Buffer3DS* f) {
    // The tables are refilled from slot 0, so the counts must be zero before the first object is
    // added.
    scene->object_count = 0;
    scene->camera_count = 0;
    scene->omni_count = 0;
    scene->spot_count = 0;

    // Offset 0 is the main chunk, which load_buffer has checked against the file's size.
    const int64_t editor = find_subchunk(f, 0, ID_EDITOR);
    // Without an editor chunk the scene stays empty, frame_count is left alone and the keyframer
    // is not read. This is not a failure in itself.
    if (editor < 0) return;
    const int64_t editor_end = chunk_end(f, editor);
    // The search can run on past the editor chunk into what follows it, so the offset is compared
    // with editor_end.
    for (int64_t o = find_subchunk(f, editor, ID_NAMED_OBJECT); o >= 0 && o < editor_end;
         o = next_chunk_with_id(f, o, ID_NAMED_OBJECT)) {
        // Comes before the warning scan because its searches check the sub-chunks that the scan
        // steps over.
        const int kind = named_object_kind(f, o);
        warn_if_swallowing(f, o, {ID_NAMED_OBJECT}, {ID_TRIANGLE_MESH, ID_LIGHT, ID_CAMERA});
        switch (kind) {
        case NAMED_MESH: {
            if (table_full(f, scene->object_count, o, "troppi oggetti", kMaxObjects)) return;
            QZ_Object3D* object = new QZ_Object3D;
            scene->objects[scene->object_count] = object;
            object->kind = OBJECT_MESH;
            // The object points at the scene's array instead of holding a copy. Set before
            // loadmesh_3DS, whose face groups call object->find_material.
            object->materials = scene->materials;
            object->material_count = scene->material_count;
            loadmesh_3DS(object, f, o);
            // Also reached when loadmesh_3DS has failed, so the scene keeps hold of the half-read
            // object.
            ++scene->object_count;
            break;
        }
        case NAMED_CAMERA:
            if (table_full(f, scene->camera_count, o, "troppe camere", kMaxCameras)) return;
            load_settings_3DS(&scene->cameras[scene->camera_count], f, o);
            ++scene->camera_count;
            break;
        case NAMED_OMNI:
            if (table_full(f, scene->omni_count, o, "troppe luci omni", kMaxOmnis)) return;
            load_settings_3DS(&scene->omnis[scene->omni_count], f, o);
            ++scene->omni_count;
            break;
        case NAMED_SPOT:
            if (table_full(f, scene->spot_count, o, "troppe luci spot", kMaxSpots)) return;
            load_settings_3DS(&scene->spots[scene->spot_count], f, o);
            ++scene->spot_count;
            break;
        default: break;
        }
    }

    // Looked up after the objects, because nodes find their object, camera or light by name in the
    // tables filled above.
    const int64_t keyframer = find_subchunk(f, 0, ID_KEYFRAMER);
    if (keyframer < 0) {
        scene->frame_count = 1;
        return;
    }
    const int64_t segment = find_subchunk(f, keyframer, ID_FRAME_SEGMENT);
    if (segment >= 0) {
        ChunkReader r(f, segment, "loadscene_3DS");
        const int32_t first = r.i32();
        const int32_t last = r.i32();
        if (failed(f)) return;
        char who[200];
        // The name is cut to 150 characters so that it fits into who together with the prefix.
        std::snprintf(who, sizeof who, "loadscene_3DS: %.150s", f->name);
        scene->frame_count = segment_frame_count(first, last, who);
    } else {
        scene->frame_count = 1;  // no segment: one frame, as without a keyframer
    }
    walk_nodes(scene, f, keyframer);
}

// Checks the main chunk, cuts the buffer at its end, adds the two zero
// bytes and walks. buffer holds the file.
ReadResult load_buffer(Scene* scene, std::vector<uint8_t>* buffer, const char* name) {
    const int64_t size = int64_t(buffer->size());
    if (size < 6) return read_failuref("loadscene_3DS: %s: file di %lld byte, troppo corto per un chunk!", name, ll(size));
    const uint8_t* d = buffer->data();
    // The length follows the two-byte id. It is read straight from the buffer because no Buffer3DS
    // exists yet.
    const uint32_t length = get_u32(d + 2);
    if (length < 6)
        return read_failuref("loadscene_3DS: %s, offset 0: chunk 0x%04X lungo %u byte (almeno 6)!", name, get_u16(d),
                             length);
    if (int64_t(length) > size)
        return read_failuref("loadscene_3DS: %s, offset 0: chunk 0x%04X lungo %u byte esce dal file di %lld byte!",
                             name, get_u16(d), length, ll(size));
    // Bytes after the main chunk belong to no chunk.
    buffer->resize(size_t(length) + 2);
    (*buffer)[length] = 0;
    (*buffer)[length + 1] = 0;
    // Built after the resize, which may move the storage. For a 1000-byte file with a main chunk
    // of 900, the buffer now has 902 bytes and size is 900, leaving the two zero bytes out.
    Buffer3DS file;
    file.data = buffer->data();
    file.size = length;
    file.name = name;
    ReadResult result;
    file.result = &result;
    // The scene is filled in place, so after a failure it holds whatever was read up to then.
    walk(scene, &file);
    return result;
}

}  // namespace

// ---------------------------------------------------------------- primitives

uint16_t chunk_id(const Buffer3DS* f, int64_t offset) {
    // An id may be read at offset == size, where the two zero bytes give 0. Scans take that as the
    // end of the file.
    return check_inside(f, offset, 2, f->size + 2) ? get_u16(f->data + offset) : 0;
}

uint32_t chunk_length(const Buffer3DS* f, int64_t offset) {
    // The whole header must lie inside the file. A failure gives 0, which callers catch as a
    // length under 6.
    return check_inside(f, offset, 6, f->size) ? get_u32(f->data + offset + 2) : 0;
}

// Size of the data between a chunk's header and its first sub-chunk. An id not listed counts as
// having none, so a container with data of its own needs a case here before it can be searched.
int64_t chunk_own_size(const Buffer3DS* f, int64_t offset) {
    switch (chunk_id(f, offset)) {
    case 0x0002: return 4;
    case ID_NAMED_OBJECT:
    case ID_FACE_MATERIAL:
    case 0xA000: {
        ChunkReader r(f, offset, "loadscene_3DS");
        r.name();
        // The name with its terminator: for "Box" this is 4, and the first sub-chunk starts 10
        // bytes after the chunk.
        return r.pos - (offset + 6);
    }
    case ID_VERTEX_LIST: {
        ChunkReader r(f, offset, "loadscene_3DS");
        // The count word and three floats per vertex: 8 vertices make 2 + 96 = 98 bytes.
        return 2 + 12 * int64_t(r.u16());
    }
    case ID_FACE_LIST: {
        ChunkReader r(f, offset, "loadscene_3DS");
        // The count word and four words per face, three vertex indices and the flags.
        return 2 + 8 * int64_t(r.u16());
    }
    // The light's position, three floats.
    case ID_LIGHT: return 12;
    default: return 0;
    }
}

int64_t first_subchunk(const Buffer3DS* f, int64_t offset) {
    const int64_t first = offset + 6 + chunk_own_size(f, offset);
    // Also -1 when a stated count makes the chunk's own data larger than the chunk.
    return first < chunk_end(f, offset) ? first : -1;
}

int64_t next_chunk_with_id(const Buffer3DS* f, int64_t offset, uint16_t id) {
    // Id 0 marks the end of the data, so it cannot be searched for.
    if (id == 0) return -1;
    int64_t pos = offset;
    for (;;) {
        const uint32_t length = chunk_length(f, pos);
        if (length < 6) {  // never for checked chunks; no endless loop either way
            fail(f, "loadscene_3DS: %s, offset %lld: chunk 0x%04X lungo %u byte (almeno 6)!", f->name, ll(pos),
                 chunk_id(f, pos), length);
            return -1;
        }
        // Steps before it compares, so the chunk at offset itself is never the answer. The scan
        // knows no parent: past the last sibling it goes on to what follows the parent, which is
        // why named_object_kind and walk compare results with the chunk's end.
        pos += length;
        const uint16_t found = chunk_id(f, pos);
        if (found == 0) return -1;
        if (found == id) return pos;
    }
}

int64_t find_subchunk(const Buffer3DS* f, int64_t offset, uint16_t id) {
    check_subchunks(f, offset);
    if (failed(f)) return -1;
    const int64_t first = first_subchunk(f, offset);
    if (first < 0) return -1;
    // Tested apart because next_chunk_with_id starts with the chunk after the one it is given.
    if (chunk_id(f, first) == id) return first;
    return next_chunk_with_id(f, first, id);
}

int named_object_kind(const Buffer3DS* f, int64_t offset) {
    const int64_t end = chunk_end(f, offset);
    // The order decides when an object holds several kinds: camera wins over light, and light over
    // mesh. With none of them the result is -1, and walk passes the object over.
    const int64_t cam = find_subchunk(f, offset, ID_CAMERA);
    if (cam >= 0 && cam < end) return NAMED_CAMERA;
    const int64_t light = find_subchunk(f, offset, ID_LIGHT);
    // Spot and omni lights share the light chunk; a spotlight chunk inside it makes the
    // difference.
    if (light >= 0 && light < end) return find_subchunk(f, light, ID_SPOTLIGHT) >= 0 ? NAMED_SPOT : NAMED_OMNI;
    const int64_t mesh = find_subchunk(f, offset, ID_TRIANGLE_MESH);
    if (mesh >= 0 && mesh < end) return NAMED_MESH;
    return -1;
}

// ---------------------------------------------------------------- loading

namespace {

// Counts are checked against their chunks before anything is allocated;
// a machine out of memory still gets a refusal rather than an abort.
ReadResult load_guarded(Scene* scene, std::vector<uint8_t>* buffer, const char* name) {
    try {
        return load_buffer(scene, buffer, name);
    } catch (const std::bad_alloc&) {
        return read_failuref("loadscene_3DS: %s: out of memory", name);
    }
}

}  // namespace

ReadResult loadscene_3DS(Scene* scene, const char* path) {
    std::vector<uint8_t> buffer;
    if (!read_data_file(path, &buffer)) {
        ReadResult missing = read_failuref("loadscene_3DS: impossibile leggere il file %s!", path);
        // Lets a caller tell a file that could not be read from one that was read and refused.
        missing.missing = true;
        return missing;
    }
    return load_guarded(scene, &buffer, path);
}

ReadResult loadscene_3DS_memory(Scene* scene, const uint8_t* bytes, size_t size, const char* name) {
    // Works on a copy, because load_buffer resizes the buffer and writes the end marker into it.
    // The caller's bytes stay as they are.
    std::vector<uint8_t> buffer(bytes, bytes + size);
    return load_guarded(scene, &buffer, name);
}

// ---------------------------------------------------------------- tracks

void load_3DS(keytrack* track, const Buffer3DS* file, int64_t offset) {
    // The 3 must agree with the floats the callback reads, as it sets the smallest key size.
    read_track(file, offset, "keytrack::load_3DS", 3, &track->flags, &track->count, &track->keys,
               [](ChunkReader* r, tcbkey* key) { key->value = r->swapped_vec3(); });
}

void load_3DS(scalartrack* track, const Buffer3DS* file, int64_t offset) {
    read_track(file, offset, "scalartrack::load_3DS", 1, &track->flags, &track->count, &track->keys,
               [](ChunkReader* r, scalarkey* key) { key->value = r->f32(); });
}

void load_3DS(rottrack* track, const Buffer3DS* file, int64_t offset) {
    if (chunk_id(file, offset) != ID_ROT_TRACK)
        return fail_in_chunk(file, offset, "rottrack::load_3DS: Tipo di chunk errato!");
    // Running sum of the key angles. The callback holds it by reference, so it depends on
    // read_track visiting the keys in file order.
    float total = 0;
    read_track(file, offset, "rottrack::load_3DS", 4, &track->flags, &track->count, &track->keys, [&total](ChunkReader* r, rotkey* key) {
        const float angle = r->f32();
        const vec3 axis = r->swapped_vec3();
        total += angle;
        // Angles of 1, 2 and -0.5 give totals of 1, 3 and 2.5, while rotation keeps the key's own
        // angle beside its axis.
        key->total_angle = total;
        key->rotation = {axis.x, axis.y, axis.z, angle};
    });
}

// ---------------------------------------------------------------- objects

void loadmesh_3DS(QZ_Object3D* object, const Buffer3DS* f, int64_t offset) {
    {
        // The object's name stands at the front of the named-object chunk, before the mesh chunk.
        ChunkReader r(f, offset, "QZ_Object3D::loadmesh_3DS");
        copy_name_into(&object->name, r.name());
    }
    // The mesh, vertex list and face list are required. Material groups, matrix and mapping may be
    // absent.
    const int64_t mesh = find_subchunk(f, offset, ID_TRIANGLE_MESH);
    if (mesh < 0) return fail_in_chunk(f, offset, "QZ_Object3D::loadmesh_3DS: Triangular-Mesh chunk non trovato!");

    const int64_t vertex_list = find_subchunk(f, mesh, ID_VERTEX_LIST);
    if (vertex_list < 0) return fail_in_chunk(f, mesh, "QZ_Object3D::loadmesh_3DS: Vertex-List chunk non trovato!");
    {
        ChunkReader r(f, vertex_list, "QZ_Object3D::loadmesh_3DS");
        const int32_t n = r.u16();
        if (n > kMaxMeshCount)
            return fail(f, "QZ_Object3D::loadmesh_3DS: %s, offset %lld: troppi vertici (%d, al massimo %d)!",
                        f->name, ll(vertex_list), n, kMaxMeshCount);
        // The whole list is checked before allocating, so a large count in a short chunk costs no
        // memory.
        if (!r.need(12 * int64_t(n))) return;
        allocate_vertices(object, n);
        for (int32_t i = 0; i < n; ++i) object->positions[i] = r.swapped_vec3();
    }

    const int64_t face_list = find_subchunk(f, mesh, ID_FACE_LIST);
    if (face_list < 0) return fail_in_chunk(f, mesh, "QZ_Object3D::loadmesh_3DS: Face-List chunk non trovato!");
    {
        ChunkReader r(f, face_list, "QZ_Object3D::loadmesh_3DS");
        const int32_t n = r.u16();
        if (n > kMaxMeshCount)
            return fail(f, "QZ_Object3D::loadmesh_3DS: %s, offset %lld: troppe facce (%d, al massimo %d)!", f->name,
                        ll(face_list), n, kMaxMeshCount);
        if (!r.need(8 * int64_t(n))) return;
        allocate_faces(object, n);
        for (int32_t i = 0; i < n; ++i) {
            vertex* corners[3];
            for (vertex*& corner : corners) {
                const int32_t index = r.u16();
                // With 8 vertices the valid indices are 0 to 7. The index is unsigned, so no test
                // for negatives is needed.
                if (index >= object->vertex_count)
                    return fail(f,
                                "QZ_Object3D::loadmesh_3DS: %s, offset %lld: la faccia %d usa il vertice %d, ma la "
                                "lista ha %d vertici!",
                                f->name, ll(face_list), i, index, object->vertex_count);
                // Faces keep pointers into object->vertices, so the vertices must be allocated
                // first and must not be moved afterwards.
                corner = &object->vertices[index];
            }
            r.skip(2);  // face flags
            object->faces[i].a = corners[0];
            object->faces[i].b = corners[1];
            object->faces[i].c = corners[2];
        }
    }

    // The material groups are sub-chunks of the face list, standing after its last face.
    for (int64_t group = find_subchunk(f, face_list, ID_FACE_MATERIAL); group >= 0;
         group = next_chunk_with_id(f, group, ID_FACE_MATERIAL)) {
        ChunkReader r(f, group, "QZ_Object3D::loadmesh_3DS");
        const char* material_name = r.name();
        Material* material = object->find_material(material_name);
        // A group whose material is unknown is passed over, and its faces stay as allocate_faces
        // left them.
        if (!material) continue;
        const int32_t n = r.i16();
        if (n <= 0) continue;
        if (!r.need(2 * int64_t(n))) return;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t index = r.i16();
            if (index < 0 || index >= object->face_count)
                return fail(f,
                            "QZ_Object3D::loadmesh_3DS: %s, offset %lld: il gruppo del materiale %.64s usa la "
                            "faccia %d, ma la lista ha %d facce!",
                            f->name, ll(group), material_name, index, object->face_count);
            // A face listed in two groups ends up with the material of the later one.
            object->faces[index].material = material;
        }
    }

    const int64_t matrix = find_subchunk(f, mesh, ID_MESH_MATRIX);
    if (matrix >= 0) {
        ChunkReader r(f, matrix, "QZ_Object3D::loadmesh_3DS");
        MeshMatrix m;
        m.a1 = r.plain_vec3();
        m.a2 = r.plain_vec3();
        m.a3 = r.plain_vec3();
        m.origin = r.plain_vec3();
        // Stops before zeros from a short matrix could be taken for axes.
        if (failed(f)) return;
        // The origin goes into the same (x, z, y) order as the positions, which from here on are
        // relative to it.
        object->position = {m.origin.x, m.origin.z, m.origin.y};
        into_mesh_frame(m, object->positions, object->vertex_count);
    }

    const int64_t mapping = find_subchunk(f, mesh, ID_MAPPING);
    if (mapping >= 0) load3DS_mapcoord_list(object, f, mapping);
}

void load3DS_mapcoord_list(QZ_Object3D* object, const Buffer3DS* f, int64_t offset) {
    ChunkReader r(f, offset, "QZ_Object3D::load3DS_mapcoord_list");
    const int32_t n = r.i16();
    if (failed(f)) return;
    // Pairs belong to vertices by index, so the counts must match. A negative count is refused
    // here too, before it could reach the allocation.
    if (n != object->vertex_count)
        return fail_in_chunk(f, offset, "QZ_Object3D::load3DS_mapcoord_list: num_vertex != numero entry della lista!");
    if (!r.need(8 * int64_t(n))) return;
    mapcoord* pairs = new mapcoord[size_t(n)];
    delete[] object->mapcoords;
    object->mapcoords = pairs;
    for (int32_t i = 0; i < n; ++i) {
        pairs[i].u = r.f32();
        // The sign of v is turned: 0.25 in the file is stored as -0.25.
        pairs[i].v = -r.f32();
    }
    object->mapcoord_count = n;
}

void loadkeytrack_3DS(QZ_Object3D* object, const Buffer3DS* f, int64_t offset) {
    if (chunk_id(f, offset) != ID_OBJECT_NODE)
        return fail_in_chunk(f, offset, "QZ_Object3D::loadkeytrack_3DS: Tipo di chunk errato!");
    object->pivot = {0, 0, 0};
    const int64_t p = find_subchunk(f, offset, ID_PIVOT);
    if (p >= 0) {
        ChunkReader r(f, p, "QZ_Object3D::loadkeytrack_3DS");
        object->pivot = r.swapped_vec3();
        if (failed(f)) return;
        // Makes the vertices relative to the pivot, in place. This builds on the mesh frame that
        // loadmesh_3DS has set up, so the mesh must be loaded first.
        for (int32_t i = 0; i < object->vertex_count; ++i) vec3_sub(&object->positions[i], &object->pivot, &object->positions[i]);
    }
    int64_t t = find_subchunk(f, offset, ID_POS_TRACK);
    if (t >= 0) load_3DS(&object->pos_track, f, t);
    if ((t = find_subchunk(f, offset, ID_ROT_TRACK)) >= 0) load_3DS(&object->rot_track, f, t);
    if ((t = find_subchunk(f, offset, ID_SCALE_TRACK)) >= 0) load_3DS(&object->scale_track, f, t);
}

// ---------------------------------------------------------------- cameras

namespace {

float lens_to_fov(float lens) {
    struct Stock {
        float lens, fov;
    };
    static constexpr Stock stock[] = {
        {15, 115}, {20, 660.0f / 7.0f}, {24, 84}, {28, 840.0f / 11.0f}, {35, 63},
        {50, 46},  {85, 28},            {135, 18}, {200, 12},
    };
    // Only an exact match takes the table value. A lens of 50 gives 46 degrees, where the formula
    // below would give 48; an unlisted 100 gives 24.
    for (const Stock& s : stock)
        if (lens == s.lens) return s.fov;
    return 15.0f / lens * 160.0f;
}

}  // namespace

void load_settings_3DS(struct camera* c, const Buffer3DS* f, int64_t offset) {
    if (chunk_id(f, offset) != ID_NAMED_OBJECT)
        return fail_in_chunk(f, offset, "camera::load_settings_3DS: Tipo di chunk errato!");
    {
        ChunkReader r(f, offset, "camera::load_settings_3DS");
        copy_name_into(&c->name, r.name());
    }
    const int64_t cam = find_subchunk(f, offset, ID_CAMERA);
    if (cam < 0) return;
    ChunkReader r(f, cam, "camera::load_settings_3DS");
    c->position = r.swapped_vec3();
    c->target = r.swapped_vec3();
    c->roll = r.f32();
    const float lens = r.f32();
    // Leaves before a field of view is worked out from a lens that was not read.
    if (failed(f)) return;
    const float fov = lens_to_fov(lens);
    // The factor is pi / 360, from full angle in degrees to half angle in radians: 46 degrees
    // become about 0.4014.
    c->half_fov = float(double(fov) * 0.008726646259971648);
    c->tan_half_fov = trig_tan(std::fabs(c->half_fov));
}

void loadkeytrack_3DS(struct camera* c, const Buffer3DS* f, int64_t offset) {
    if (chunk_id(f, offset) != ID_CAMERA_NODE)
        return fail_in_chunk(f, offset, "camera::loadkeytrack_3DS: Tipo di chunk errato!");
    int64_t t = find_subchunk(f, offset, ID_POS_TRACK);
    if (t >= 0) load_3DS(&c->pos_track, f, t);
    if ((t = find_subchunk(f, offset, ID_ROLL_TRACK)) >= 0) load_3DS(&c->roll_track, f, t);
    // These keys stay as the file gives them; the conversion to a half angle above is applied to
    // the camera's settings only.
    if ((t = find_subchunk(f, offset, ID_FOV_TRACK)) >= 0) load_3DS(&c->fov_track, f, t);
}

void loadkeytargettrack_3DS(struct camera* c, const Buffer3DS* f, int64_t offset) {
    if (chunk_id(f, offset) != ID_TARGET_NODE)
        return fail_in_chunk(f, offset, "camera::loadkeytargettrack_3DS: Tipo di chunk errato!");
    // The target's motion is the position track of its own node, kept apart from the camera's
    // pos_track.
    const int64_t t = find_subchunk(f, offset, ID_POS_TRACK);
    if (t >= 0) load_3DS(&c->target_track, f, t);
}

// ---------------------------------------------------------------- lights

namespace {

// Colour chunk under a light chunk, scaled to light values; absent: unchanged.
void read_light_colour(const Buffer3DS* f, int64_t light, vec3* colour) {
    const int64_t c = find_subchunk(f, light, ID_COLOR_F);
    if (c < 0) return;
    ChunkReader r(f, c, "loadscene_3DS");
    const vec3 rgb = r.plain_vec3();
    *colour = {rgb.x * kLightScale, rgb.y * kLightScale, rgb.z * kLightScale};
}

}  // namespace

void load_settings_3DS(omnilight* omni, const Buffer3DS* f, int64_t offset) {
    // Nothing read here supplies a sprite, so the light starts without one.
    omni->sprite = nullptr;
    omni->sprite_width = 0;
    omni->sprite_height = 0;
    {
        ChunkReader r(f, offset, "loadscene_3DS");
        copy_name_into(&omni->name, r.name());
    }
    const int64_t light = find_subchunk(f, offset, ID_LIGHT);
    if (light < 0) return fail_in_chunk(f, offset, "Caricamento settaggi di luce omni errati !!!");
    ChunkReader r(f, light, "loadscene_3DS");
    // The position is the light chunk's own data; the colour sits in a sub-chunk after it and
    // needs a search.
    omni->position = r.swapped_vec3();
    read_light_colour(f, light, &omni->colour);
}

void loadkeytrack_3DS(omnilight* omni, const Buffer3DS* f, int64_t offset) {
    int64_t t = find_subchunk(f, offset, ID_POS_TRACK);
    if (t >= 0) load_3DS(&omni->pos_track, f, t);
    // Colour keys are stored without the kLightScale factor that read_light_colour applies to the
    // fixed colour.
    if ((t = find_subchunk(f, offset, ID_COLOUR_TRACK)) >= 0) load_3DS(&omni->colour_track, f, t);
}

void load_settings_3DS(spotlight* spot_light, const Buffer3DS* f, int64_t offset) {
    {
        ChunkReader r(f, offset, "loadscene_3DS");
        copy_name_into(&spot_light->name, r.name());
    }
    const int64_t light = find_subchunk(f, offset, ID_LIGHT);
    if (light < 0) return fail_in_chunk(f, offset, "Caricamento settaggi di luce spot errati !!!");
    {
        ChunkReader r(f, light, "loadscene_3DS");
        spot_light->position = r.swapped_vec3();
    }
    read_light_colour(f, light, &spot_light->colour);
    // Searched inside the light chunk, where named_object_kind found it too, not beside it in the
    // object.
    const int64_t spot = find_subchunk(f, light, ID_SPOTLIGHT);
    if (spot < 0) return fail_in_chunk(f, light, "Caricamento settaggi(2) di luce spot errati !!!");
    ChunkReader r(f, spot, "loadscene_3DS");
    spot_light->target = r.swapped_vec3();
    spot_light->hotspot = r.f32();
    spot_light->falloff = r.f32();
}

void loadkeytrack_3DS(spotlight* spot_light, const Buffer3DS* f, int64_t offset) {
    int64_t t = find_subchunk(f, offset, ID_POS_TRACK);
    if (t >= 0) load_3DS(&spot_light->pos_track, f, t);
    if ((t = find_subchunk(f, offset, ID_COLOUR_TRACK)) >= 0) load_3DS(&spot_light->colour_track, f, t);
}

void loadkeytargettrack_3DS(spotlight* spot_light, const Buffer3DS* f, int64_t offset) {
    const int64_t t = find_subchunk(f, offset, ID_POS_TRACK);
    if (t >= 0) load_3DS(&spot_light->target_track, f, t);
}
