/*
 * calmor_radiation_setup.cpp -- view factors computed or loaded for the run, per-patch
 * face and node lists, patch numbering, radiation width, patch system allocation and
 * initial patch temperatures.
 */
#include "calmor_radiation_setup.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "calmor_conditions.h"
#include "calmor_materials.h"
#include "calmor_messages.h"
#include "calmor_problem_visibility.h"
#include "kfl_boundary_condition.h"
#include "kfl_error.h"
#include "kfl_log.h"
#include "kfl_solver.h"
#include "kfl_file.h"
#include "kfl_viewfactor.h"
#include "kfl_viewfactor_matrix.h"
#include "kgl_hemicube.h"
#include "kgl_memory_fit.h"
#include "kgl_row_blocks.h"

static const char *const kRule =
    " +--------------------------------------------------------------------------+\n";

static void log_line(unsigned int level, const std::string &text)
{
    kfl_log_message_str(kfl_log_global(), level, text);
}

static std::string quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

/* ---- view-factor file -------------------------------------------------------------- */

std::string calmor_view_factor_mismatch(const KFL_ViewFactorMatrix &matrix, int face_count)
{
    if (matrix.facet_count != face_count)
        return "it holds " + std::to_string(matrix.facet_count) + " faces, the mesh " +
               std::to_string(face_count);
    if (matrix.patch_count <= 0)
        return "it holds no patch";
    std::vector<char> carried((size_t)matrix.patch_count, 0);
    for (int f = 0; f < matrix.facet_count; f++) {
        const int p = matrix.facet_patch[f];
        if (p < 0 || p >= matrix.patch_count)
            return "face " + std::to_string(f) + " has patch " + std::to_string(p) +
                   " outside 0 .. " + std::to_string(matrix.patch_count - 1);
        carried[(size_t)p] = 1;
    }
    for (int p = 0; p < matrix.patch_count; p++)
        if (!carried[(size_t)p])
            return "no face belongs to patch " + std::to_string(p);
    return "";
}

/* A material property list without "Emissivity" (the look-up then gives 0). */
static bool has_emissivity(const KFL_Material &material)
{
    const int n = kfl_material_get_count(material);
    for (int i = 0; i < n; i++)
        if (kfl_material_get_property_name(material, i) == "Emissivity")
            return true;
    return false;
}

/* The name of face group g, or its number when the mesh names none. */
static std::string face_group_name(const KFL_Solver &solver, int g)
{
    return g < solver.mesh.faces_names.count ? solver.mesh.faces_names[g] : std::to_string(g);
}

/* One warning for each emitting or receiving face group whose material has no
 * emissivity: its free patches then balance as black re-radiators. */
static void warn_missing_emissivity(const KFL_Solver &solver)
{
    const KFL_Problem &p = solver.problem;
    for (int i = 0; i < solver.face_group_count && i < p.face.count; i++) {
        const bool emits = i < p.emitters.count && p.emitters[i] == 1;
        const bool receives = i < p.receivers.count && p.receivers[i] == 1;
        if (!(emits || receives) || has_emissivity(p.face.material[i]))
            continue;
        calmor_warning("face group " + quoted(face_group_name(solver, i)) + ": its material " +
                       quoted(kfl_material_get_name(p.face.material[i])) +
                       " has no Emissivity, which reads 0: its patches re-radiate all they "
                       "receive and the group gets no radiative heat\n");
    }
}

/* Reads the view factors of path into the solver's matrix; false (with a message) when
 * the file cannot be read, is malformed or does not match the mesh. */
static bool load_view_factors(KFL_Solver &solver, const std::string &path)
{
    log_line(3, " Loading view factors from file " + quoted(path) + "\n");
    std::string fault;
    /* Every patch holds a face: a larger patch count is refused before its rows. */
    const int code =
        kfl_view_factor_matrix_read(solver.view_factors, path, fault, solver.face_count);
    if (code != KFL_ERROR_NONE) {
        calmor_warning("view-factor file " + quoted(path) + " cannot be used (" +
                       (fault.empty() ? kfl_error_message(code) : fault) +
                       "); computing the view factors anew\n");
        return false;
    }
    const std::string mismatch = calmor_view_factor_mismatch(solver.view_factors, solver.face_count);
    if (!mismatch.empty()) {
        calmor_warning("view-factor file " + quoted(path) + " does not match the mesh (" +
                       mismatch + "); computing the view factors anew\n");
        return false;
    }
    return true;
}

