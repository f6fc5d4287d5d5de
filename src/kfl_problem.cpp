/*
 * kfl_problem.cpp -- the problem record: construction, copy and assignment in their
 * fixed order of steps, the group counts with their per-group records, and the
 * accessors.  Type defaults come from kfl_problem_set_type (kfl_problem_type.cpp).
 */
#include "kfl_problem.h"

#include "kfl_problem_type.h"
#include "kgl_alloc.h"

// Indexed by type code: the constructor copies entry i into type_names[i], so this order must stay
// in step with the codes 0 to 3 that is_known_type accepts.
static const char *const kTypeNames[4] = {"Heat Transfer", "Stress Strain",
                                          "Flow through porous media", "Incompressible Flow"};

/* Drops every record of the kind: boundary conditions, initial conditions, materials. */
static void release_groups(KFL_ProblemGroups &groups)
{
    // delete[] on a null pointer does nothing, so a kind that never had records, or was already
    // released, passes through. The pointers are nulled below so that the destructor, running
    // after kfl_problem_destroy, deletes nothing twice. The count is left for the caller to set.
    delete[] groups.bc;
    delete[] groups.ic;
    delete[] groups.material;
    groups.bc = nullptr;
    groups.ic = nullptr;
    groups.material = nullptr;
}

/* The count of one kind; false when n is the current count and nothing changed.
 * Otherwise the records are remade from defaults and given the default material. */
static bool set_group_count(KFL_Problem &problem, KFL_ProblemGroups &groups, int n)
{
    // Keeping the records on an equal count lets the assignment call the count setters
    // unconditionally. For example, a kind with 3 groups assigned from one with 3 groups keeps its
    // arrays, and take_records then overwrites them in place.
    if (n == groups.count)
        return false;
    // The old records go before the new arrays replace the pointers, so nothing of the old groups
    // carries over. Going from 3 to 5 groups gives 5 fresh records, not 3 kept and 2 new.
    release_groups(groups);
    groups.bc = kgl_new_array<KFL_BoundaryCondition>(n);
    groups.ic = kgl_new_array<KFL_InitialCondition>(n);
    groups.material = kgl_new_array<KFL_Material>(n);
    groups.count = n;
    // Each new group takes the default material as it stands at this call. kfl_problem_assign sets
    // counts before it changes the type, so there the groups first get the old type's material
    // until take_records replaces it.
    for (int i = 0; i < n; i++)
        groups.material[i] = problem.material;
    return true;
}

/* The four group kinds of problem, point groups first; P is KFL_Problem, const or not. */
template <typename P, typename G>
static void list_kinds(P &problem, G *kinds[4])
{
    // The order is fixed as point, line, face, body. The record copy, the destructor and
    // kfl_problem_destroy all walk the kinds in this order.
    kinds[0] = &problem.point;
    kinds[1] = &problem.line;
    kinds[2] = &problem.face;
    kinds[3] = &problem.body;
}

/* Every group record of every kind := other's (counts are equal by now), point groups
 * first, then the file name. */
static void take_records(KFL_Problem &problem, const KFL_Problem &other)
{
    // Precondition: take_counts has already run. The loop bound is this problem's count, while
    // other's arrays are indexed with it. Each record is copied with its own type's assignment.
    KFL_ProblemGroups *kinds[4];
    const KFL_ProblemGroups *others[4];
    list_kinds(problem, kinds);
    list_kinds(other, others);
    for (int k = 0; k < 4; k++) {
        for (int i = 0; i < kinds[k]->count; i++) {
            kinds[k]->bc[i] = others[k]->bc[i];
            kinds[k]->ic[i] = others[k]->ic[i];
            kinds[k]->material[i] = others[k]->material[i];
        }
    }
    // The problem name is not taken here; it comes from kfl_problem_set_type.
    problem.file_name = other.file_name;
}

/* The four counts of other, point groups first. */
static void take_counts(KFL_Problem &problem, const KFL_Problem &other)
{
    // These go through the public setters, so a kind whose count already matches keeps its
    // records. A changed face count also rebuilds the per-face-group lists, which take_radiation
    // then overwrites with other's.
    kfl_problem_set_np(problem, other.point.count);
    kfl_problem_set_nl(problem, other.line.count);
    kfl_problem_set_nf(problem, other.face.count);
    kfl_problem_set_nb(problem, other.body.count);
}

