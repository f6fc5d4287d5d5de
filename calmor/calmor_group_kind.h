/*
 * calmor_group_kind.h -- the four kinds of element group that the per-group look-ups
 * of conditions and materials address: point, line, face and body groups.  A group of
 * a kind is its row in that kind's group matrix of the mesh (0-based).
 */
#ifndef CALMOR_GROUP_KIND_H
#define CALMOR_GROUP_KIND_H

enum GroupKind { POINT_GROUP, LINE_GROUP, FACE_GROUP, BODY_GROUP };

/* The number of kinds: tables indexed by kind have this many entries, in enum order. */
const int CALMOR_GROUP_KINDS = BODY_GROUP + 1;

#endif
