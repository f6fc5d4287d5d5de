/*
 * kfl_problem_test.cpp -- the problem record: values after construction, the group
 * counts and the records they make, the radiation switch, what copy and assignment
 * take over, and the per-group getters and setters.
 */
#include <gtest/gtest.h>

#include <string>

#include "kfl_problem.h"
#include "kfl_problem_type.h"

/* A problem of type 1 with every setting and every kind of group changed. */
static KFL_Problem changed_problem()
{
    KFL_Problem p;
    // The type is set before everything else because a type change overwrites the time, solver and
    // output settings, as the type tests show; set later, it would reset nts, the time step, wfreq
    // and the rest to type 1's defaults.
    kfl_problem_set_type(p, 1);
    // Counts come before the per-group setters: nf of 3 gives face records 0 to 2, so the face
    // condition at index 2 below lands in the last one, and np 1, nl 2 and nb 1 cover the point,
    // line and body indices used further down.
    kfl_problem_set_np(p, 1);
    kfl_problem_set_nl(p, 2);
    kfl_problem_set_nf(p, 3);
    kfl_problem_set_nb(p, 1);
    kfl_problem_set_name(p, "renamed");
    kfl_problem_set_file_name(p, "runs/plate.kprb");
    kfl_problem_set_type_flag(p, true);
    kfl_problem_set_transient(p, true);
    kfl_problem_set_nts(p, 12);
    kfl_problem_set_time_step(p, 0.5);
    kfl_problem_set_start_time(p, 2.0);
    kfl_problem_set_restart(p, true);
    kfl_problem_set_restart_file(p, "old results.kres");
    kfl_problem_set_wfreq(p, 3);
    kfl_problem_set_ofreq_solver(p, 4);
    kfl_problem_set_matrix_solver(p, 2);
    kfl_problem_set_ninner(p, 6);
    kfl_problem_set_nouter(p, 7);
    kfl_problem_set_nliner(p, 8);
    kfl_problem_set_cval(p, 1e-9);
    kfl_problem_set_log_write(p, false);
    kfl_problem_set_radiation(p, true);
    kfl_problem_set_visibility(p, false);
    kfl_problem_set_hc_resolution(p, 64);
    kfl_problem_set_vf_file(p, "vf file.kvfm");
    // The ambient temperature and gravity are written as plain fields; no setter is used for them
    // in these tests.
    p.atemp = 293.0;
    p.gravity[0] = 1.0;
    // Emitters get three entries to match the three faces, while the patch angles keep two, and
    // the copy test expects both lengths to carry over unchanged.
    KGL_IntegerVector emitters(3);
    emitters[1] = 1;
    kfl_problem_set_emitters(p, emitters);
    KGL_Vector angles(2);
    angles[0] = 30.0;
    kfl_problem_set_patch_angles(p, angles);

    // One boundary condition goes into a face slot and a point slot, and the initial condition and
    // the material go into a line and a body slot, so each of the four group kinds differs from a
    // fresh record.
    KFL_BoundaryCondition bc;
    kfl_bc_set_type(bc, 4);
    kfl_bc_set_value(bc, 10, 0.75);
    kfl_bc_set_included(bc, 11, false);
    kfl_problem_set_face_bc(p, 2, bc);
    kfl_problem_set_point_bc(p, 0, bc);
    KFL_InitialCondition ic;
    kfl_ic_set_type(ic, 3);
    kfl_ic_set_value(ic, 1, 310.0);
    kfl_problem_set_line_ic(p, 1, ic);
    KFL_Material m;
    kfl_material_set_name(m, "glass");
    kfl_material_add_property(m, "Density", 2500.0, "kg/(m*m*m)");
    kfl_problem_set_body_material(p, 0, m);
    return p;
}