/* The time and solver settings that the copy and the assignment take over. */
static void take_time_and_solver(KFL_Problem &problem, const KFL_Problem &other)
{
    // This must run after kfl_problem_set_type. The nonlinear flag is not among these fields: it
    // stays as the type set it, and only take_radiation changes it.
    problem.type_flag = other.type_flag;
    problem.time_solver = other.time_solver;
    problem.nts = other.nts;
    problem.tssize = other.tssize;
    problem.start_time = other.start_time;
    problem.restart = other.restart;
    problem.restart_file = other.restart_file;
    problem.wfreq = other.wfreq;
    problem.ofreq_solver = other.ofreq_solver;
    problem.matrix_solver = other.matrix_solver;
    problem.ninner = other.ninner;
    problem.nouter = other.nouter;
    problem.nliner = other.nliner;
    problem.cval = other.cval;
    problem.log_write = other.log_write;
}

/* Radiation settings, per-face-group lists, ATEMP and gravity. */
static void take_radiation(KFL_Problem &problem, const KFL_Problem &other)
{
    // RADIATION on forces the nonlinear flag, as kfl_problem_set_radiation does. RADIATION off
    // leaves whatever value the type gave.
    problem.radiation = other.radiation;
    if (problem.radiation)
        problem.nonlinear = true;
    problem.visibility = other.visibility;
    problem.hc_resolution = other.hc_resolution;
    problem.vf_file = other.vf_file;
    // These lists come with other's lengths and replace the ones take_counts made for NF. A list
    // in other that is shorter or longer than NF keeps that length here.
    problem.emitters = other.emitters;
    problem.receivers = other.receivers;
    problem.patch_size = other.patch_size;
    problem.patch_angle = other.patch_angle;
    problem.atemp = other.atemp;
    problem.gravity = other.gravity;
}

static bool is_known_type(int type)
{
    // Accepts the codes 0 to 3, one per kTypeNames entry. The copy constructor uses it to keep a
    // source type outside that range, which the type change would not give the copy.
    return type >= 0 && type <= 3;
}

KFL_Problem::KFL_Problem()
{
    // Starts outside 0 to 3 until kfl_problem_set_type at the end of the constructor installs type
    // 0.
    type = -1;
    name = "no problem";
    // Codes and names are filled in parallel: type_codes[i] is i, and type_names[i] is the
    // matching kTypeNames entry.
    type_codes = KGL_IntegerVector(4);
    type_names = KGL_StringVector(4);
    for (int i = 0; i < 4; i++) {
        type_codes[i] = i;
        type_names[i] = kTypeNames[i];
    }
    radiation = false;
    visibility = true;
    hc_resolution = 200;
    vf_file = "VIEW_FACTORS_DEFAULT_FILE";
    atemp = 273.15;
    // Three components, x, y and z; the default points along negative z.
    gravity = KGL_Vector(3);
    gravity[0] = 0.0;
    gravity[1] = 0.0;
    gravity[2] = -9.81;
    // The type-0 defaults come last, after the fixed defaults above. No group count is set, so
    // every kind stays at count 0 with null arrays.
    kfl_problem_set_type(*this, 0);
}

KFL_Problem::KFL_Problem(const KFL_Problem &other)
{
    // The copy takes other's type codes and names, whereas kfl_problem_assign keeps its own. The
    // other members start from their in-class defaults, so every kind has count 0 before
    // take_counts.
    type_codes = other.type_codes;
    type_names = other.type_names;
    // The type change runs before the settings are taken, so other's settings win over the type's
    // defaults.
    kfl_problem_set_type(*this, other.type);
    /* No type gives this copy a type: it takes the source's code.  The name is never
     * the source's; with no type to give one it stays empty. */
    if (!is_known_type(other.type))
        type = other.type;
    // The order matters here. Counts go before radiation, so other's per-face-group lists replace
    // the defaults kfl_problem_set_nf made. Records go last, because take_records needs equal
    // counts.
    take_time_and_solver(*this, other);
    take_counts(*this, other);
    take_radiation(*this, other);
    take_records(*this, other);
}

KFL_Problem &KFL_Problem::operator=(const KFL_Problem &other)
{
    // Delegates, so the self-assignment check in kfl_problem_assign covers the operator too.
    return kfl_problem_assign(*this, other);
}

