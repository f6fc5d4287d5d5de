/*
 * ostrel_scene_test.cpp -- the face colours of every display mode against a literal
 * reading of the rules (per-face matrix look-ups), the edge colours by name, a
 * face-to-patch list that does not fit the mesh, and the reading of selection buffers.
 */
#include <gtest/gtest.h>

#include "ostrel_model.h"
#include "ostrel_process.h"
#include "ostrel_scene.h"
#include "ostrel_test_support.h"

namespace {

/* Six faces in two groups; faces 0, 1 in patch 0, faces 2, 3 in patch 1, faces 4, 5 in
 * patch 2.  Patch 0 sees itself (0.1) and patch 1 (0.3); patch 1 sees nothing; patch 2
 * sees patch 0 (0.25) and patch 1 (0.5). */
std::string six_faces_kvfm(int listed_faces)
{
    // Bytes are written in this order: the row count, then for each row its entry count, its
    // column indices and its values, then the number of listed faces and each listed face's patch.
    KvfmBytes b;
    b.i32(3);
    b.i32(2).i32(0).i32(1).f64(0.1).f64(0.3);
    b.i32(0);
    b.i32(2).i32(0).i32(1).f64(0.25).f64(0.5);
    // Face f goes to patch f / 2, so faces 0 and 1 land in patch 0 and faces 4 and 5 in patch 2.
    // Listing only four faces leaves faces 4 and 5 without a patch, which the mismatch case relies
    // on.
    b.i32(listed_faces);
    for (int f = 0; f < listed_faces; f++)
        b.i32(f / 2);
    return b.data;
}

// Uses ASSERT, which only returns from this void function, so each caller wraps it in
// ASSERT_NO_FATAL_FAILURE to stop its own test on failure.
void load_six_faces(int listed_faces)
{
    const std::string dir = make_temp_dir();
    std::vector<double> nodes;
    std::vector<int> faces;
    for (int f = 0; f < 6; f++) {
        const double x = f;
        // Each face gets three nodes of its own, a unit triangle shifted f along x, so face f uses
        // nodes 3f to 3f+2 and no node is shared.
        const double tri[9] = {x, 0, 0, x + 1, 0, 0, x, 1, 0};
        nodes.insert(nodes.end(), tri, tri + 9);
        faces.insert(faces.end(), {3 * f, 3 * f + 1, 3 * f + 2});
    }
    // The two groups hold the even and the odd faces, so each group has one face of every patch.
    ASSERT_TRUE(write_mesh_file(dir + "/six.kmsh", nodes, faces, {{0, 2, 4}, {1, 3, 5}}));
    ASSERT_TRUE(write_file_bytes(dir + "/six.kvfm", six_faces_kvfm(listed_faces)));
    std::string fault;
    ASSERT_TRUE(ostrel_load_view_factors(dir + "/six.kvfm", fault)) << fault;
    ASSERT_TRUE(ostrel_load_mesh(dir + "/six.kmsh", fault)) << fault;
}

/* The rules read literally: one matrix look-up per face. */
void literal_colour(int mode, int picked, int f, double rgb[3])
{
    const KGL_IntegerVector &face_patch = ostrel_face_patch();
    const ostrel::KFL_ViewFactorMatrix &m = ostrel_view_factors();
    double r, g, b;
    if (mode == 0) {
        r = ostrel_face_colours()(f, 0), g = ostrel_face_colours()(f, 1), b = ostrel_face_colours()(f, 2);
    } else if (mode == 1) {
        const int p = face_patch[f];
        r = ostrel_patch_colours()(p, 0), g = ostrel_patch_colours()(p, 1), b = ostrel_patch_colours()(p, 2);
    } else {
        // Modes 2 and 3 start from blue. Only a pick whose patch row has a nonzero maximum turns
        // red and green into the scaled factor.
        r = 0, g = 0, b = 1;
        // For example, with face 4 picked, patch 2's row maximum is 0.5, so face 0 in patch 0 gets
        // 0.25 / 0.5 = 0.5 and the colour (0.5, 0.5, 1). A pick in patch 1, whose row is empty,
        // leaves every face blue.
        const double rmax =
            picked != -1 ? ostrel::kfl_view_factor_matrix_row_max(m, face_patch[picked]) : 0.0;
        if (picked != -1 && rmax != 0.0) {
            const double v =
                ostrel::kfl_view_factor_matrix_get(m, face_patch[picked], face_patch[f]) / rmax;
            // Mode 3 shows any seen patch at a fixed 0.7 instead of the scaled value, while an
            // unseen one stays at 0, so it remains blue.
            r = g = (mode == 3 && v != 0.0) ? 0.7 : v;
        }
    }
    // The picked face overrides every mode, modes 0 and 1 included: it is red in mode 2 and white
    // in all others.
    if (f == picked) {
        r = 1;
        g = b = mode == 2 ? 0 : 1;
    }
    rgb[0] = r, rgb[1] = g, rgb[2] = b;
}

void colour_of(int mode, int picked, int f, double rgb[3])
{
    // A default state with only mode and pick set, and a colouring prepared from it on every call,
    // so each colour comes from a colouring built for exactly this mode and pick.
    OSTREL_DisplayState state;
    state.display_mode = mode;
    state.picked_face = picked;
    OSTREL_FaceColouring colouring;
    ostrel_prepare_face_colouring(state, colouring);
    ostrel_face_colour(colouring, f, rgb);
}

} /* namespace */

