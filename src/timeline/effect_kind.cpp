/*
 * Looks up a kind's declarations by name, checks parameter values against them and converts
 * between flat numbers and Bezier paths. Lookups scan the kind's arrays and return the first
 * match. A value is one flat list, which check_param divides into groups; path_from_param reads
 * such a list as x, y, z triples, and param_from_path writes it back.
 */
#include "timeline/effect_kind.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/bezier.h"

const KindOperation kDoFrameOperation[1] = {{"do_frame", dispatch_do_frame}};

const ParamDecl* find_param(const EffectKind& kind, const char* name) {
    for (int i = 0; i < kind.param_count; ++i)
        if (std::strcmp(kind.params[i].name, name) == 0) return &kind.params[i];
    return nullptr;
}

DispatchOperation find_operation(const EffectKind& kind, const char* name) {
    // Tested first, since an empty name goes straight to operations[0].
    if (kind.operation_count == 0) return nullptr;
    if (!name || !*name) return kind.operations[0].operation;
    for (int i = 0; i < kind.operation_count; ++i)
        if (std::strcmp(kind.operations[i].name, name) == 0) return kind.operations[i].operation;
    return nullptr;
}

ReadResult check_param(const ParamDecl& d, const ParamValue& v) {
    const int groups = d.group > 0 ? v.count / d.group : 0;
    // The group test leads so that the remainder never divides by zero.
    if (d.group <= 0 || v.count % d.group != 0 || groups < d.min_groups || groups > d.max_groups) {
        if (d.min_groups == d.max_groups) {
            const int wanted = d.group * d.min_groups;
            return read_failuref("%s: %d number%s wanted, %d given", d.name, wanted, wanted == 1 ? "" : "s", v.count);
        }
        return read_failuref("%s: %d to %d groups of %d numbers wanted, %d numbers given", d.name,
                             d.min_groups, d.max_groups, d.group, v.count);
    }
    // An empty path passes; 4 or 7 points pass, 5 leave remainder 2 and are refused.
    if (d.type == PARAM_PATH && groups > 0 && (groups < 4 || groups % 3 != 1))
        return read_failuref("%s: 3n + 1 control points wanted (4, 7, 10, ... %d), %d given", d.name,
                             kPathParamPoints, groups);
    for (int i = 0; i < v.count; ++i) {
        const double x = v.numbers[i];
        // Written as a negated range test so that NaN, which fails both comparisons, is refused.
        if (!(x >= d.low && x <= d.high))
            return read_failuref("%s: %g is outside %g to %g", d.name, x, d.low, d.high);
        if (d.type == PARAM_INT && x != std::floor(x))
            return read_failuref("%s: %g is not a whole number", d.name, x);
    }
    return ReadResult{};
}

ParamValue param_default(const ParamDecl& d) {
    ParamValue v;
    for (int i = 0; i < d.default_count && i < kParamDefaultCapacity; ++i) v.numbers[v.count++] = d.defaults[i];
    return v;
}

void path_from_param(const ParamValue& v, BezierPath* path) {
    vec3 points[kPathParamPoints];
    // 12 numbers give 4 points; 13 give n = 0, the same as an empty value.
    const int n = v.count % 3 == 0 ? std::min(v.count / 3, kPathParamPoints) : 0;
    for (int i = 0; i < n; ++i)
        points[i] = vec3{float(v.numbers[3 * i]), float(v.numbers[3 * i + 1]), float(v.numbers[3 * i + 2])};
    if (!bezier_path_set(path, points, n)) path->curve_count = 0;
}

void param_from_path(const BezierPath& path, ParamValue* v) {
    *v = ParamValue{};
    // With curve_count 0 the loop below would still write point 0.
    if (path.curve_count <= 0) return;
    // Neighbouring curves share a point: 2 curves use points 0 to 6, so 21 numbers.
    for (int i = 0; i <= 3 * path.curve_count && v->count + 3 <= kParamNumberCapacity; ++i)
        for (float x : {path.points[i].x, path.points[i].y, path.points[i].z}) v->numbers[v->count++] = x;
}