/* Every setting, count and group record of a and b compared. */
static void expect_same_content(const KFL_Problem &a, const KFL_Problem &b)
{
    // The name, the nonlinear flag and the default material are left out here because the copy and
    // assignment tests expect them to come from the type rather than the source, and check them on
    // their own.
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.file_name, b.file_name);
    EXPECT_EQ(a.type_flag, b.type_flag);
    EXPECT_EQ(a.time_solver, b.time_solver);
    EXPECT_EQ(a.nts, b.nts);
    EXPECT_EQ(a.tssize, b.tssize);
    EXPECT_EQ(a.start_time, b.start_time);
    EXPECT_EQ(a.restart, b.restart);
    EXPECT_EQ(a.restart_file, b.restart_file);
    EXPECT_EQ(a.wfreq, b.wfreq);
    EXPECT_EQ(a.ofreq_solver, b.ofreq_solver);
    EXPECT_EQ(a.matrix_solver, b.matrix_solver);
    EXPECT_EQ(a.ninner, b.ninner);
    EXPECT_EQ(a.nouter, b.nouter);
    EXPECT_EQ(a.nliner, b.nliner);
    EXPECT_EQ(a.cval, b.cval);
    EXPECT_EQ(a.log_write, b.log_write);
    EXPECT_EQ(a.radiation, b.radiation);
    EXPECT_EQ(a.visibility, b.visibility);
    EXPECT_EQ(a.hc_resolution, b.hc_resolution);
    EXPECT_EQ(a.vf_file, b.vf_file);
    EXPECT_EQ(a.atemp, b.atemp);
    // ASSERT rather than EXPECT on each count: a mismatch ends the helper before the index loop
    // could read past the shorter vector.
    ASSERT_EQ(a.gravity.count, b.gravity.count);
    for (int i = 0; i < a.gravity.count; i++)
        EXPECT_EQ(a.gravity[i], b.gravity[i]);
    ASSERT_EQ(a.emitters.count, b.emitters.count);
    for (int i = 0; i < a.emitters.count; i++)
        EXPECT_EQ(a.emitters[i], b.emitters[i]);
    ASSERT_EQ(a.patch_angle.count, b.patch_angle.count);
    for (int i = 0; i < a.patch_angle.count; i++)
        EXPECT_EQ(a.patch_angle[i], b.patch_angle[i]);
    // Both arrays list the group kinds in the same order, point, line, face, body, so one loop
    // walks matching kinds of a and b.
    const KFL_ProblemGroups *ka[4] = {&a.point, &a.line, &a.face, &a.body};
    const KFL_ProblemGroups *kb[4] = {&b.point, &b.line, &b.face, &b.body};
    for (int k = 0; k < 4; k++) {
        ASSERT_EQ(ka[k]->count, kb[k]->count);
        for (int i = 0; i < ka[k]->count; i++) {
            // The trace packs kind and index into one number: face record 1 is reported as 201,
            // body record 0 as 300.
            SCOPED_TRACE(k * 100 + i);
            const KFL_Condition &bca = ka[k]->bc[i].condition;
            const KFL_Condition &bcb = kb[k]->bc[i].condition;
            EXPECT_EQ(bca.type, bcb.type);
            // Values and include flags are compared pair by pair over the count of a's condition.
            for (int v = 0; v < bca.count; v++) {
                EXPECT_EQ(bca.values[v], bcb.values[v]);
                EXPECT_EQ(bca.include[v], bcb.include[v]);
            }
            EXPECT_EQ(ka[k]->ic[i].condition.type, kb[k]->ic[i].condition.type);
            for (int v = 0; v < ka[k]->ic[i].condition.count; v++)
                EXPECT_EQ(ka[k]->ic[i].condition.values[v], kb[k]->ic[i].condition.values[v]);
            // Materials are compared by name and number of properties only, not by the property
            // values.
            EXPECT_EQ(ka[k]->material[i].name, kb[k]->material[i].name);
            EXPECT_EQ(kfl_material_get_count(ka[k]->material[i]),
                      kfl_material_get_count(kb[k]->material[i]));
        }
    }
}

TEST(KflProblem, FreshRecordIsAHeatTransferProblemWithoutGroups)
{
    KFL_Problem p = kfl_problem_init();
    // A fresh record is problem type 0, and its name is the first entry of the type name list
    // checked at the end of this test.
    EXPECT_EQ(0, kfl_problem_get_type(p));
    EXPECT_EQ("Heat Transfer", kfl_problem_get_name(p));
    EXPECT_EQ("", kfl_problem_get_file_name(p));
    EXPECT_FALSE(kfl_problem_get_radiation(p));
    EXPECT_FALSE(p.nonlinear);
    EXPECT_TRUE(kfl_problem_get_visibility(p));
    EXPECT_EQ(200, kfl_problem_get_hc_resolution(p));
    EXPECT_EQ("VIEW_FACTORS_DEFAULT_FILE", kfl_problem_get_vf_file(p));
    EXPECT_EQ(273.15, p.atemp);
    ASSERT_EQ(3, p.gravity.count);
    EXPECT_EQ(0.0, p.gravity[0]);
    EXPECT_EQ(0.0, p.gravity[1]);
    EXPECT_EQ(-9.81, p.gravity[2]);
    EXPECT_EQ(0, kfl_problem_get_np(p));
    EXPECT_EQ(0, kfl_problem_get_nl(p));
    EXPECT_EQ(0, kfl_problem_get_nf(p));
    EXPECT_EQ(0, kfl_problem_get_nb(p));
    // Without faces there is no record array at all: the pointer is null, not an empty allocation.
    EXPECT_EQ(nullptr, p.face.bc);
    EXPECT_EQ(0, kfl_problem_get_emitters(p).count);
    EXPECT_EQ(0, kfl_problem_get_patch_angles(p).count);
    KGL_IntegerVector codes = kfl_problem_get_type_codes(p);
    KGL_StringVector names = kfl_problem_get_type_names(p);
    ASSERT_EQ(4, codes.count);
    ASSERT_EQ(4, names.count);
    static const char *const kNames[4] = {"Heat Transfer", "Stress Strain",
                                          "Flow through porous media", "Incompressible Flow"};
    // Type codes equal their positions, so code i names kNames[i].
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(i, codes[i]);
        EXPECT_EQ(kNames[i], names[i]);
    }
    // Four properties is the size of type 0's default material, which the type tests list in full.
    EXPECT_EQ(4, kfl_material_get_count(kfl_problem_get_default_material(p)));
}