TEST(OstrelScene, ExpandedRowColoursMatchPerFaceLookUps)
{
    ASSERT_NO_FATAL_FAILURE(load_six_faces(6));
    EXPECT_TRUE(ostrel_patch_map_fits());
    // Covers 4 modes, each with no pick or one of the 6 faces picked, and every face: 4 × 7 × 6 =
    // 168 colours.
    for (int mode = 0; mode < 4; mode++)
        for (int picked = -1; picked < 6; picked++)
            for (int f = 0; f < 6; f++) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", picked " +
                             std::to_string(picked) + ", face " + std::to_string(f));
                double fast[3], literal[3];
                colour_of(mode, picked, f, fast);
                literal_colour(mode, picked, f, literal);
                // Exact equality: the prepared colouring must give the same doubles as the
                // per-face look-ups, not merely close ones.
                for (int c = 0; c < 3; c++)
                    EXPECT_EQ(fast[c], literal[c]);
            }
}

TEST(OstrelScene, ViewFactorModesColourByName)
{
    ASSERT_NO_FATAL_FAILURE(load_six_faces(6));
    struct ColourCase { const char *name; int mode, picked, face; double rgb[3]; };
    // Picking face 0 (patch 0, row maximum 0.3) gives face 1, in the same patch, 0.1 / 0.3 = 1/3,
    // and gives face 2, in patch 1, 0.3 / 0.3 = 1.
    const ColourCase cases[] = {
        {"no pick: blue", 2, -1, 3, {0, 0, 1}},
        {"picked face red", 2, 0, 0, {1, 0, 0}},
        {"largest factor white", 2, 4, 2, {1, 1, 1}},
        {"half the largest", 2, 4, 0, {0.5, 0.5, 1}},
        {"own patch: the row's own entry", 2, 0, 1, {1.0 / 3.0, 1.0 / 3.0, 1}},
        {"largest of the picked patch's row", 2, 0, 2, {1, 1, 1}},
        {"empty row: blue", 2, 2, 4, {0, 0, 1}},
        {"empty row: picked still red", 2, 2, 2, {1, 0, 0}},
        {"unscaled: seen light blue", 3, 4, 0, {0.7, 0.7, 1}},
        {"unscaled: unseen blue", 3, 4, 5, {0, 0, 1}},
        {"unscaled: picked white", 3, 4, 4, {1, 1, 1}},
        {"patches: picked white", 1, 3, 3, {1, 1, 1}},
    };
    for (const ColourCase &c : cases) {
        SCOPED_TRACE(c.name);
        double rgb[3];
        colour_of(c.mode, c.picked, c.face, rgb);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(rgb[k], c.rgb[k], 1e-15);
    }
}

