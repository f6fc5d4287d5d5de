/*
 * kgl_facet.cpp -- storage and own geometry of the facet and the facet group.
 * Point and facet arrays come from kgl_new_array and go back with delete[]; every
 * change of the vertex count builds an array of exactly the new size.
 */
#include "kgl_facet.h"

#include <cmath>

#include "kgl_alloc.h"

/* Clamps a vertex index to 0 .. count - 1. */
static int clamp_index(int index, int count)
{
    if (index >= count)
        index = count - 1;
    if (index < 0)
        index = 0;
    return index;
}

static double distance(const KGL_Point &p, const KGL_Point &q)
{
    double dx = p.x - q.x;
    double dy = p.y - q.y;
    double dz = p.z - q.z;
    return sqrt(dx * dx + dy * dy + dz * dz);
}

/* ---- facet ---------------------------------------------------------------------------- */

KGL_Facet::KGL_Facet() : count(0), has_normal(false), normal(), points(nullptr)
{
}

KGL_Facet::KGL_Facet(const KGL_Facet &other)
    : count(0), has_normal(false), normal(), points(nullptr)
{
    kgl_facet_assign(*this, other);
}

KGL_Facet &KGL_Facet::operator=(const KGL_Facet &other)
{
    return kgl_facet_assign(*this, other);
}

KGL_Facet::~KGL_Facet()
{
    delete[] points;
}

/* Puts point at position at (0 .. count) of a new array one longer; the old array goes
 * only after the copies are made, so point may be one of the facet's own. */
static void insert_point_at(KGL_Facet &facet, int at, const KGL_Point &point)
{
    KGL_Point *fresh = kgl_new_array<KGL_Point>(facet.count + 1);
    for (int i = 0; i < at; i++)
        fresh[i] = facet.points[i];
    fresh[at] = point;
    for (int i = at; i < facet.count; i++)
        fresh[i + 1] = facet.points[i];
    delete[] facet.points;
    facet.points = fresh;
    facet.count++;
}

void kgl_facet_append_point(KGL_Facet &facet, const KGL_Point &point)
{
    insert_point_at(facet, facet.count, point);
}

void kgl_facet_insert_point(KGL_Facet &facet, int index, const KGL_Point &point)
{
    insert_point_at(facet, clamp_index(index, facet.count), point);
}

void kgl_facet_remove_point(KGL_Facet &facet, int index)
{
    if (facet.count <= 0)
        return;
    int at = clamp_index(index, facet.count);
    KGL_Point *fresh = kgl_new_array<KGL_Point>(facet.count - 1);
    for (int i = 0, k = 0; i < facet.count; i++)
        if (i != at)
            fresh[k++] = facet.points[i];
    delete[] facet.points;
    facet.points = fresh;
    facet.count--;
}

KGL_Point kgl_facet_normal(const KGL_Facet &facet)
{
    KGL_Point sum;
    if (facet.count > 0) {
        const KGL_Point &p0 = facet.points[0];
        for (int i = 1; i + 1 < facet.count; i++) {
            const KGL_Point &a = facet.points[i];
            const KGL_Point &b = facet.points[i + 1];
            double ux = a.x - p0.x, uy = a.y - p0.y, uz = a.z - p0.z;
            double vx = b.x - p0.x, vy = b.y - p0.y, vz = b.z - p0.z;
            sum.x += uy * vz - uz * vy;
            sum.y += uz * vx - ux * vz;
            sum.z += ux * vy - uy * vx;
        }
    }
    /* No guard: a zero sum gives 0/0 in every component, as callers expect. */
    double length = sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    KGL_Point n = {sum.x / length, sum.y / length, sum.z / length};
    return n;
}

KGL_Point kgl_facet_compute_normal(KGL_Facet &facet)
{
    facet.normal = kgl_facet_normal(facet);
    facet.has_normal = true;
    return facet.normal;
}

KGL_Point kgl_facet_centroid(const KGL_Facet &facet)
{
    KGL_Point sum;
    for (int i = 0; i < facet.count; i++) {
        sum.x += facet.points[i].x;
        sum.y += facet.points[i].y;
        sum.z += facet.points[i].z;
    }
    double n = (double)facet.count;
    KGL_Point c = {sum.x / n, sum.y / n, sum.z / n};
    return c;
}

double kgl_facet_area(const KGL_Facet &facet)
{
    if (facet.count < 3)
        return 0.0;
    const KGL_Point *p = facet.points;
    double a = distance(p[1], p[0]);
    double b = distance(p[2], p[1]);
    double c = distance(p[0], p[2]);
    double s = (a + b + c) * 0.5;
    double radicand = s * (s - a) * (s - b) * (s - c);
    /* A degenerate triangle may round below 0; its area is 0, not a non-number. */
    if (radicand < 0.0)
        radicand = 0.0;
    return sqrt(radicand);
}

int kgl_facet_shortest_edge_length(const KGL_Facet &facet, double &length)
{
    double shortest = 0.0;
    int index = -1;
    if (facet.count > 0) {
        for (int i = 0; i + 1 < facet.count; i++) {
            double d = distance(facet.points[i], facet.points[i + 1]);
            if (i == 0 || d < shortest) {
                shortest = d;
                index = i;
            }
        }
        double closing = distance(facet.points[facet.count - 1], facet.points[0]);
        if (closing < shortest) {
            shortest = closing;
            index = facet.count - 1;
        }
    }
    length = shortest;
    return index;
}

int kgl_facet_shortest_edge(const KGL_Facet &facet)
{
    double length;
    return kgl_facet_shortest_edge_length(facet, length);
}

void kgl_facet_destroy(KGL_Facet &facet)
{
    delete[] facet.points;
    facet.points = nullptr;
    /* The count follows the array so a released facet can be reused or copied. */
    facet.count = 0;
}

KGL_Facet &kgl_facet_assign(KGL_Facet &target, const KGL_Facet &source)
{
    if (&target == &source)
        return target;
    delete[] target.points;
    target.points = nullptr;
    target.has_normal = false;
    target.count = source.count > 0 ? source.count : 0;
    target.points = kgl_new_array<KGL_Point>(target.count);
    if (source.has_normal) {
        target.normal = source.normal;
        target.has_normal = true;
    }
    for (int i = 0; i < target.count; i++)
        target.points[i] = source.points[i];
    return target;
}

/* ---- facet group ---------------------------------------------------------------------- */

KGL_FacetGroup::KGL_FacetGroup() : count(0), facets(nullptr)
{
}

KGL_FacetGroup::KGL_FacetGroup(const KGL_FacetGroup &other) : count(0), facets(nullptr)
{
    kgl_facet_group_assign(*this, other);
}

KGL_FacetGroup &KGL_FacetGroup::operator=(const KGL_FacetGroup &other)
{
    return kgl_facet_group_assign(*this, other);
}

KGL_FacetGroup::~KGL_FacetGroup()
{
    delete[] facets;
}

void kgl_facet_group_resize(KGL_FacetGroup &group, int n)
{
    if (n < 0)
        n = 0;
    /* delete[] releases the facets last first, each with its point array. */
    delete[] group.facets;
    group.facets = kgl_new_array<KGL_Facet>(n);
    group.count = n;
}

KGL_FacetGroup &kgl_facet_group_assign(KGL_FacetGroup &target, const KGL_FacetGroup &source)
{
    if (&target == &source)
        return target;
    kgl_facet_group_resize(target, source.count);
    for (int i = 0; i < target.count; i++)
        kgl_facet_assign(target.facets[i], source.facets[i]);
    return target;
}