TEST(KflProblem, SameFaceCountKeepsRecordsAndLists)
{
    KFL_Problem p;
    kfl_problem_set_nf(p, 3);
    KFL_BoundaryCondition bc;
    kfl_bc_set_type(bc, 1);
    kfl_problem_set_face_bc(p, 2, bc);
    KFL_Material m;
    kfl_material_set_name(m, "glass");
    kfl_problem_set_face_material(p, 0, m);
    KGL_IntegerVector emitters(3);
    kfl_problem_set_emitters(p, emitters);
    KGL_Vector sizes(3);
    sizes[1] = 2.0;
    kfl_problem_set_patch_sizes(p, sizes);

    // Setting the count it already has is expected to remake nothing: the face condition, the face
    // material, the emitters and the patch sizes set above all survive.
    kfl_problem_set_nf(p, 3);
    EXPECT_EQ(1, kfl_bc_get_type(kfl_problem_get_face_bc(p, 2)));
    EXPECT_EQ("glass", kfl_material_get_name(kfl_problem_get_face_material(p, 0)));
    EXPECT_EQ(0, kfl_problem_get_emitters(p)[0]);
    EXPECT_EQ(2.0, kfl_problem_get_patch_sizes(p)[1]);
}

TEST(KflProblem, NewFaceCountRemakesEveryFaceGroup)
{
    KFL_Problem p;
    kfl_problem_set_nf(p, 3);
    KFL_BoundaryCondition bc;
    kfl_bc_set_type(bc, 2);
    KFL_InitialCondition ic;
    kfl_ic_set_type(ic, 1);
    KFL_Material m;
    kfl_material_set_name(m, "glass");
    for (int i = 0; i < 3; i++) {
        kfl_problem_set_face_bc(p, i, bc);
        kfl_problem_set_face_ic(p, i, ic);
        kfl_problem_set_face_material(p, i, m);
    }
    kfl_problem_set_emitters(p, KGL_IntegerVector(3));
    // Going from three faces to four remakes every face group, not just the new one: records 0 to
    // 2, set above, return to defaults too, and the three-entry emitter list gives way to four
    // fresh entries of 1.
    kfl_problem_set_nf(p, 4);

    ASSERT_EQ(4, kfl_problem_get_nf(p));
    KGL_IntegerVector emitters = kfl_problem_get_emitters(p);
    KGL_IntegerVector receivers = kfl_problem_get_receivers(p);
    KGL_Vector sizes = kfl_problem_get_patch_sizes(p);
    KGL_Vector angles = kfl_problem_get_patch_angles(p);
    ASSERT_EQ(4, emitters.count);
    ASSERT_EQ(4, receivers.count);
    ASSERT_EQ(4, sizes.count);
    ASSERT_EQ(4, angles.count);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, kfl_bc_get_type(kfl_problem_get_face_bc(p, i)));
        EXPECT_EQ(0, kfl_ic_get_type(kfl_problem_get_face_ic(p, i)));
        KFL_Material fm = kfl_problem_get_face_material(p, i);
        EXPECT_EQ("User defined", kfl_material_get_name(fm));
        EXPECT_EQ(4, kfl_material_get_count(fm));
        EXPECT_EQ(1, emitters[i]);
        EXPECT_EQ(1, receivers[i]);
        EXPECT_EQ(0.0, sizes[i]);
        EXPECT_EQ(45.0, angles[i]);
    }
}

