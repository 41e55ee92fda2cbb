// vec.h - vectors, affine matrices and rotation quaternions.
//
// Plain records of singles and free functions on them, by pointer, with the
// result last (unless the operation works in place). Nothing allocates,
// nothing fails.
//
//   vec3 p = {1, 2, 3}, q;
//   mat4 world, rot;
//   mat4_translation(&world, &p);
//   quat r = {0, 1, 0, 1.5708f};     // axis y, angle in radians
//   quat_from_axis_angle(&r);        // now a rotation quaternion
//   quat_to_mat4(&r, &rot);
//   mat4_mul(&world, &rot, &world);  // world = world * rot: rot first
//   mat4_transform(&world, &p, &q);  // q = world * p
//
// Space is left-handed: x right, y up, z away from the viewer. Files with
// the third axis up are brought in with the *_swap_yz operations.
//
// mat4 is row-major, m[r][c]; points are column vectors, p' = M p, so the
// translation sits in the fourth column and A*B applies B first. The fourth
// row is (0, 0, 0, 1) for every matrix built here; mat4_mul does not read
// the fourth row of its second operand.
//
// quat is (x, y, z, w) with w the scalar part. Before quat_from_axis_angle
// the same slot holds (axis x, axis y, axis z, angle).
//
// Aliasing: the result may be one of the inputs for vec3_add, vec3_sub,
// vec3_scale, mat4_mul, mat4_mul_linear and quat_mul. vec3_cross,
// mat4_transpose, mat4_transform and mat4_rotate want a separate result.
#pragma once

#include <cmath>

#include "math/trig.h"

struct vec3 {
    float x, y, z;
};

struct mat4 {
    float m[4][4];  // [row][column]
};

struct quat {
    float x, y, z, w;
};

// ---------------------------------------------------------------- vec3

inline void vec3_copy(const vec3* src, vec3* dst) { *dst = *src; }

inline vec3* vec3_set(vec3* v, float x, float y, float z) {
    v->x = x;
    v->y = y;
    v->z = z;
    return v;
}

inline void vec3_add(const vec3* a, const vec3* b, vec3* out) {
    out->x = a->x + b->x;
    out->y = a->y + b->y;
    out->z = a->z + b->z;
}

inline void vec3_sub(const vec3* a, const vec3* b, vec3* out) {
    out->x = a->x - b->x;
    out->y = a->y - b->y;
    out->z = a->z - b->z;
}

inline void vec3_neg(const vec3* src, vec3* dst) {
    dst->x = -src->x;
    dst->y = -src->y;
    dst->z = -src->z;
}

inline void vec3_scale(const vec3* src, float k, vec3* dst) {
    dst->x = k * src->x;
    dst->y = k * src->y;
    dst->z = k * src->z;
}

// out = a x b. out must not be a or b.
inline void vec3_cross(const vec3* a, const vec3* b, vec3* out) {
    out->x = a->y * b->z - a->z * b->y;
    out->y = a->z * b->x - a->x * b->z;
    out->z = a->x * b->y - a->y * b->x;
}

inline float vec3_length(const vec3* v) {
    return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

// In place. A zero vector gives non-finite components.
inline void vec3_normalize(vec3* v) {
    const float k = 1.0f / std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    v->x *= k;
    v->y *= k;
    v->z *= k;
}

inline void vec3_swap_yz(vec3* v) {
    const float y = v->y;
    v->y = v->z;
    v->z = y;
}

// ---------------------------------------------------------------- mat4

inline void mat4_copy(const mat4* src, mat4* dst) { *dst = *src; }

inline mat4* mat4_identity(mat4* m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
    return m;
}

// dst must not be src.
inline void mat4_transpose(const mat4* src, mat4* dst) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dst->m[r][c] = src->m[c][r];
}

