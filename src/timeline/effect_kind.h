// effect_kind.h - what every kind of effect declares once; the show's
// set-up, the player and the tools work from these declarations only.
//
// A kind is one effect class seen from outside: its name in a show table,
// the instances it can make, its parameters (name, type, default, range, a
// one-line meaning, whether it may change while the show plays, and the
// functions that put a value into an instance and read it back), the
// files an instance reads, a checked load and a checked start that report
// a ReadResult as the readers do, the operations a dispatch entry may
// name, the pictures it hands out as targets for other instances, and the
// memory that holds its state from one frame to the next.
//
//   const EffectKind* k = find_kind("warmhole");        // effects/kinds.h
//   DemoEffect* e = k->make();                          // a slot of its pool
//   const ParamDecl* trail = find_param(*k, "trail");
//   const ParamValue v{1, 2, 3};
//   ReadResult r = check_param(*trail, v);              // count, whole numbers, range
//   if (r.ok) trail->set(e, v);
//   r = k->load(e, entry);                              // entry.files: "tun.jpg"
//   if (r.ok) r = k->start(e);                          // init, checked
//   std::vector<StateBlock> blocks(k->state(e, nullptr, 0));
//   k->state(e, blocks.data(), int(blocks.size()));
//
// A parameter marked `live` is read by the effect every frame (or its
// setter does all the work without allocating), so a value may be set
// between any two frames; the others are read once, before start().
//
// The state blocks are every byte an instance carries from frame to frame
// (counters, fields, the pointers that swap): copying them out and back
// puts the instance back where it was. Pictures an instance draws into
// are the state of whoever owns them (the show adds its targets).
// Blocks that several instances share (a depth buffer, a random
// generator) are listed by each of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "display/canvas.h"
#include "platform/message.h"
#include "timeline/demo_effect.h"
#include "timeline/timeline.h"

struct BezierPath;  // math/bezier.h
struct ShowEntry;   // timeline/show_table.h

// A parameter's value: one or more groups of numbers (a picture key is a
// group of five: time, x, y, scale x, scale y).
constexpr int kParamNumberCapacity = 120;  // ten picture keys, or a path of 40 points

struct ParamValue {
    int count = 0;
    double numbers[kParamNumberCapacity] = {};

    constexpr ParamValue() = default;
    constexpr ParamValue(std::initializer_list<double> list) {
        for (double v : list)
            if (count < kParamNumberCapacity) numbers[count++] = v;
    }
};

enum ParamType : uint8_t {
    PARAM_INT,     // whole numbers
    PARAM_NUMBER,  // any number in the range
    PARAM_PATH,    // a Bezier path's control points (x, y, z), 3n + 1 of them or
                   // none; a show file may give a path's name instead
};

// The most control points a path parameter holds: 13 curves.
constexpr int kPathParamPoints = (kParamNumberCapacity / 3 - 1) / 3 * 3 + 1;

constexpr int kParamDefaultCapacity = 4;

struct ParamDecl {
    const char* name;     // as a show table names it: "trail"
    ParamType type;
    int group;            // numbers per group
    int min_groups;       // groups a value must have ...
    int max_groups;       // ... and may have
    double low, high;     // the range of every number
    double defaults[kParamDefaultCapacity];  // the value when the table gives none
    int default_count;
    bool live;            // may change while the show plays
    const char* meaning;  // one line for tools and documents
    void (*set)(DemoEffect* effect, const ParamValue& value);
    void (*get)(const DemoEffect* effect, ParamValue* value);
};

// One stretch of memory of an instance's state.
struct StateBlock {
    void* at;
    size_t bytes;
};

// What a kind's state function fills: counts every block, writes those
// that fit.
struct StateList {
    StateBlock* blocks;
    int capacity;
    int count = 0;
    void add(void* at, size_t bytes) {
        if (count < capacity) blocks[count] = StateBlock{at, bytes};
        ++count;
    }
};

// An operation a dispatch entry may name; the first of a kind is its default.
struct KindOperation {
    const char* name;  // "do_frame"
    DispatchOperation operation;
};

// Declared with designated initializers; what a kind leaves out is zero
// (no parameters, no files, no start, no pictures, no state).
struct EffectKind {
    const char* name = "";     // as a show table names it: "picture"
    const char* meaning = "";  // one line
    int capacity = 0;          // instances the kind can make
    // The next free instance of the kind's pool (window [0, 1], no
    // target); null when all are taken.
    DemoEffect* (*make)() = nullptr;

    const ParamDecl* params = nullptr;
    int param_count = 0;

    int min_files = 0, max_files = 0;  // files an entry gives
    const char* files_meaning = "";
    // A file that cannot be opened leaves the instance empty, drawing
    // nothing, instead of failing the set-up (which names it).
    bool optional_files = false;
    // True when the instance reads the file (names ignore case). Null: the
    // file is one of the entry's files.
    bool (*reads)(const DemoEffect* effect, const ShowEntry& entry, const char* file) = nullptr;

    // Reads the entry's files into the instance, target, window and
    // parameters already set. Called again on an instance that holds
    // them (a reload): a failure then keeps what it had, unless
    // `failed_load_unfit` says it leaves the instance read in part.
    // Null: nothing to read.
    ReadResult (*load)(DemoEffect* effect, const ShowEntry& entry) = nullptr;
    bool failed_load_unfit = false;
    // One-time preparation after the load (init), and again when the
    // target changes; null: nothing to do.
    ReadResult (*start)(DemoEffect* effect) = nullptr;
    // After a load again, once every instance that draws into its pictures
    // has its new target: frees what the load kept for them. Null: nothing.
    void (*settle)(DemoEffect* effect) = nullptr;

    const KindOperation* operations = nullptr;
    int operation_count = 0;

    // The picture other instances may draw into: its own ("") or, by name,
    // one of its textures. Null function or result: none.
    Canvas* (*picture)(DemoEffect* effect, const char* name) = nullptr;

    // The blocks of its state: returns how many there are and writes as
    // many of them as `capacity` allows. Null: no state.
    int (*state)(DemoEffect* effect, StateBlock* blocks, int capacity) = nullptr;
};

// The operations every kind that only draws frames names.
extern const KindOperation kDoFrameOperation[1];

// Lookups by name (exact); null when there is none.
const ParamDecl* find_param(const EffectKind& kind, const char* name);
DispatchOperation find_operation(const EffectKind& kind, const char* name);  // "": the first

// The value's count, whole numbers and range against the declaration;
// the message names the parameter ("trail: ...").
ReadResult check_param(const ParamDecl& decl, const ParamValue& value);
// The declaration's default as a value.
ParamValue param_default(const ParamDecl& decl);

// A path parameter's control points into a path (none, or a count that is
// not 3n + 1: the path is left empty, curve_count 0), and back.
void path_from_param(const ParamValue& value, BezierPath* path);
void param_from_path(const BezierPath& path, ParamValue* value);

// Pools: a kind keeps its instances in a fixed array of its own file.
//
//   DemoEffect* make_fade() { return kind_pool_make(g_fades, &g_fade_count); }
template <class Effect, int N>
DemoEffect* kind_pool_make(Effect (&pool)[N], int* used) {
    return *used < N ? &pool[(*used)++] : nullptr;
}