KFL_Problem::~KFL_Problem()
{
    // Only the group arrays are released by hand; the other members go through their own
    // destructors. Counts are left as they are, since the object is ending.
    KFL_ProblemGroups *kinds[4];
    list_kinds(*this, kinds);
    for (KFL_ProblemGroups *groups : kinds)
        release_groups(*groups);
}

KFL_Problem kfl_problem_init()
{
    // Returns a type-0 problem without groups, built by the default constructor.
    return KFL_Problem();
}

KFL_Problem kfl_problem_copy(const KFL_Problem &other)
{
    return KFL_Problem(other);
}

KFL_Problem &kfl_problem_assign(KFL_Problem &problem, const KFL_Problem &other)
{
    /* The type change below would reset the very settings that are to be taken over. */
    if (&problem == &other)
        return problem;
    // Counts come before the type change, so a kind whose count changes is remade with problem's
    // old default material until take_records overwrites it. For example, a problem with NF 2
    // assigned from one with NF 5 ends with 5 face records copied from other, plus other's
    // per-face-group lists.
    take_counts(problem, other);
    // Unlike the copy constructor, nothing here puts back a source type outside 0 to 3.
    kfl_problem_set_type(problem, other.type);
    take_time_and_solver(problem, other);
    take_radiation(problem, other);
    take_records(problem, other);
    return problem;
}

void kfl_problem_destroy(KFL_Problem &problem)
{
    KFL_ProblemGroups *kinds[4];
    list_kinds(problem, kinds);
    for (KFL_ProblemGroups *groups : kinds) {
        // Setting count to 0 keeps count and arrays in step. A later set with n equal to 0 then
        // changes nothing, take_records walks no records, and the destructor finds only null
        // pointers.
        release_groups(*groups);
        groups->count = 0;
    }
    // The default material is emptied too, so groups made by a later count change receive that
    // emptied material.
    kfl_material_destroy(problem.material);
    problem.name.clear();
    problem.file_name.clear();
    problem.restart_file.clear();
    problem.vf_file.clear();
    // Type, flags and numeric settings are left as they are; only texts, lists and records are
    // emptied.
    KGL_IntegerVector *int_lists[] = {&problem.type_codes, &problem.bc_type_codes,
                                      &problem.ic_type_codes, &problem.emitters,
                                      &problem.receivers};
    for (KGL_IntegerVector *list : int_lists)
        kgl_integer_vector_destroy(*list);
    KGL_StringVector *text_lists[] = {&problem.type_names, &problem.bc_type_names,
                                      &problem.ic_type_names, &problem.material_files,
                                      &problem.material_names};
    for (KGL_StringVector *list : text_lists)
        kgl_stringvector_destroy(*list);
    KGL_Vector *number_lists[] = {&problem.gravity, &problem.patch_size, &problem.patch_angle};
    for (KGL_Vector *list : number_lists)
        kgl_vector_destroy(*list);
}

/* ---- group counts ------------------------------------------------------------------ */

void kfl_problem_set_np(KFL_Problem &problem, int n)
{
    // The point, line and body counts touch only their own records; only the face count has extra
    // lists.
    set_group_count(problem, problem.point, n);
}

void kfl_problem_set_nl(KFL_Problem &problem, int n)
{
    set_group_count(problem, problem.line, n);
}

void kfl_problem_set_nf(KFL_Problem &problem, int n)
{
    // Returning early on an unchanged count keeps any per-face-group lists the caller set, even
    // when their lengths differ from NF.
    if (!set_group_count(problem, problem.face, n))
        return;
    /* A fresh vector, so every entry gets its value whatever the old length was. */
    problem.emitters = KGL_IntegerVector(n);
    problem.receivers = KGL_IntegerVector(n);
    problem.patch_size = KGL_Vector(n);
    problem.patch_angle = KGL_Vector(n);
    // All four vectors have n entries, so the emitters' count bounds the loop for each. For
    // example, going from 0 to 3 gives emitters and receivers [1,1,1], patch sizes [0,0,0] and
    // patch angles [45,45,45].
    for (int i = 0; i < problem.emitters.count; i++) {
        problem.emitters[i] = 1;
        problem.receivers[i] = 1;
        problem.patch_size[i] = 0.0;
        problem.patch_angle[i] = 45.0;
    }
}

