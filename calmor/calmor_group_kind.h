/*
 * calmor_group_kind.h -- the four kinds of element group that the per-group look-ups
 * of conditions and materials address: point, line, face and body groups.  A group of
 * a kind is its row in that kind's group matrix of the mesh (0-based).  Also the mesh
 * tables of each kind and the names the messages give kinds and groups.
 */
#ifndef CALMOR_GROUP_KIND_H
#define CALMOR_GROUP_KIND_H

#include <string>

#include "kfl_mesh.h"

enum GroupKind { POINT_GROUP, LINE_GROUP, FACE_GROUP, BODY_GROUP };

/* The number of kinds: tables indexed by kind have this many entries, in enum order. */
const int CALMOR_GROUP_KINDS = BODY_GROUP + 1;

/* The kinds as the messages name them ("point", "line", "face", "body"), indexed by
 * GroupKind. */
extern const char *const CALMOR_GROUP_KIND_NAMES[CALMOR_GROUP_KINDS];

/* The mesh tables of the groups of one kind: the group matrix, the element table its
 * members index, the group names and the groups' section values (point volume,
 * cross-section area, thickness; null for body groups, which have none). */
struct CalmorGroupTables {
    const KGL_IntegerMatrix *groups;
    const KGL_IntegerMatrix *elements;
    const KGL_StringVector *names;
    const KGL_Vector *sections;
};

/* The tables of every kind of mesh, indexed by GroupKind. */
void calmor_group_tables(const KFL_Mesh &mesh, CalmorGroupTables kinds[CALMOR_GROUP_KINDS]);

/* Group g as the messages name it: its name in names, or "#" and its number counted from
 * 1 where the mesh names none. */
std::string calmor_group_name(const KGL_StringVector &names, int g);

#endif