TEST(KflProblem, CountZeroOrLessLeavesNoRecords)
{
    KFL_Problem p;
    kfl_problem_set_np(p, 2);
    // kfl_problem_point_bc hands out a reference, so this writes straight into the stored point
    // record.
    kfl_problem_point_bc(p, 1).condition.type = 99;
    // A count of zero releases the arrays of all three record kinds and leaves their pointers
    // null.
    kfl_problem_set_np(p, 0);
    EXPECT_EQ(0, kfl_problem_get_np(p));
    EXPECT_EQ(nullptr, p.point.bc);
    EXPECT_EQ(nullptr, p.point.ic);
    EXPECT_EQ(nullptr, p.point.material);
    kfl_problem_set_np(p, 2);
    // Growing the count again makes fresh records, so the 99 written before does not come back.
    EXPECT_EQ(0, kfl_bc_get_type(kfl_problem_point_bc(p, 1)));
    // A negative count is stored as given, yet like zero it leaves no records and empties the
    // emitter list.
    kfl_problem_set_nf(p, -3);
    EXPECT_EQ(-3, kfl_problem_get_nf(p));
    EXPECT_EQ(nullptr, p.face.bc);
    EXPECT_EQ(0, kfl_problem_get_emitters(p).count);
}

TEST(KflProblem, RadiationOnSetsNonlinearAndOffLeavesIt)
{
    KFL_Problem p;
    EXPECT_FALSE(p.nonlinear);
    // Turning radiation on also sets nonlinear; turning it off does not clear it, so through this
    // setter the flag only goes one way.
    kfl_problem_set_radiation(p, true);
    EXPECT_TRUE(kfl_problem_get_radiation(p));
    EXPECT_TRUE(p.nonlinear);
    kfl_problem_set_radiation(p, false);
    EXPECT_FALSE(kfl_problem_get_radiation(p));
    EXPECT_TRUE(p.nonlinear);
}

TEST(KflProblem, CopyTakesEverythingButNameAndDefaultMaterialFromTheSource)
{
    KFL_Problem source = changed_problem();
    // Renaming the source's default material shows that the copy does not take it: the copy holds
    // the type's material, named User defined.
    kfl_material_set_name(source.material, "changed default");
    KFL_Problem copy = kfl_problem_copy(source);
    expect_same_content(source, copy);
    // The copy's name follows its type 1, not the "renamed" set on the source.
    EXPECT_EQ("Stress Strain", kfl_problem_get_name(copy));
    EXPECT_EQ("User defined", kfl_material_get_name(copy.material));
    // The source has radiation on, and radiation on gives a nonlinear copy.
    EXPECT_TRUE(copy.nonlinear);
    EXPECT_EQ(0.75, kfl_bc_get_value(kfl_problem_get_face_bc(copy, 2), 10));
    EXPECT_FALSE(kfl_bc_is_included(kfl_problem_get_face_bc(copy, 2), 11));
    EXPECT_EQ(310.0, kfl_ic_get_value(kfl_problem_get_line_ic(copy, 1), 1));
    EXPECT_EQ("glass", kfl_material_get_name(kfl_problem_get_body_material(copy, 0)));
    EXPECT_EQ(3, kfl_problem_get_emitters(copy).count);
    EXPECT_EQ(2, kfl_problem_get_patch_angles(copy).count);

    /* The copy owns its records. */
    kfl_problem_point_bc(source, 0).condition.values[0] = 9.0;
    EXPECT_EQ(0.0, kfl_bc_get_value(kfl_problem_point_bc(copy, 0), 9));
}

TEST(KflProblem, CopyWithoutRadiationHasTheTypesNonlinearFlag)
{
    KFL_Problem source;
    kfl_problem_set_type(source, 1);
    // nonlinear is forced on directly, without radiation, to show that the copy takes the flag
    // from type 1, which is false in the type table, and not from the source.
    source.nonlinear = true;
    KFL_Problem copy(source);
    EXPECT_FALSE(copy.nonlinear);
}

TEST(KflProblem, AssignmentRemakesOnlyChangedKinds)
{
    KFL_Problem source = changed_problem();
    KFL_Problem target;
    // One point matches the source's count and five faces do not, so assignment has one kind it
    // may keep and one it must remake.
    kfl_problem_set_np(target, 1);
    kfl_problem_set_nf(target, 5);
    kfl_problem_set_name(target, "target");
    // The point array's address is saved to check that the kind whose count stays at 1 keeps its
    // storage through the assignment.
    KFL_BoundaryCondition *kept_points = target.point.bc;
    KFL_Problem &result = kfl_problem_assign(target, source);
    // kfl_problem_assign returns the target it was given, so it can be chained like operator=.
    EXPECT_EQ(&target, &result);
    expect_same_content(source, target);
    EXPECT_EQ(kept_points, target.point.bc);
    EXPECT_EQ("Stress Strain", kfl_problem_get_name(target));
    EXPECT_TRUE(target.nonlinear);

    KFL_Problem other;
    // The assignment operator is expected to give the same content as kfl_problem_assign.
    other = source;
    expect_same_content(source, other);
}

