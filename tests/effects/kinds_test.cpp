// The registry of kinds and what each declares: names, parameters whose
// defaults pass their own checks and come back as they went in, and the
// checks that refuse a wrong value.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "effects/kinds.h"

namespace {

// Walks the whole registry, so a newly added kind is checked without a change here. The ASSERT
// lines guard what later lines use and end the test; the EXPECT lines let the walk go on and
// report every other fault.
TEST(Kinds, EveryDeclarationHoldsTogether) {
    std::set<std::string> names;
    for (int k = 0; k < kEffectKindCount; ++k) {
        const EffectKind& kind = *kEffectKinds[k];
        EXPECT_TRUE(names.insert(kind.name).second) << kind.name << " twice";
        // Compares addresses, not names: the lookup has to return this very entry.
        EXPECT_EQ(find_kind(kind.name), &kind);
        EXPECT_GT(kind.capacity, 0) << kind.name;
        ASSERT_NE(kind.make, nullptr) << kind.name;
        // At least one operation is needed before operations[0] is read on the next line.
        ASSERT_GE(kind.operation_count, 1) << kind.name;
        EXPECT_EQ(find_operation(kind, ""), kind.operations[0].operation) << kind.name;
        EXPECT_LE(kind.min_files, kind.max_files) << kind.name;
        if (kind.max_files > 0) EXPECT_NE(kind.load, nullptr) << kind.name;
        // A fresh set for each kind: names must differ within a kind but may recur between kinds,
        // as "keys" does in picture and points.
        std::set<std::string> params;
        for (int p = 0; p < kind.param_count; ++p) {
            const ParamDecl& d = kind.params[p];
            const std::string where = std::string(kind.name) + "." + d.name;
            EXPECT_TRUE(params.insert(d.name).second) << where << " twice";
            EXPECT_EQ(find_param(kind, d.name), &d);
            // Looks at the first character, so an empty text fails.
            EXPECT_TRUE(*d.meaning) << where;
            const ParamValue value = param_default(d);
            EXPECT_TRUE(check_param(d, value).ok) << where << ": " << check_param(d, value).message;
        }
    }
    EXPECT_EQ(find_kind("no such kind"), nullptr);
}

// Sends values through check, set and get, and expects the same numbers back. Counts fit the rules
// of the parameters: 10 numbers are two picture keys of 5, 12 numbers are 4 camera points or one
// curve, 21 are 7 points or two joined curves.
TEST(Kinds, ParametersGoIntoAnInstanceAndComeBack) {
    const struct {
        const char* kind;
        const char* param;
        ParamValue value;
    } cases[] = {
        {"picture", "mode", {22}},
        {"picture", "keys", {0, -80, 10, 1, 1, 1, 320, 10, 2, 0.5}},
        {"warmhole", "trail", {1, 2, 3}},
        {"warmhole", "speed", {-2, -1}},
        {"scene", "depth_buffer", {1}},
        {"scene", "camera_path", {0, 0, -10, 1, 2, -9, 3, 2, -8, 4, 0, -7}},
        {"picture", "path", {0, 0, 0, 10, 0, 0, 20, 5, 0, 30, 5, 0, 40, 5, 0, 50, 0, 0, 60, 0, 0}},
        {"points", "keys", {0, 1, 2, 3, 0, 0.5, 0, 1, 4, 5, 6, 0, 1, 0.25}},
    };
    for (const auto& c : cases) {
        const EffectKind* kind = find_kind(c.kind);
        ASSERT_NE(kind, nullptr) << c.kind;
        const ParamDecl* d = find_param(*kind, c.param);
        ASSERT_NE(d, nullptr) << c.param;
        DemoEffect* e = kind->make();
        ASSERT_NE(e, nullptr) << c.kind;
        // The value is checked before it is set, so a row that breaks a rule stops here and is not
        // written into the instance.
        ASSERT_TRUE(check_param(*d, c.value).ok) << c.param;
        d->set(e, c.value);
        ParamValue back;
        d->get(e, &back);
        ASSERT_EQ(back.count, c.value.count) << c.param;
        // Exact comparison works because the values are whole numbers, 0.5 and 0.25, which a float
        // holds without rounding.
        for (int i = 0; i < back.count; ++i) EXPECT_EQ(back.numbers[i], c.value.numbers[i]) << c.param << " " << i;
    }
}

TEST(Kinds, ChecksRefuseCountWholeNumbersAndRange) {
    // The results are dereferenced at once, so these kinds and parameters have to stay in the
    // registry under these names.
    const ParamDecl& trail = *find_param(*find_kind("warmhole"), "trail");
    const ParamDecl& keys = *find_param(*find_kind("picture"), "keys");
    const ParamDecl& path = *find_param(*find_kind("scene"), "camera_path");
    // Each row breaks one rule and keeps the others: 9 is whole but too large, 2.5 is in range but
    // not whole. For the path the message counts points, not numbers: 9 numbers are 3 points, 15
    // are 5.
    const struct {
        const ParamDecl* d;
        ParamValue value;
        const char* message;
    } cases[] = {
        {&trail, {1, 2}, "trail: 3 numbers wanted, 2 given"},
        {&trail, {1, 2, 9}, "trail: 9 is outside 0 to 8"},
        {&trail, {1, 2.5, 3}, "trail: 2.5 is not a whole number"},
        {&keys, {0, 1, 2, 3}, "keys: 0 to 10 groups of 5 numbers wanted, 4 numbers given"},
        // Joined curves share their ends: 1 + 3 points per curve.
        {&path, {0, 0, 0, 1, 1, 1, 2, 2, 2}, "camera_path: 3n + 1 control points wanted (4, 7, 10, ... 40), 3 given"},
        {&path, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4},
         "camera_path: 3n + 1 control points wanted (4, 7, 10, ... 40), 5 given"},
    };
    for (const auto& c : cases) {
        const ReadResult r = check_param(*c.d, c.value);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_STREQ(r.message, c.message);
    }
    EXPECT_TRUE(check_param(keys, {}).ok) << "no keys: a layer that draws nothing";
    // An empty path passes although 0 is not of the form 3n + 1.
    EXPECT_TRUE(check_param(path, {}).ok) << "no path: the camera's tracks";
}

}  // namespace