// Row r's first three elements; its translation element stays.
inline void mat4_set_row(mat4* m, int r, const vec3* v) {
    m->m[r][0] = v->x;
    m->m[r][1] = v->y;
    m->m[r][2] = v->z;
}

inline void mat4_scaling(mat4* m, float sx, float sy, float sz) {
    mat4_identity(m);
    m->m[0][0] = sx;
    m->m[1][1] = sy;
    m->m[2][2] = sz;
}

inline mat4* mat4_translation(mat4* m, const vec3* t) {
    mat4_identity(m);
    m->m[0][3] = t->x;
    m->m[1][3] = t->y;
    m->m[2][3] = t->z;
    return m;
}

// out = a * b as affine transforms (b's fourth row taken as 0, 0, 0, 1).
// out may be a or b.
inline void mat4_mul(const mat4* a, const mat4* b, mat4* out) {
    mat4 t;
    for (int r = 0; r < 4; ++r) {
        const float* ar = a->m[r];
        for (int c = 0; c < 3; ++c)
            t.m[r][c] = ar[0] * b->m[0][c] + ar[1] * b->m[1][c] + ar[2] * b->m[2][c];
        t.m[r][3] = ar[0] * b->m[0][3] + ar[1] * b->m[1][3] + ar[2] * b->m[2][3] + ar[3];
    }
    *out = t;
}

// out's 3x3 block = the product of the 3x3 blocks of a and b. Each sum
// runs over four terms; callers pass b with b[3][0..2] zero, so the fourth
// adds nothing. The fourth column becomes (0, 0, 0), the fourth row
// (0, 0, 0, 1). out may be a or b.
inline void mat4_mul_linear(const mat4* a, const mat4* b, mat4* out) {
    float t[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t[r][c] = a->m[r][0] * b->m[0][c] + a->m[r][1] * b->m[1][c] +
                      a->m[r][2] * b->m[2][c] + a->m[r][3] * b->m[3][c];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out->m[r][c] = t[r][c];
        out->m[r][3] = 0.0f;
    }
    out->m[3][0] = out->m[3][1] = out->m[3][2] = 0.0f;
    out->m[3][3] = 1.0f;
}

// out = m * p, with translation. out must not be p.
inline void mat4_transform(const mat4* m, const vec3* p, vec3* out) {
    out->x = m->m[0][0] * p->x + m->m[0][1] * p->y + m->m[0][2] * p->z + m->m[0][3];
    out->y = m->m[1][0] * p->x + m->m[1][1] * p->y + m->m[1][2] * p->z + m->m[1][3];
    out->z = m->m[2][0] * p->x + m->m[2][1] * p->y + m->m[2][2] * p->z + m->m[2][3];
}

// out.x, out.y = rows 0 and 1 of the 3x3 block times v; out.z stays.
inline void mat4_transform_xy(const mat4* m, const vec3* v, vec3* out) {
    const float x = m->m[0][0] * v->x + m->m[0][1] * v->y + m->m[0][2] * v->z;
    const float y = m->m[1][0] * v->x + m->m[1][1] * v->y + m->m[1][2] * v->z;
    out->x = x;
    out->y = y;
}

// out = 3x3 block of m times v, no translation. out must not be v.
inline void mat4_rotate(const mat4* m, const vec3* v, vec3* out) {
    out->x = m->m[0][0] * v->x + m->m[0][1] * v->y + m->m[0][2] * v->z;
    out->y = m->m[1][0] * v->x + m->m[1][1] * v->y + m->m[1][2] * v->z;
    out->z = m->m[2][0] * v->x + m->m[2][1] * v->y + m->m[2][2] * v->z;
}

// Exchanges the second and third axes of the 3x3 block on both sides:
// columns 1 and 2, then rows 1 and 2. Translation and fourth row stay.
inline void mat4_swap_yz(mat4* m) {
    for (int r = 0; r < 3; ++r) {
        const float t = m->m[r][1];
        m->m[r][1] = m->m[r][2];
        m->m[r][2] = t;
    }
    for (int c = 0; c < 3; ++c) {
        const float t = m->m[1][c];
        m->m[1][c] = m->m[2][c];
        m->m[2][c] = t;
    }
}

