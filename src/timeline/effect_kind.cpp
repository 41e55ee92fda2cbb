#include "timeline/effect_kind.h"

#include <cmath>
#include <cstring>

const KindOperation kDoFrameOperation[1] = {{"do_frame", dispatch_do_frame}};

const ParamDecl* find_param(const EffectKind& kind, const char* name) {
    for (int i = 0; i < kind.param_count; ++i)
        if (std::strcmp(kind.params[i].name, name) == 0) return &kind.params[i];
    return nullptr;
}

DispatchOperation find_operation(const EffectKind& kind, const char* name) {
    if (kind.operation_count == 0) return nullptr;
    if (!name || !*name) return kind.operations[0].operation;
    for (int i = 0; i < kind.operation_count; ++i)
        if (std::strcmp(kind.operations[i].name, name) == 0) return kind.operations[i].operation;
    return nullptr;
}

ReadResult check_param(const ParamDecl& d, const ParamValue& v) {
    const int groups = d.group > 0 ? v.count / d.group : 0;
    if (d.group <= 0 || v.count % d.group != 0 || groups < d.min_groups || groups > d.max_groups) {
        if (d.min_groups == d.max_groups) {
            const int wanted = d.group * d.min_groups;
            return read_failuref("%s: %d number%s wanted, %d given", d.name, wanted, wanted == 1 ? "" : "s", v.count);
        }
        return read_failuref("%s: %d to %d groups of %d numbers wanted, %d numbers given", d.name,
                             d.min_groups, d.max_groups, d.group, v.count);
    }
    for (int i = 0; i < v.count; ++i) {
        const double x = v.numbers[i];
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