TEST(KflProblem, SelfAssignmentChangesNothing)
{
    KFL_Problem p = changed_problem();
    // The copy constructor takes a snapshot to compare against after p is assigned to itself
    // through a reference.
    KFL_Problem before(p);
    KFL_Problem &same = p;
    p = same;
    expect_same_content(before, p);
    EXPECT_EQ(12, kfl_problem_get_nts(p));
}

TEST(KflProblem, UnknownTypeInCopyAndAssignment)
{
    KFL_Problem source;
    kfl_problem_set_nts(source, 42);
    // The type field is written directly because kfl_problem_set_type turns an unknown code such
    // as 7 back into 0, as the type tests show.
    source.type = 7;
    source.name = "from a file";
    KFL_Problem copy(source);
    // The copy constructor keeps the unknown type 7 and plain settings such as nts, but finds
    // neither a name nor default material properties for it.
    EXPECT_EQ(7, kfl_problem_get_type(copy));
    /* The name comes from the type, never from the source: no type, no name. */
    EXPECT_EQ("", kfl_problem_get_name(copy));
    EXPECT_EQ(42, kfl_problem_get_nts(copy));
    EXPECT_EQ(0, kfl_material_get_count(copy.material));

    KFL_Problem target;
    kfl_problem_set_type(target, 2);
    target = source;
    // Assignment, unlike the copy, keeps the target's own type 2 and its name when the source's
    // type is unknown, while still taking nts over.
    EXPECT_EQ(2, kfl_problem_get_type(target));
    EXPECT_EQ("Flow through porous media", kfl_problem_get_name(target));
    EXPECT_EQ(42, kfl_problem_get_nts(target));
}

TEST(KflProblem, PointConditionIsHandedOutOthersAreCopied)
{
    KFL_Problem p;
    kfl_problem_set_np(p, 1);
    kfl_problem_set_nl(p, 1);
    kfl_problem_set_nf(p, 1);
    kfl_problem_set_nb(p, 1);
    // Only the point boundary condition is handed out by reference; the getters below return
    // copies, so changing them leaves the stored records at their defaults.
    kfl_bc_set_type(kfl_problem_point_bc(p, 0), 3);
    EXPECT_EQ(3, kfl_bc_get_type(kfl_problem_point_bc(p, 0)));

    KFL_BoundaryCondition line = kfl_problem_get_line_bc(p, 0);
    KFL_BoundaryCondition face = kfl_problem_get_face_bc(p, 0);
    KFL_BoundaryCondition body = kfl_problem_get_body_bc(p, 0);
    KFL_InitialCondition ic = kfl_problem_get_point_ic(p, 0);
    KFL_Material m = kfl_problem_get_point_material(p, 0);
    kfl_bc_set_type(line, 1);
    kfl_bc_set_type(face, 1);
    kfl_bc_set_type(body, 1);
    kfl_ic_set_type(ic, 1);
    kfl_material_set_name(m, "changed");
    EXPECT_EQ(0, kfl_bc_get_type(kfl_problem_get_line_bc(p, 0)));
    EXPECT_EQ(0, kfl_bc_get_type(kfl_problem_get_face_bc(p, 0)));
    EXPECT_EQ(0, kfl_bc_get_type(kfl_problem_get_body_bc(p, 0)));
    EXPECT_EQ(0, kfl_ic_get_type(kfl_problem_get_point_ic(p, 0)));
    EXPECT_EQ("User defined", kfl_material_get_name(kfl_problem_get_point_material(p, 0)));

    // The setter returns a reference to the stored slot, not to its argument, so the address is
    // that of body.ic[0].
    KFL_InitialCondition &stored = kfl_problem_set_body_ic(p, 0, ic);
    EXPECT_EQ(&p.body.ic[0], &stored);
    EXPECT_EQ(1, kfl_ic_get_type(kfl_problem_get_body_ic(p, 0)));
}

TEST(KflProblem, DestroyReleasesEveryGroup)
{
    KFL_Problem p = changed_problem();
    // After destroy the face count is 0 with no record array, the default material has no
    // properties and the name is empty.
    kfl_problem_destroy(p);
    EXPECT_EQ(0, kfl_problem_get_nf(p));
    EXPECT_EQ(nullptr, p.face.bc);
    EXPECT_EQ(0, kfl_material_get_count(p.material));
    EXPECT_EQ("", kfl_problem_get_name(p));
}