void kfl_problem_set_nb(KFL_Problem &problem, int n)
{
    set_group_count(problem, problem.body, n);
}

// Reads the stored count, which matches the array length because set_group_count and
// kfl_problem_destroy change both together.
int kfl_problem_get_np(const KFL_Problem &problem) { return problem.point.count; }
int kfl_problem_get_nl(const KFL_Problem &problem) { return problem.line.count; }
int kfl_problem_get_nf(const KFL_Problem &problem) { return problem.face.count; }
int kfl_problem_get_nb(const KFL_Problem &problem) { return problem.body.count; }

/* ---- settings ---------------------------------------------------------------------- */

int kfl_problem_get_type(const KFL_Problem &problem) { return problem.type; }
bool kfl_problem_get_type_flag(const KFL_Problem &problem) { return problem.type_flag; }
void kfl_problem_set_type_flag(KFL_Problem &problem, bool value) { problem.type_flag = value; }
// The transient flag is the TIME_SOLVER field: true means transient, false steady state.
bool kfl_problem_is_transient(const KFL_Problem &problem) { return problem.time_solver; }
void kfl_problem_set_transient(KFL_Problem &problem, bool value) { problem.time_solver = value; }
int kfl_problem_get_nts(const KFL_Problem &problem) { return problem.nts; }
void kfl_problem_set_nts(KFL_Problem &problem, int value) { problem.nts = value; }
double kfl_problem_get_time_step(const KFL_Problem &problem) { return problem.tssize; }
void kfl_problem_set_time_step(KFL_Problem &problem, double value) { problem.tssize = value; }
double kfl_problem_get_start_time(const KFL_Problem &problem) { return problem.start_time; }
void kfl_problem_set_start_time(KFL_Problem &problem, double value)
{
    problem.start_time = value;
}
bool kfl_problem_get_restart(const KFL_Problem &problem) { return problem.restart; }
void kfl_problem_set_restart(KFL_Problem &problem, bool value) { problem.restart = value; }
int kfl_problem_get_wfreq(const KFL_Problem &problem) { return problem.wfreq; }
void kfl_problem_set_wfreq(KFL_Problem &problem, int value) { problem.wfreq = value; }
int kfl_problem_get_ofreq_solver(const KFL_Problem &problem) { return problem.ofreq_solver; }
void kfl_problem_set_ofreq_solver(KFL_Problem &problem, int value)
{
    problem.ofreq_solver = value;
}
int kfl_problem_get_matrix_solver(const KFL_Problem &problem) { return problem.matrix_solver; }
void kfl_problem_set_matrix_solver(KFL_Problem &problem, int value)
{
    problem.matrix_solver = value;
}
int kfl_problem_get_ninner(const KFL_Problem &problem) { return problem.ninner; }
void kfl_problem_set_ninner(KFL_Problem &problem, int value) { problem.ninner = value; }
int kfl_problem_get_nouter(const KFL_Problem &problem) { return problem.nouter; }
void kfl_problem_set_nouter(KFL_Problem &problem, int value) { problem.nouter = value; }
int kfl_problem_get_nliner(const KFL_Problem &problem) { return problem.nliner; }
void kfl_problem_set_nliner(KFL_Problem &problem, int value) { problem.nliner = value; }
double kfl_problem_get_cval(const KFL_Problem &problem) { return problem.cval; }
void kfl_problem_set_cval(KFL_Problem &problem, double value) { problem.cval = value; }
bool kfl_problem_get_log_write(const KFL_Problem &problem) { return problem.log_write; }
void kfl_problem_set_log_write(KFL_Problem &problem, bool value) { problem.log_write = value; }
bool kfl_problem_get_radiation(const KFL_Problem &problem) { return problem.radiation; }

void kfl_problem_set_radiation(KFL_Problem &problem, bool value)
{
    problem.radiation = value;
    // False does not clear the nonlinear flag, since that flag may also come from type 3.
    if (value)
        problem.nonlinear = true;
}

bool kfl_problem_get_visibility(const KFL_Problem &problem) { return problem.visibility; }
void kfl_problem_set_visibility(KFL_Problem &problem, bool value) { problem.visibility = value; }
int kfl_problem_get_hc_resolution(const KFL_Problem &problem) { return problem.hc_resolution; }
void kfl_problem_set_hc_resolution(KFL_Problem &problem, int value)
{
    problem.hc_resolution = value;
}