// ---------------------------------------------------------------- quat

inline void quat_copy(const quat* src, quat* dst) { *dst = *src; }

inline void quat_swap_yz(quat* q) {
    const float y = q->y;
    q->y = q->z;
    q->z = y;
}

// In place: (axis, angle) -> (axis * sin(angle/2) / |axis|, cos(angle/2)).
// A zero axis is divided by 1, giving (0, 0, 0, cos(angle/2)).
inline void quat_from_axis_angle(quat* q) {
    double length = std::sqrt(double(q->x) * q->x + double(q->y) * q->y + double(q->z) * q->z);
    if (length == 0.0) length = 1.0;
    const double half = double(q->w) * 0.5;
    const double k = trig_sin(half) / length;
    q->x = float(q->x * k);
    q->y = float(q->y * k);
    q->z = float(q->z * k);
    q->w = float(trig_cos(half));
}

// Rotation matrix of the unit quaternion q; no translation.
inline void quat_to_mat4(const quat* q, mat4* m) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    m->m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m->m[0][1] = 2.0f * x * y - 2.0f * z * w;
    m->m[0][2] = 2.0f * x * z + 2.0f * y * w;
    m->m[0][3] = 0.0f;
    m->m[1][0] = 2.0f * x * y + 2.0f * z * w;
    m->m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m->m[1][2] = 2.0f * y * z - 2.0f * x * w;
    m->m[1][3] = 0.0f;
    m->m[2][0] = 2.0f * x * z - 2.0f * y * w;
    m->m[2][1] = 2.0f * y * z + 2.0f * x * w;
    m->m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    m->m[2][3] = 0.0f;
    m->m[3][0] = m->m[3][1] = m->m[3][2] = 0.0f;
    m->m[3][3] = 1.0f;
}

// out = p (x) q, the Hamilton product: q's rotation first, then p's.
// out may be p or q.
inline void quat_mul(const quat* p, const quat* q, quat* out) {
    const quat t = {
        p->w * q->x + p->x * q->w + p->y * q->z - p->z * q->y,
        p->w * q->y - p->x * q->z + p->y * q->w + p->z * q->x,
        p->w * q->z + p->x * q->y - p->y * q->x + p->z * q->w,
        p->w * q->w - p->x * q->x - p->y * q->y - p->z * q->z,
    };
    *out = t;
}

inline float quat_dot(const quat* p, const quat* q) {
    return p->x * q->x + p->y * q->y + p->z * q->z + p->w * q->w;
}

// Spherical interpolation from q0 (t = 0) to q1 (t = 1) along the arc
// between them as given: q1 is never negated, so the arc may be the longer
// one. Each whole spin adds pi to the arc, one more full turn of the
// rotation. Nearly parallel inputs blend linearly. Not renormalised; out
// may be q0 or q1.
inline void quat_slerp(const quat* q0, const quat* q1, float t, float spins, quat* out) {
    const float c = quat_dot(q0, q1);
    double w0, w1;
    if (1.0 - std::fabs(double(c)) < double(0.000001f)) {
        w0 = 1.0 - double(t);
        w1 = double(t);
    } else {
        const double theta = trig_acos(double(c));
        const double s = 1.0 / trig_sin(theta);
        const double phi = double(t) * (theta + double(spins) * 3.141592653589793);
        w0 = trig_sin(theta - phi) * s;
        w1 = trig_sin(phi) * s;
    }
    const quat r = {
        float(w0 * q0->x + w1 * q1->x),
        float(w0 * q0->y + w1 * q1->y),
        float(w0 * q0->z + w1 * q1->z),
        float(w0 * q0->w + w1 * q1->w),
    };
    *out = r;
}
