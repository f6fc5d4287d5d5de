/*
 * calmor_radiation_setup.h -- the radiation steps of a run's initialisation: the
 * view-factor file's path and checks, the view factors computed (and stored, with the
 * problem file's VISIBILITY cleared) or loaded, the per-patch face and node lists, the
 * patch numbering with its fixed patches, the radiation row width, the allocation of
 * the patch system and the initial patch temperatures.  Patch, face and node numbers
 * are 0-based.  The iteration that uses all this lives in calmor_radiation.h.
 */
#ifndef CALMOR_RADIATION_SETUP_H
#define CALMOR_RADIATION_SETUP_H

#include <string>

struct KFL_Solver;
struct KFL_ViewFactorMatrix;

/* View factors computed (and stored) or read, face_patch, patch_count and the
 * per-patch lists.  False, with a message at level 1, when the run cannot go on: no
 * faces, or a computation that failed (an unusable HC_RESOLUTION, a size that cannot
 * fit in memory).  A view-factor path naming another file of the run is refused before,
 * by calmor_run_files_clash. */
bool kfl_solver_init_radiation(KFL_Solver &solver);

/* patch_face_count and patch_faces from face_patch. */
void kfl_radiation_build_patch_faces(KFL_Solver &solver);

/* patch_node_count and patch_nodes from patch_faces and the triangle table. */
void kfl_radiation_build_patch_nodes(KFL_Solver &solver);

/* patch_equation and fixed_patch_count (radiation only). */
void kfl_solver_compute_bc_patches(KFL_Solver &solver);

/* Why a view-factor matrix read from a file cannot serve a mesh of face_count faces:
 * empty when it can.  It must hold one patch number per face, at least one patch, and
 * patch numbers 0 .. P-1 with every number carried by a face (P the matrix's patch
 * count), so that its rows are the mesh's patches. */
std::string calmor_view_factor_mismatch(const KFL_ViewFactorMatrix &matrix, int face_count);

/* Slots per row of the radiation matrix: m + min(P, e + 1), cut to node_count + P, with
 * m the most nodes of a patch and e the most entries stored in a view-factor row.  Once
 * the patches are numbered (patch_equation holds one entry per patch), e counts only
 * the rows and columns of free patches, the only ones the matrix receives, so a row
 * that sees thousands of fixed patches takes no slot for them. */
int calmor_radiation_width(const KFL_Solver &solver);

/* Allocates the patch system (radiation_matrix sparse with radiation_width slots per
 * row, radiation_rhs and radiation_solution, of order patch_count - fixed_patch_count)
 * and the patch vectors (patch_temperature, patch_heat_flux, patch_radiative_load, one
 * entry per patch), all zero.  A system that cannot fit in memory is logged at level 1
 * with its size before anything is allocated, and the result is false. */
bool kfl_solver_allocate_radiation(KFL_Solver &solver);

/* Every patch's temperature := the mean of the nodal temperature over its nodes (a
 * fixed patch so takes the mean of its prescribed temperatures).  Needs the initial
 * nodal temperatures. */
void kfl_radiation_init_patch_temperatures(KFL_Solver &solver);

#endif