/* ---- texts ------------------------------------------------------------------------- */

std::string kfl_problem_get_file_name(const KFL_Problem &problem) { return problem.file_name; }
// Both the copy and the assignment carry the file name over, through take_records.
void kfl_problem_set_file_name(KFL_Problem &problem, const std::string &text)
{
    problem.file_name = text;
}
std::string kfl_problem_get_name(const KFL_Problem &problem) { return problem.name; }
void kfl_problem_set_name(KFL_Problem &problem, const std::string &text) { problem.name = text; }
std::string kfl_problem_get_vf_file(const KFL_Problem &problem) { return problem.vf_file; }
void kfl_problem_set_vf_file(KFL_Problem &problem, const std::string &text)
{
    problem.vf_file = text;
}
std::string kfl_problem_get_restart_file(const KFL_Problem &problem)
{
    return problem.restart_file;
}
void kfl_problem_set_restart_file(KFL_Problem &problem, const std::string &text)
{
    problem.restart_file = text;
}

/* ---- per-face-group lists ---------------------------------------------------------- */

KGL_IntegerVector kfl_problem_get_emitters(const KFL_Problem &problem)
{
    // The result is a copy, so editing it changes nothing stored until it is passed back through
    // the setter.
    return problem.emitters;
}
void kfl_problem_set_emitters(KFL_Problem &problem, const KGL_IntegerVector &list)
{
    problem.emitters = list;
}
KGL_IntegerVector kfl_problem_get_receivers(const KFL_Problem &problem)
{
    return problem.receivers;
}
void kfl_problem_set_receivers(KFL_Problem &problem, const KGL_IntegerVector &list)
{
    problem.receivers = list;
}
KGL_Vector kfl_problem_get_patch_sizes(const KFL_Problem &problem) { return problem.patch_size; }
void kfl_problem_set_patch_sizes(KFL_Problem &problem, const KGL_Vector &list)
{
    problem.patch_size = list;
}
KGL_Vector kfl_problem_get_patch_angles(const KFL_Problem &problem)
{
    return problem.patch_angle;
}
void kfl_problem_set_patch_angles(KFL_Problem &problem, const KGL_Vector &list)
{
    problem.patch_angle = list;
}

/* ---- lists for a front end --------------------------------------------------------- */

KGL_IntegerVector kfl_problem_get_type_codes(const KFL_Problem &problem)
{
    // The constructor sets these to 0 to 3. The copy constructor takes other's; the assignment
    // keeps the target's.
    return problem.type_codes;
}
KGL_StringVector kfl_problem_get_type_names(const KFL_Problem &problem)
{
    return problem.type_names;
}
KGL_IntegerVector kfl_problem_get_bc_type_codes(const KFL_Problem &problem)
{
    return problem.bc_type_codes;
}
KGL_StringVector kfl_problem_get_bc_type_names(const KFL_Problem &problem)
{
    return problem.bc_type_names;
}
KGL_IntegerVector kfl_problem_get_ic_type_codes(const KFL_Problem &problem)
{
    return problem.ic_type_codes;
}
KGL_StringVector kfl_problem_get_ic_type_names(const KFL_Problem &problem)
{
    return problem.ic_type_names;
}
KGL_StringVector kfl_problem_get_material_files(const KFL_Problem &problem)
{
    return problem.material_files;
}
KGL_StringVector kfl_problem_get_material_names(const KFL_Problem &problem)
{
    return problem.material_names;
}
// This is the material every new group receives at the next count change of its kind.
KFL_Material kfl_problem_get_default_material(const KFL_Problem &problem)
{
    return problem.material;
}

/* ---- per-group records ------------------------------------------------------------- */

