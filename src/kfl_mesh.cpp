/*
 * kfl_mesh.cpp -- life cycle of the mesh record: construction, copy, assignment, clear
 * and destruction.  One helper copies the members that travel with a copy, so the copy
 * constructor and the assignment cannot drift apart.
 */
#include "kfl_mesh.h"

/* Everything that a copy carries; spare_text and face_normals are left alone. */
static void copy_carried(KFL_Mesh &target, const KFL_Mesh &source)
{
    // Copies every member except spare_text and face_normals, so the target keeps its own values
    // of those two; the copy constructor and the assignment both come through here.
    target.file_name = source.file_name;
    target.title = source.title;
    target.comment = source.comment;
    kgl_matrix_assign(target.nodes, source.nodes);
    kgl_integer_matrix_assign(target.bodies_all, source.bodies_all);
    kgl_integer_matrix_assign(target.faces_all, source.faces_all);
    kgl_integer_matrix_assign(target.lines_all, source.lines_all);
    kgl_integer_matrix_assign(target.points_all, source.points_all);
    kgl_integer_matrix_assign(target.body_groups, source.body_groups);
    kgl_integer_matrix_assign(target.face_groups, source.face_groups);
    kgl_integer_matrix_assign(target.line_groups, source.line_groups);
    kgl_integer_matrix_assign(target.point_groups, source.point_groups);
    target.faces_thickness = source.faces_thickness;
    target.lines_carea = source.lines_carea;
    target.points_volume = source.points_volume;
    kgl_stringvector_assign(target.bodies_names, source.bodies_names);
    kgl_stringvector_assign(target.faces_names, source.faces_names);
    kgl_stringvector_assign(target.lines_names, source.lines_names);
    kgl_stringvector_assign(target.points_names, source.points_names);
    kgl_integer_matrix_assign(target.faces_neighbors, source.faces_neighbors);
    kgl_integer_matrix_assign(target.bodies_neighbors, source.bodies_neighbors);
    // The three flags come last and overwrite whatever the target held, so a copy reports the same
    // edit and neighbour state as its source.
    target.unchanged = source.unchanged;
    target.faces_neighbors_computed = source.faces_neighbors_computed;
    target.bodies_neighbors_computed = source.bodies_neighbors_computed;
}

// Only the three flags are set here; a new record counts as unchanged and claims no computed
// neighbour tables.
KFL_Mesh::KFL_Mesh()
    : unchanged(true), faces_neighbors_computed(false), bodies_neighbors_computed(false)
{
}

// These initial flag values are overwritten by copy_carried, which takes the source's flags.
KFL_Mesh::KFL_Mesh(const KFL_Mesh &other)
    : unchanged(true), faces_neighbors_computed(false), bodies_neighbors_computed(false)
{
    copy_carried(*this, other);
}

KFL_Mesh &KFL_Mesh::operator=(const KFL_Mesh &other)
{
    // Assigning a record to itself leaves it untouched.
    if (this != &other)
        copy_carried(*this, other);
    // Returning the target lets kfl_mesh_assign hand back the same reference.
    return *this;
}

KFL_Mesh kfl_mesh_init()
{
    return KFL_Mesh();
}

void kfl_mesh_destroy(KFL_Mesh &mesh)
{
    // Clearing first empties the tables and sets all three flags false; the lines after it then
    // empty the members that clear keeps.
    kfl_mesh_clear(mesh);
    kgl_stringvector_clear(mesh.bodies_names);
    kgl_stringvector_clear(mesh.faces_names);
    kgl_stringvector_clear(mesh.lines_names);
    kgl_stringvector_clear(mesh.points_names);
    kgl_matrix_clear(mesh.face_normals);
    mesh.spare_text.clear();
}

KFL_Mesh kfl_mesh_copy(const KFL_Mesh &source)
{
    return KFL_Mesh(source);
}

KFL_Mesh &kfl_mesh_assign(KFL_Mesh &target, const KFL_Mesh &source)
{
    return target = source;
}

// After this call the name lists may still hold names for groups that the cleared group matrices
// no longer have; kfl_mesh_destroy empties them.
void kfl_mesh_clear(KFL_Mesh &mesh)
{
    mesh.file_name.clear();
    mesh.title.clear();
    mesh.comment.clear();
    kgl_matrix_clear(mesh.nodes);
    kgl_integer_matrix_clear(mesh.bodies_all);
    kgl_integer_matrix_clear(mesh.faces_all);
    kgl_integer_matrix_clear(mesh.lines_all);
    kgl_integer_matrix_clear(mesh.points_all);
    kgl_integer_matrix_clear(mesh.body_groups);
    kgl_integer_matrix_clear(mesh.face_groups);
    kgl_integer_matrix_clear(mesh.line_groups);
    kgl_integer_matrix_clear(mesh.point_groups);
    kgl_integer_matrix_clear(mesh.faces_neighbors);
    kgl_integer_matrix_clear(mesh.bodies_neighbors);
    kgl_vector_clear(mesh.faces_thickness);
    kgl_vector_clear(mesh.lines_carea);
    kgl_vector_clear(mesh.points_volume);
    // Clearing counts as an edit, so a freshly built record that is then cleared reports unchanged
    // as false.
    mesh.unchanged = false;
    mesh.faces_neighbors_computed = false;
    mesh.bodies_neighbors_computed = false;
}