TEST(OstrelScene, ListOfAnotherMeshFallsBackToFaceColoursAndWarnsOncePerLoad)
{
    std::string text, details;
    // Drains warnings left by earlier loads, so the takes below see only this load's warning.
    while (ostrel_take_mismatch_warning(text, details)) {
    }
    ASSERT_NO_FATAL_FAILURE(load_six_faces(4)); /* lists four faces for a mesh of six */
    EXPECT_FALSE(ostrel_patch_map_fits());
    ASSERT_TRUE(ostrel_take_mismatch_warning(text, details));
    EXPECT_NE(details.find("Faces listed in it: 4"), std::string::npos) << details;
    EXPECT_NE(details.find("Faces of the mesh: 6"), std::string::npos) << details;
    // One warning per load: the second take finds none left.
    EXPECT_FALSE(ostrel_take_mismatch_warning(text, details));
    // With the list not fitting, modes 1 to 3 give every face its mode 0 colour, with no pick and
    // with face 5 picked alike.
    for (int mode = 1; mode < 4; mode++)
        for (int picked : {-1, 5})
            for (int f = 0; f < 6; f++) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", face " + std::to_string(f));
                double rgb[3], faces[3];
                colour_of(mode, picked, f, rgb);
                colour_of(0, picked, f, faces);
                for (int c = 0; c < 3; c++)
                    EXPECT_EQ(rgb[c], faces[c]);
            }
    // A repeated bad load queues a new warning. A fitting list on the next load clears the
    // mismatch and queues none.
    ASSERT_NO_FATAL_FAILURE(load_six_faces(4));
    EXPECT_TRUE(ostrel_take_mismatch_warning(text, details)) << "each load warns again";
    ASSERT_NO_FATAL_FAILURE(load_six_faces(6));
    EXPECT_TRUE(ostrel_patch_map_fits());
    EXPECT_FALSE(ostrel_take_mismatch_warning(text, details));
}

TEST(OstrelScene, NearestHitReadsTheSelectionBuffer)
{
    // Records follow the OpenGL selection buffer layout: name count, minimum depth, maximum depth,
    // then the names. The cases show that the nearest record is the one with the smallest minimum
    // depth.
    struct HitCase {
        const char *name;
        int count;
        std::vector<std::uint32_t> records;
        // Both the return value and out; 77 means no name was chosen and out kept its start value.
        int result; /* starting from 77 */
    };
    // A count of -1 leaves out alone. Unsigned depths make 0x7fffffff nearer than 0x80000000. When
    // the nearest record has no names, nothing is chosen even though a farther record has one.
    const HitCase cases[] = {
        {"no hits", 0, {}, 77},
        {"overflow reported as -1 hits", -1, {1, 5, 5, 3}, 77},
        {"one hit", 1, {1, 10, 20, 4}, 4},
        {"nearer second record", 2, {1, 10, 20, 4, 1, 9, 30, 6}, 6},
        {"equal depths: the first", 2, {1, 10, 20, 4, 1, 10, 30, 6}, 4},
        {"depths compare unsigned", 2, {1, 0x80000000u, 0x80000000u, 4, 1, 0x7fffffffu, 1, 6}, 6},
        {"nearest record without names", 2, {0, 1, 2, 1, 10, 20, 4}, 77},
        {"first of several names", 1, {3, 10, 20, 8, 9, 10}, 8},
        {"count beyond the records stops at the buffer end", 1000, {1, 10, 20, 4}, 4},
    };
    for (const HitCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t buffer[OSTREL_SELECT_BUFFER_SIZE] = {};
        for (size_t k = 0; k < c.records.size(); k++)
            buffer[k] = c.records[k];
        if (c.count == 1000) {
            /* Farther records fill the buffer; the last claims names past its end. */
            for (int k = 4; k + 4 <= OSTREL_SELECT_BUFFER_SIZE; k += 4) {
                const std::uint32_t record[4] = {1, 100, 100, 9};
                std::copy(record, record + 4, buffer + k);
            }
            buffer[OSTREL_SELECT_BUFFER_SIZE - 4] = 0xffffffffu;
        }
        int out = 77;
        EXPECT_EQ(ostrel_pick_nearest_hit(c.count, buffer, out), c.result);
        EXPECT_EQ(out, c.result);
    }
}

TEST(OstrelScene, StoredPickRebuildsOnlyOnChange)
{
    ASSERT_NO_FATAL_FAILURE(load_six_faces(6));
    struct PickCase { const char *name; int before, face, stored; bool rebuild; };
    const PickCase cases[] = {
        {"new face", -1, 3, 3, true},
        {"same face again", 3, 3, 3, false},
        {"background clears", 3, -1, -1, true},
        {"a name beyond the mesh counts as none", -1, 6, -1, false},
    };
    for (const PickCase &c : cases) {
        SCOPED_TRACE(c.name);
        OSTREL_DisplayState state;
        // rebuild_lists starts false so only ostrel_store_pick can set it. Face 6 lies beyond the
        // six-face mesh and is stored as -1; with -1 already stored, nothing changes and no
        // rebuild is asked for.
        state.rebuild_lists = false;
        state.picked_face = c.before;
        EXPECT_EQ(ostrel_store_pick(state, c.face), c.stored);
        EXPECT_EQ(state.picked_face, c.stored);
        EXPECT_EQ(state.rebuild_lists, c.rebuild);
    }
}