KFL_BoundaryCondition &kfl_problem_point_bc(KFL_Problem &problem, int i)
{
    // This is the one accessor that hands out the stored record, so writes through it change the
    // problem. The reference goes stale when kfl_problem_set_np changes the point count, since
    // that deletes the array.
    return problem.point.bc[i];
}
// i must lie in 0 to count - 1 of the kind; with count 0 there is no array to index.
KFL_BoundaryCondition kfl_problem_get_line_bc(const KFL_Problem &problem, int i)
{
    return problem.line.bc[i];
}
KFL_BoundaryCondition kfl_problem_get_face_bc(const KFL_Problem &problem, int i)
{
    return problem.face.bc[i];
}
KFL_BoundaryCondition kfl_problem_get_body_bc(const KFL_Problem &problem, int i)
{
    return problem.body.bc[i];
}
KFL_BoundaryCondition &kfl_problem_set_point_bc(KFL_Problem &problem, int i,
                                                const KFL_BoundaryCondition &bc)
{
    // Assigns with kfl_bc_assign and returns the stored record, so the result refers into the
    // problem's array, as kfl_problem_point_bc does.
    return kfl_bc_assign(problem.point.bc[i], bc);
}
KFL_BoundaryCondition &kfl_problem_set_line_bc(KFL_Problem &problem, int i,
                                               const KFL_BoundaryCondition &bc)
{
    return kfl_bc_assign(problem.line.bc[i], bc);
}
KFL_BoundaryCondition &kfl_problem_set_face_bc(KFL_Problem &problem, int i,
                                               const KFL_BoundaryCondition &bc)
{
    return kfl_bc_assign(problem.face.bc[i], bc);
}
KFL_BoundaryCondition &kfl_problem_set_body_bc(KFL_Problem &problem, int i,
                                               const KFL_BoundaryCondition &bc)
{
    return kfl_bc_assign(problem.body.bc[i], bc);
}

KFL_InitialCondition kfl_problem_get_point_ic(const KFL_Problem &problem, int i)
{
    return problem.point.ic[i];
}
KFL_InitialCondition kfl_problem_get_line_ic(const KFL_Problem &problem, int i)
{
    return problem.line.ic[i];
}
KFL_InitialCondition kfl_problem_get_face_ic(const KFL_Problem &problem, int i)
{
    return problem.face.ic[i];
}
KFL_InitialCondition kfl_problem_get_body_ic(const KFL_Problem &problem, int i)
{
    return problem.body.ic[i];
}
KFL_InitialCondition &kfl_problem_set_point_ic(KFL_Problem &problem, int i,
                                               const KFL_InitialCondition &ic)
{
    // Returns a reference into the point array, which the next change of the point count deletes.
    return kfl_ic_assign(problem.point.ic[i], ic);
}
KFL_InitialCondition &kfl_problem_set_line_ic(KFL_Problem &problem, int i,
                                              const KFL_InitialCondition &ic)
{
    return kfl_ic_assign(problem.line.ic[i], ic);
}
KFL_InitialCondition &kfl_problem_set_face_ic(KFL_Problem &problem, int i,
                                              const KFL_InitialCondition &ic)
{
    return kfl_ic_assign(problem.face.ic[i], ic);
}
KFL_InitialCondition &kfl_problem_set_body_ic(KFL_Problem &problem, int i,
                                              const KFL_InitialCondition &ic)
{
    return kfl_ic_assign(problem.body.ic[i], ic);
}

KFL_Material kfl_problem_get_point_material(const KFL_Problem &problem, int i)
{
    return problem.point.material[i];
}
KFL_Material kfl_problem_get_line_material(const KFL_Problem &problem, int i)
{
    return problem.line.material[i];
}
KFL_Material kfl_problem_get_face_material(const KFL_Problem &problem, int i)
{
    return problem.face.material[i];
}
KFL_Material kfl_problem_get_body_material(const KFL_Problem &problem, int i)
{
    return problem.body.material[i];
}
KFL_Material &kfl_problem_set_point_material(KFL_Problem &problem, int i,
                                             const KFL_Material &material)
{
    // The group's material is replaced. The default material is not touched, so later count
    // changes still hand out the default.
    return kfl_material_assign(problem.point.material[i], material);
}
KFL_Material &kfl_problem_set_line_material(KFL_Problem &problem, int i,
                                            const KFL_Material &material)
{
    return kfl_material_assign(problem.line.material[i], material);
}
KFL_Material &kfl_problem_set_face_material(KFL_Problem &problem, int i,
                                            const KFL_Material &material)
{
    return kfl_material_assign(problem.face.material[i], material);
}
KFL_Material &kfl_problem_set_body_material(KFL_Problem &problem, int i,
                                            const KFL_Material &material)
{
    return kfl_material_assign(problem.body.material[i], material);
}