/* The largest resolution whose hemicube an int indexes and that the computation's
 * hemicube rule lets into the memory (kfl_view_factor_hemicubes_fit). */
static int largest_resolution()
{
    const long long memory = kgl_memory_limit();
    int lo = 0, hi = KGL_HEMICUBE_MAX_RESOLUTION;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (kfl_view_factor_hemicubes_fit(kgl_hemicube_bytes(mid), memory))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

/* A resolution that the hemicube's division cannot take (kfl_view_factor_buckets: a
 * positive multiple of 8 or of 20), or above what one hemicube can index or memory can
 * hold, is refused before the patches are divided and before any size is formed from it. */
static bool check_resolution(const KFL_Problem &p)
{
    const int largest = largest_resolution();
    const bool usable = kfl_view_factor_buckets(p.hc_resolution) > 0;
    if (usable && p.hc_resolution <= largest)
        return true;
    if (!usable) {
        calmor_error("the problem file " + quoted(p.file_name) + " is not valid: "
                     "HC_RESOLUTION " + std::to_string(p.hc_resolution) + " is out of range; "
                     "allowed: a multiple of 8 or of 20, from 8 to " + std::to_string(largest) +
                     "\n");
        return false;
    }
    calmor_error("the problem file " + quoted(p.file_name) + " is not valid: "
                 "HC_RESOLUTION " + std::to_string(p.hc_resolution) + " is out of range; "
                 "allowed: 8 to " + std::to_string(largest) + " (a hemicube of 3 r^2 cells "
                 "within the int range and half of the memory)\n");
    return false;
}

/* Computes the view factors, stores them in path and, when that worked, clears
 * VISIBILITY in the problem file.  False when the computation failed. */
static bool compute_view_factors(KFL_Solver &solver, const std::string &path)
{
    KFL_Problem &p = solver.problem;
    if (!check_resolution(p))
        return false;
    log_line(3, kRule);
    log_line(3, " |                         VIEW-FACTOR CALCULATION                          |\n");
    log_line(3, kRule);
    log_line(3, " Computing view factors\n");
    log_line(3, " Hemicube resolution = " + std::to_string(p.hc_resolution) + "\n");
    /* The file is written while the rows are stored; it replaces path only once the
     * rows are known to fit the mesh, and a stream not kept leaves path as it was. */
    KFL_KvfmStream stream(path);
    if (!kfl_view_factor_matrix_compute(p.hc_resolution, p.patch_size, p.patch_angle,
                                        p.emitters, p.receivers, solver.mesh,
                                        solver.view_factors, &stream)) {
        calmor_error("the view factors could not be computed (HC_RESOLUTION " +
                     std::to_string(p.hc_resolution) + " in " + quoted(p.file_name) + ")\n");
        return false;
    }
    const std::string mismatch = calmor_view_factor_mismatch(solver.view_factors, solver.face_count);
    if (!mismatch.empty()) {
        calmor_error("the computed view factors do not fit the mesh (" + mismatch + ")\n");
        return false;
    }
    log_line(3, "\n Saving view-factor matrix file: " + path + "\n");
    const int code = kfl_view_factor_matrix_save(solver.view_factors, stream);
    if (code != KFL_ERROR_NONE) {
        calmor_warning("view-factor file " + quoted(path) + " could not be written (" +
                       kfl_error_message(code) + "); the next run computes them again\n");
    } else {
        kfl_problem_set_visibility(p, false);
        std::string fault;
        const int rewrite = calmor_problem_file_set_visibility(p.file_name, 0, fault);
        if (rewrite != KFL_ERROR_NONE)
            calmor_warning("problem file " + quoted(p.file_name) +
                           " could not be rewritten with VISIBILITY 0 (" +
                           (fault.empty() ? kfl_error_message(rewrite) : fault) +
                           "); it is left as it was\n");
    }
    log_line(3, " ----------------------------------------------------------------------------\n");
    return true;
}

bool kfl_solver_init_radiation(KFL_Solver &solver)
{
    KFL_Problem &p = solver.problem;
    solver.view_factors_calculated = false;
    if (solver.face_count <= 0) {
        calmor_error("radiation needs face elements, and mesh " +
                     quoted(solver.mesh.file_name) + " has none\n");
        return false;
    }
    const std::string path = calmor_view_factor_path(p);
    kfl_problem_set_vf_file(p, path);
    const std::string refusal = calmor_view_factor_file_refusal(path);
    if (!refusal.empty()) {
        calmor_error(refusal);
        return false;
    }
    warn_missing_emissivity(solver);
    bool compute = kfl_problem_get_visibility(p) || !kfl_file_is_readable(path);
    if (!compute && !load_view_factors(solver, path))
        compute = true;
    if (compute) {
        if (!compute_view_factors(solver, path))
            return false;
        solver.view_factors_calculated = true;
    }
    solver.face_patch = solver.view_factors.facet_patch;
    solver.patch_count = solver.view_factors.patch_count;
    kfl_radiation_build_patch_faces(solver);
    kfl_radiation_build_patch_nodes(solver);
    return true;
}

/* ---- per-patch lists ----------------------------------------------------------------- */

void kfl_radiation_build_patch_faces(KFL_Solver &solver)
{
    const int patches = solver.patch_count;
    solver.patch_face_count.resize(patches);
    solver.patch_face_count.zero();
    for (int f = 0; f < solver.face_count; f++)
        solver.patch_face_count[solver.face_patch[f]]++;
    solver.patch_faces.clear();
    solver.patch_faces.resize((size_t)std::max(patches, 0));
    for (int p = 0; p < patches; p++)
        solver.patch_faces[(size_t)p].resize(solver.patch_face_count[p]);
    std::vector<int> filled((size_t)std::max(patches, 0), 0);
    for (int f = 0; f < solver.face_count; f++) {
        const int p = solver.face_patch[f];
        solver.patch_faces[(size_t)p][filled[(size_t)p]++] = f;
    }
}

void kfl_radiation_build_patch_nodes(KFL_Solver &solver)
{
    const int patches = solver.patch_count;
    solver.patch_node_count.resize(patches);
    solver.patch_node_count.zero();
    solver.patch_nodes.clear();
    solver.patch_nodes.resize((size_t)std::max(patches, 0));
    std::vector<char> mark((size_t)std::max(solver.node_count, 0), 0);
    std::vector<int> marked;
    for (int p = 0; p < patches; p++) {
        const KGL_IntegerVector &faces = solver.patch_faces[(size_t)p];
        marked.clear();
        for (int k = 0; k < faces.count; k++)
            for (int c = 0; c < 3; c++) {
                const int node = solver.mesh.faces_all(faces[k], c);
                if (!mark[(size_t)node]) {
                    mark[(size_t)node] = 1;
                    marked.push_back(node);
                }
            }
        /* Ascending node numbers, and the marks cleared by the marked nodes only. */
        std::sort(marked.begin(), marked.end());
        KGL_IntegerVector &nodes = solver.patch_nodes[(size_t)p];
        nodes.resize((int)marked.size());
        for (size_t k = 0; k < marked.size(); k++) {
            nodes[(int)k] = marked[k];
            mark[(size_t)marked[k]] = 0;
        }
        solver.patch_node_count[p] = (int)marked.size();
    }
}

/* ---- numbering, width, allocation, initial values ------------------------------------- */

/* Per patch, the face group row that the assembly takes its settings from: the last
 * group row that lists one of its faces; -1 for none. */
static std::vector<int> patch_groups(const KFL_Solver &solver)
{
    std::vector<int> group((size_t)std::max(solver.patch_count, 0), -1);
    const KGL_IntegerMatrix &groups = solver.mesh.face_groups;
    for (int i = 0; i < solver.face_group_count; i++) {
        const int members = groups(i, 1);
        for (int k = 0; k < members; k++)
            group[(size_t)solver.face_patch[groups(i, 2 + k)]] = i;
    }
    return group;
}

/* The balance takes a fixed patch as a black body: one line per face group whose held
 * patches are grey. */
static void warn_black_bodies(const KFL_Solver &solver, const std::vector<int> &group)
{
    std::vector<int> held((size_t)std::max(solver.face_group_count, 0), 0);
    for (int p = 0; p < solver.patch_count; p++)
        if (solver.patch_equation[p] == -1 && group[(size_t)p] >= 0)
            held[(size_t)group[(size_t)p]]++;
    for (int g = 0; g < solver.face_group_count; g++) {
        if (held[(size_t)g] == 0)
            continue;
        const double e = kfl_solver_face_emissivity(solver, g);
        if (e >= 1.0)
            continue;
        char value[32];
        std::snprintf(value, sizeof value, "%g", e);
        calmor_warning("group " + quoted(face_group_name(solver, g)) + ": " +
                       std::to_string(held[(size_t)g]) + " patches held at a fixed temperature "
                       "with emissivity " + value + " radiate as black bodies\n");
    }
}

/* True when a face of the group conducts: the shell has a thickness, or all three of a
 * face's nodes belong to tetrahedra of a group. */
static bool group_conducts(const KFL_Solver &solver, int g, const std::vector<char> &in_body)
{
    const KFL_Mesh &mesh = solver.mesh;
    if (g < mesh.faces_thickness.count && mesh.faces_thickness[g] > 0.0)
        return true;
    for (int k = 0; k < mesh.face_groups(g, 1); k++) {
        const int f = mesh.face_groups(g, 2 + k);
        bool all = true;
        for (int c = 0; c < 3 && all; c++)
            all = in_body[(size_t)mesh.faces_all(f, c)] != 0;
        if (all)
            return true;
    }
    return false;
}

/* Radiation is coupled one way: a patch's load is its net gain by its own balance of
 * convection and heat flux.  A radiating group on conducting elements with free patches
 * and neither gets no load whatever it sees: one line per such group says so. */
static void warn_loads_without_effect(const KFL_Solver &solver, const std::vector<int> &group)
{
    const KFL_Mesh &mesh = solver.mesh;
    const KFL_Problem &p = solver.problem;
    std::vector<char> in_body((size_t)std::max(solver.node_count, 0), 0);
    for (int g = 0; g < mesh.body_groups.rows; g++)
        for (int k = 0; k < mesh.body_groups(g, 1); k++)
            for (int c = 0; c < 4; c++)
                in_body[(size_t)mesh.bodies_all(mesh.body_groups(g, 2 + k), c)] = 1;
    std::vector<char> free_patch((size_t)std::max(solver.face_group_count, 0), 0);
    for (int q = 0; q < solver.patch_count; q++)
        if (solver.patch_equation[q] != -1 && group[(size_t)q] >= 0)
            free_patch[(size_t)group[(size_t)q]] = 1;
    for (int g = 0; g < solver.face_group_count; g++) {
        const bool radiates = (g < p.emitters.count && p.emitters[g] == 1) ||
                              (g < p.receivers.count && p.receivers[g] == 1);
        if (!radiates || !free_patch[(size_t)g] || kfl_solver_face_emissivity(solver, g) == 0.0 ||
            kfl_solver_face_convection_coefficient(solver, g) != 0.0 ||
            kfl_solver_face_heat_flux(solver, g) != 0.0 || !group_conducts(solver, g, in_body))
            continue;
        calmor_warning("face group " + quoted(face_group_name(solver, g)) + " has neither "
                       "convection nor a heat flux, so radiation puts no load on it whatever "
                       "it sees\n");
    }
}

void kfl_solver_compute_bc_patches(KFL_Solver &solver)
{
    const int patches = solver.patch_count;
    solver.patch_equation.resize(patches);
    solver.patch_equation.zero();
    /* A patch with a face in a Temperature face group is fixed. */
    const KGL_IntegerMatrix &groups = solver.mesh.face_groups;
    for (int i = 0; i < solver.face_group_count; i++) {
        if (kfl_bc_get_type(kfl_problem_get_face_bc(solver.problem, i)) !=
            KFL_BC_TYPE_TEMPERATURE)
            continue;
        const int members = groups(i, 1);
        for (int k = 0; k < members; k++)
            solver.patch_equation[solver.face_patch[groups(i, 2 + k)]] = -1;
    }
    /* So is a patch all of whose nodes are held by a Temperature condition of any
     * element kind: it radiates at those temperatures. */
    for (int p = 0; p < patches && (size_t)p < solver.patch_nodes.size(); p++) {
        const KGL_IntegerVector &nodes = solver.patch_nodes[(size_t)p];
        bool held = nodes.count > 0;
        for (int k = 0; k < nodes.count && held; k++)
            held = solver.node_equation[nodes[k]] == -1;
        if (held)
            solver.patch_equation[p] = -1;
    }
    solver.fixed_patch_count = 0;
    int next = 0;
    for (int p = 0; p < patches; p++) {
        if (solver.patch_equation[p] == -1)
            solver.fixed_patch_count++;
        else
            solver.patch_equation[p] = next++;
    }
    const std::vector<int> group = patch_groups(solver);
    warn_black_bodies(solver, group);
    warn_loads_without_effect(solver, group);
}

/* Rows per block of the width's count on the pool. */
static const int WIDTH_ROWS_PER_BLOCK = 256;

/* The most entries of one row among the free rows r in [first, last) that reach the
 * matrix: free columns only once the patches are numbered. */
static int most_entries(const KFL_ViewFactorMatrix &vf, const KGL_IntegerVector &eq,
                        bool numbered, int first, int last)
{
    int e = 0;
    for (int r = first; r < last; r++) {
        if (numbered && eq[r] == -1)
            continue;
        const KFL_KvfmRow row = kfl_kvfm_row(vf.rows, r);
        /* No row holds more than its stored entries. */
        if (row.count <= e)
            continue;
        int entries = row.count;
        if (numbered) {
            entries = 0;
            for (int k = 0; k < row.count; k++)
                entries += eq[row.columns[k]] != -1;
        }
        e = std::max(e, entries);
    }
    return e;
}

int calmor_radiation_width(const KFL_Solver &solver)
{
    /* Only a free row is assembled, and only its free columns reach the matrix. */
    const KFL_ViewFactorMatrix &vf = solver.view_factors;
    const KGL_IntegerVector &eq = solver.patch_equation;
    const bool numbered = eq.count == solver.patch_count && eq.count >= vf.patch_count;
    /* The rows are counted on the pool in blocks; the largest of the blocks' counts is
     * the same whatever the number of workers. */
    const KGL_RowBlocks blocks = kgl_row_blocks(vf.patch_count, WIDTH_ROWS_PER_BLOCK);
    std::vector<int> block_most;
    const int e = kgl_row_blocks_reduce(
        blocks, block_most, 0,
        [&vf, &eq, numbered](int first, int last) {
            return most_entries(vf, eq, numbered, first, last);
        },
        [](int most, int block) { return std::max(most, block); });
    int m = 0;
    for (int p = 0; p < solver.patch_node_count.count; p++)
        m = std::max(m, solver.patch_node_count[p]);
    const long long width = (long long)m + std::min((long long)solver.patch_count, (long long)e + 1);
    const long long cap = (long long)solver.node_count + solver.patch_count;
    return (int)std::min(width, cap);
}

bool kfl_solver_allocate_radiation(KFL_Solver &solver)
{
    const int order = solver.patch_count - solver.fixed_patch_count;
    const int width = std::max(solver.radiation_width, 1);
    bool overflow = false;
    const long long slots = kgl_memory_product(order, width, overflow);
    const long long bytes = kgl_memory_product(slots, sizeof(int) + sizeof(double), overflow);
    if (overflow || !kgl_memory_indexable(slots) || !kgl_memory_fits(bytes, kgl_memory_limit())) {
        calmor_error("the radiation system of %d rows of %d slots needs %.1f MB, more than "
                     "this machine can hold\n",
                     order, width, (double)bytes / 1048576.0);
        return false;
    }
    solver.radiation_matrix = KGL_Matrix();
    kgl_matrix_set_sparse(solver.radiation_matrix, width);
    kgl_matrix_resize(solver.radiation_matrix, order, order);
    kgl_matrix_zero(solver.radiation_matrix);
    solver.radiation_rhs.resize(order);
    solver.radiation_rhs.zero();
    solver.radiation_solution.resize(order);
    solver.radiation_solution.zero();
    solver.patch_temperature.resize(solver.patch_count);
    solver.patch_temperature.zero();
    solver.patch_heat_flux.resize(solver.patch_count);
    solver.patch_heat_flux.zero();
    solver.patch_radiative_load.resize(solver.patch_count);
    solver.patch_radiative_load.zero();
    return true;
}

void kfl_radiation_init_patch_temperatures(KFL_Solver &solver)
{
    for (int p = 0; p < solver.patch_count; p++) {
        const KGL_IntegerVector &nodes = solver.patch_nodes[(size_t)p];
        double sum = 0.0;
        for (int k = 0; k < nodes.count; k++)
            sum += solver.temperature[nodes[k]];
        solver.patch_temperature[p] = nodes.count > 0 ? sum / nodes.count : 0.0;
    }
}
