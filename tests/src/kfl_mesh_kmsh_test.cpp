/*
 * kfl_mesh_kmsh_test.cpp -- the mesh file: a hand-written file (comment and empty lines
 * inside blocks, other number forms, "\r\n" line ends) read into exactly the expected
 * tables; a known record written as an exact file and read back equal, and written
 * again to the same bytes; the default record; names and comments as single words; the
 * last occurrence of a keyword; texts that are not meshes, the solver's log among them,
 * refused with the reason; a read that replaces everything of an earlier mesh; a table
 * of malformed files that all give code 6 with the record untouched; and a table of the
 * mistakes a hand-written file makes, each refused with its line, keyword and word.
 * Fixtures are in tests/data/kfl_mesh/.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <dirent.h>

#include "capture.h"
#include "kfl_test_files.h"
#include "kfl_error.h"
#include "kfl_mesh.h"
#include "kfl_mesh_element_add.h"
#include "kfl_mesh_group_edit.h"
#include "kfl_mesh_kmsh.h"

namespace {

// Fixtures live in the kfl_mesh subdirectory of the test data directory that KLS_TEST_DATA_DIR
// names.
static std::string data_path(const std::string &name)
{
    return std::string(KLS_TEST_DATA_DIR) + "/kfl_mesh/" + name;
}

// The dimensions are written before the cells, so two empty tables of different shape (0x3 and
// 0x0) still describe differently; cells follow row by row, each after one blank.
static void put_table(std::string &text, const char *name, const KGL_IntegerMatrix &m)
{
    text += std::string(name) + " " + std::to_string(m.rows) + "x" + std::to_string(m.cols) + ":";
    for (int i = 0; i < m.rows; i++)
        for (int j = 0; j < m.cols; j++)
            text += " " + std::to_string(m(i, j));
    text += "\n";
}

// The leading blank separates the values. With 17 significant digits every double prints
// distinctly, so equal text means equal values and not merely values that round alike.
static std::string number(double x)
{
    char buffer[40];
    snprintf(buffer, sizeof buffer, " %.17g", x);
    return buffer;
}

// Brackets around each name keep blanks and empty names visible, so "a b", "a_b" and "" all
// describe differently.
static void put_names(std::string &text, const char *name, const KGL_StringVector &names)
{
    text += std::string(name) + ":";
    for (int i = 0; i < names.count; i++)
        text += " [" + names[i] + "]";
    text += "\n";
}

static void put_values(std::string &text, const char *name, const KGL_Vector &values)
{
    text += std::string(name) + ":";
    for (int i = 0; i < values.count; i++)
        text += number(values[i]);
    text += "\n";
}

/* Everything a mesh file carries, as text: two records are equal when these are. */
static std::string describe(const KFL_Mesh &m)
{
    // The file name, the unchanged flag, face_normals and spare_text are left out: the file does
    // not carry them, and the tests check them on their own.
    std::string text = "title [" + m.title + "] comment [" + m.comment + "] flags " +
                       std::to_string(m.faces_neighbors_computed) +
                       std::to_string(m.bodies_neighbors_computed) + "\n";
    text += "nodes " + std::to_string(m.nodes.rows) + "x" + std::to_string(m.nodes.cols) + ":";
    for (int i = 0; i < m.nodes.rows; i++)
        for (int a = 0; a < m.nodes.cols; a++)
            text += number(m.nodes(i, a));
    text += "\n";
    put_table(text, "bodies_all", m.bodies_all);
    put_table(text, "faces_all", m.faces_all);
    put_table(text, "lines_all", m.lines_all);
    put_table(text, "points_all", m.points_all);
    put_table(text, "body_groups", m.body_groups);
    put_table(text, "face_groups", m.face_groups);
    put_table(text, "line_groups", m.line_groups);
    put_table(text, "point_groups", m.point_groups);
    put_table(text, "faces_neighbors", m.faces_neighbors);
    put_table(text, "bodies_neighbors", m.bodies_neighbors);
    put_names(text, "bodies_names", m.bodies_names);
    put_names(text, "faces_names", m.faces_names);
    put_names(text, "lines_names", m.lines_names);
    put_names(text, "points_names", m.points_names);
    put_values(text, "faces_thickness", m.faces_thickness);
    put_values(text, "lines_carea", m.lines_carea);
    put_values(text, "points_volume", m.points_volume);
    return text;
}

// Resizes the matrix, then writes the items row by row; the list must hold exactly rows * cols
// values, as every caller's does.
template <typename T>
static void fill(KGL_BasicMatrix<T> &m, int rows, int cols, std::initializer_list<T> items)
{
    m.resize(rows, cols);
    int k = 0;
    for (T x : items) {
        m(k / cols, k % cols) = x;
        k++;
    }
}

/* The record that hand_written.kmsh holds and written.kmsh stores: a tetrahedron with
 * its four faces plus a lid face, a line, two points, one group of each kind. */
static KFL_Mesh known_mesh()
{
    // Five nodes: the four corners of the unit tetrahedron, plus node 4 at (0.25, 0.25, -7.5) for
    // the lid face 1 4 2. Face group 10 holds faces 0 1 2 and group 11 holds faces 3 4, with -1 in
    // its last slot; point group 2 holds both points. The face neighbour flag is set with a full
    // table, and the body flag stays clear with an all -1 table.
    KFL_Mesh m;
    m.title = "Box with lid";
    m.comment = "hand written";
    m.faces_neighbors_computed = true;
    fill<double>(m.nodes, 5, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.25, 0.25, -7.5});
    fill<int>(m.bodies_all, 1, 4, {0, 1, 2, 3});
    fill<int>(m.faces_all, 5, 3, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3, 1, 4, 2});
    fill<int>(m.lines_all, 1, 2, {3, 4});
    fill<int>(m.points_all, 2, 1, {4, 0});
    fill<int>(m.body_groups, 1, 3, {7, 1, 0});
    fill<int>(m.face_groups, 2, 5, {10, 3, 0, 1, 2, 11, 2, 3, 4, -1});
    fill<int>(m.line_groups, 1, 3, {5, 1, 0});
    fill<int>(m.point_groups, 1, 4, {2, 2, 0, 1});
    // Each face row lists faces that share one of its edges, with -1 for none; the lid lists only
    // face 3, across the edge 1-2.
    fill<int>(m.faces_neighbors, 5, 3, {2, 3, 1, 3, 2, 0, 1, 3, 0, 2, 0, 4, -1, -1, 3});
    fill<int>(m.bodies_neighbors, 1, 4, {-1, -1, -1, -1});
    m.bodies_names = strings({"solid part"});
    m.faces_names = strings({"outer skin", "lid"});
    m.lines_names = strings({"wire"});
    m.points_names = strings({"probe"});
    m.faces_thickness = doubles({1e-3, 2.5e-3});
    m.lines_carea = doubles({1e-6});
    m.points_volume = doubles({3e-9});
    return m;
}

// Only the first occurrence is replaced. A text that is not found fails the test with that text
// named, and the input comes back as it was, so the case still runs.
static std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

/* ---- reading and writing ------------------------------------------------------------------ */

TEST(KflMeshKmsh, ReadsTheHandWrittenFile)
{
    // The fixture and a copy with "\r\n" line ends must read into the same record.
    const std::string dir = make_temp_dir();
    const std::string text = read_file_bytes(data_path("hand_written.kmsh"));
    ASSERT_TRUE(write_file_bytes(dir + "/crlf.kmsh", crlf(text)));
    const std::string paths[2] = {data_path("hand_written.kmsh"), dir + "/crlf.kmsh"};
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        KFL_Mesh m;
        // Stale state on the record and in fault shows what the read resets: it must set unchanged
        // and empty fault, while face_normals keeps its row.
        m.unchanged = false;
        kgl_matrix_resize(m.face_normals, 1, 3);
        std::string fault = "stale";
        ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read(m, path, fault));
        EXPECT_EQ("", fault);
        EXPECT_EQ(describe(known_mesh()), describe(m));
        EXPECT_EQ(path, m.file_name);
        EXPECT_TRUE(m.unchanged);
        EXPECT_EQ(1, m.face_normals.rows); /* not carried by the file */
    }
}

TEST(KflMeshKmsh, WritesTheExactFileAndReadsItBack)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/known.kmsh";
    KFL_Mesh m = known_mesh();
    m.unchanged = false;
    // A successful write marks the record unchanged and must give exactly the bytes of the stored
    // fixture.
    ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_write(m, path));
    EXPECT_TRUE(m.unchanged);
    EXPECT_EQ(read_file_bytes(data_path("written.kmsh")), read_file_bytes(path));
    EXPECT_EQ(std::vector<std::string>({"known.kmsh"}), sorted_entries(dir)); /* no temporary left */
    /* The record's own texts keep their blanks. */
    EXPECT_EQ("outer skin", m.faces_names[0]);
    EXPECT_EQ("solid part", m.bodies_names[0]);
    EXPECT_EQ("Box with lid", m.title);

    // Reading the written file gives the record back, and writing that record gives the same
    // bytes, so the format round-trips both ways.
    KFL_Mesh back;
    ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read(back, path));
    EXPECT_EQ(describe(m), describe(back));
    /* What was read writes the same bytes again. */
    ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_write(back, dir + "/again.kmsh"));
    EXPECT_EQ(read_file_bytes(path), read_file_bytes(dir + "/again.kmsh"));
}

/* A group's cells behind its member count hold nothing (a group merge fills them with
 * -9): the file gets -1 there, which the reader asks for, and the record is kept. */
TEST(KflMeshKmsh, CellsBehindTheMemberCountAreWrittenAsMinusOne)
{
    const std::string dir = make_temp_dir();
    KFL_Mesh m = known_mesh();
    // A -9 filler behind group 11's count of 2. The writer stores -1 there, so the bytes match the
    // fixture, while the record keeps its -9.
    m.face_groups(1, 4) = -9;
    ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_write(m, dir + "/filler.kmsh"));
    EXPECT_EQ(read_file_bytes(data_path("written.kmsh")), read_file_bytes(dir + "/filler.kmsh"));
    EXPECT_EQ(-9, m.face_groups(1, 4));
    KFL_Mesh back;
    std::string fault;
    ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read(back, dir + "/filler.kmsh", fault)) << fault;
    EXPECT_EQ(describe(known_mesh()), describe(back));
}

TEST(KflMeshKmsh, DefaultRecordWithATitle)
{
    const std::string path = make_temp_dir() + "/empty.kmsh";
    KFL_Mesh m;
    m.title = "Empty";
    ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_write(m, path));
    // An empty record writes every size key as two zeros and a trailing blank, every block keyword
    // alone on its line with nothing under it, and an empty comment as no_comment; the title is
    // written as given.
    EXPECT_EQ("!VERSION: 1.0.0\n"
              "# --== Orvix Software - Mesh File ==--\n"
              " \n"
              "# MESH DESCRIPTION\n"
              "TITLE: Empty\n"
              "COMMENT: no_comment\n"
              " \n"
              "# MESH SIZES\n"
              " \n"
              "FACESNCOMPUTED: 0\n"
              "BODIESNCOMPUTED: 0\n"
              "NODES: 0 0 \n"
              "BODIES_A: 0 0 \n"
              "FACES_A: 0 0 \n"
              "LINES_A: 0 0 \n"
              "POINTS_A: 0 0 \n"
              "BODIES: 0 0 \n"
              "FACES: 0 0 \n"
              "LINES: 0 0 \n"
              "POINTS: 0 0 \n"
              " \n"
              "# MESH VALUES\n"
              " \n"
              "nodes:\n"
              "faces_neighbors:\n"
              "bodies_neighbors:\n"
              "bodies_names:\n"
              "faces_names:\n"
              "lines_names:\n"
              "points_names:\n"
              "faces_thickness:\n"
              "lines_carea:\n"
              "points_volume:\n"
              "bodies_all:\n"
              "faces_all:\n"
              "lines_all:\n"
              "points_all:\n"
              "bodies:\n"
              "faces:\n"
              "lines:\n"
              "points:\n",
              read_file_bytes(path));
    // Reading this file into a record that held the known mesh must leave exactly the empty record
    // with its title.
    KFL_Mesh back = known_mesh();
    ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read(back, path));
    EXPECT_EQ(describe(m), describe(back));
}

TEST(KflMeshKmsh, TextsAreStoredAsSingleWords)
{
    struct Case {
        const char *name;
        const char *title;
        const char *comment;
        const char *group;
        const char *title_line;
        const char *comment_line;
        const char *title_back;
        const char *comment_back;
        const char *group_back;
    };
    // Blanks are written as underscores, and underscores read back as blanks, so "a_b" returns as
    // "a b". An empty comment and the comment "no comment" both write no_comment and read back
    // empty; an empty title writes "TITLE: " and reads back empty.
    static const Case cases[] = {
        {"blanks", "two words", "a b c", "left wall", "TITLE: two_words\n",
         "COMMENT: a_b_c\n", "two words", "a b c", "left wall"},
        {"underscores", "a_b", "x_y", "g_1", "TITLE: a_b\n", "COMMENT: x_y\n", "a b", "x y",
         "g 1"},
        {"empty comment", "t", "", "g", "TITLE: t\n", "COMMENT: no_comment\n", "t", "", "g"},
        {"comment no comment", "t", "no comment", "g", "TITLE: t\n", "COMMENT: no_comment\n",
         "t", "", "g"},
        {"empty title", "", "c", "g", "TITLE: \n", "COMMENT: c\n", "", "c", "g"},
        {"group name ending in a colon", "t", "c", "inner wall:", "TITLE: t\n", "COMMENT: c\n",
         "t", "c", "inner wall:"},
    };
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/texts.kmsh";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m;
        m.title = c.title;
        m.comment = c.comment;
        fill<int>(m.face_groups, 1, 2, {1, 0});
        m.faces_names = strings({c.group});
        m.faces_thickness = doubles({0.5});
        ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_write(m, path));
        const std::string text = read_file_bytes(path);
        EXPECT_NE(std::string::npos, text.find(c.title_line));
        EXPECT_NE(std::string::npos, text.find(c.comment_line));
        // The writer changes only the file, never the record's own texts.
        EXPECT_EQ(c.group, m.faces_names[0]);
        KFL_Mesh back;
        ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read(back, path));
        EXPECT_EQ(c.title_back, back.title);
        EXPECT_EQ(c.comment_back, back.comment);
        EXPECT_EQ(c.group_back, back.faces_names[0]);
        // Writing the read-back record again must give the same bytes, even where the texts
        // changed on the way.
        ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_write(back, dir + "/again.kmsh"));
        EXPECT_EQ(text, read_file_bytes(dir + "/again.kmsh"));
    }
}

/* Every record the writer takes reads back as written; a text that would not (a group
 * named like a keyword of the file, whose line the reader would take for that keyword)
 * is refused by the writer, naming it, and nothing is written.  A title or comment that
 * is a keyword stands behind its own keyword and reads back. */
TEST(KflMeshKmsh, TextsLikeKeywordsReadBackOrAreRefused)
{
    struct Case {
        const char *name;
        const char *title;
        const char *comment;
        std::vector<std::string> face_names; /* two face groups */
        const char *fault;                   /* empty: written and read back */
    };
    // Each fault is matched as the start of the writer's message. A title or comment that looks
    // like a keyword is written. A group name that is a keyword with its colon, is empty, begins
    // with "#" or holds a tab is refused, as are a title beginning with "#" and a comment holding
    // a line end; a keyword without its colon passes as a name.
    static const Case cases[] = {
        {"a title like a keyword", "faces:", "TITLE:", {"a", "b"}, ""},
        {"one of two names like a keyword", "t", "c", {"left", "faces:"},
         "the name \"faces:\" of face group 1 is a keyword of the mesh file, which no name "
         "line may hold"},
        {"a name like the title keyword", "t", "c", {"TITLE:", "b"},
         "the name \"TITLE:\" of face group 0 is a keyword of the mesh file"},
        {"a name like the version line", "t", "c", {"a", "!VERSION:"},
         "the name \"!VERSION:\" of face group 1 is a keyword of the mesh file"},
        {"a name like a keyword without its colon", "t", "c", {"faces", "TITLE"}, ""},
        {"an empty name", "t", "c", {"a", ""},
         "the name \"\" of face group 1 is empty; a name is written as one word"},
        {"a name beginning with a hash", "t", "c", {"#hot", "b"},
         "the name \"#hot\" of face group 0 begins with \"#\""},
        {"a name with a tab", "t", "c", {"a\tb", "b"},
         "the name \"a\tb\" of face group 0 holds white space other than a blank"},
        {"a title beginning with a hash", "#1", "c", {"a", "b"},
         "the title \"#1\" begins with \"#\""},
        {"a comment with a line end", "t", "two\nlines", {"a", "b"},
         "the comment \"two\nlines\" holds white space other than a blank"},
    };
    const std::string dir = make_temp_dir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/names.kmsh";
        // The file is removed first, so the empty directory checked below shows that a refused
        // write leaves no file, and that nothing is left from an earlier case.
        remove(path.c_str());
        KFL_Mesh m;
        m.title = c.title;
        m.comment = c.comment;
        // Two face groups with ids 1 and 2, no members, width 3.
        fill<int>(m.face_groups, 2, 3, {1, 0, -1, 2, 0, -1});
        m.faces_names = strings({c.face_names[0].c_str(), c.face_names[1].c_str()});
        m.faces_thickness = doubles({0.5, 0.25});
        m.unchanged = false;
        std::string fault;
        const int code = kfl_mesh_write(m, path, fault);
        // A refused write leaves unchanged clear and is refused again when called without the
        // fault argument.
        if (*c.fault) {
            EXPECT_EQ(KFL_ERROR_FILE_FORMAT, code);
            EXPECT_EQ(0u, fault.find(c.fault)) << fault;
            EXPECT_EQ(0, entries_in(dir));
            EXPECT_FALSE(m.unchanged);
            EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_mesh_write(m, path));
            continue;
        }
        ASSERT_EQ(KFL_ERROR_NONE, code) << fault;
        EXPECT_EQ("", fault);
        KFL_Mesh back;
        ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read(back, path, fault)) << fault;
        EXPECT_EQ(describe(m), describe(back));
    }
}

TEST(KflMeshKmsh, ReadReplacesEverythingOfTheEarlierMesh)
{
    /* A file without title, line groups and neighbours read into a record that held
     * another mesh keeps nothing of it but its memory-only members. */
    const std::string path = make_temp_dir() + "/short.kmsh";
    std::string text = read_file_bytes(data_path("hand_written.kmsh"));
    // Without TITLE:, LINES: and FACESNCOMPUTED: the read still succeeds, and the title, line
    // groups and face flag take their empty defaults instead of what the record held before.
    text = replaced(text, "TITLE: Box_with_lid\n", "");
    text = replaced(text, "LINES: 3 1 \n", "");
    text = replaced(text, "FACESNCOMPUTED: 1\n", "");
    ASSERT_TRUE(write_file_bytes(path, text));
    KFL_Mesh m = known_mesh();
    m.title = "old title";
    m.spare_text = "own";
    kgl_matrix_resize(m.face_normals, 5, 3);
    ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read(m, path));
    EXPECT_EQ("", m.title);
    EXPECT_EQ(0, m.line_groups.rows);
    EXPECT_EQ(0, m.lines_names.count);
    EXPECT_EQ(0, m.lines_carea.count);
    EXPECT_FALSE(m.faces_neighbors_computed);
    // With the flag gone, the face neighbour table comes back as five rows of -1, although the
    // fixture's neighbour block is still in the file.
    ASSERT_EQ(5, m.faces_neighbors.rows);
    for (int f = 0; f < 5; f++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(-1, m.faces_neighbors(f, k));
    // spare_text and face_normals are not in the file and survive the read.
    EXPECT_EQ("own", m.spare_text);
    EXPECT_EQ(5, m.face_normals.rows);
    EXPECT_EQ(2, m.face_groups.rows);
}

TEST(KflMeshKmsh, UnreadableAndUnwritablePaths)
{
    const std::string dir = make_temp_dir();
    KFL_Mesh m = known_mesh();
    const std::string before = describe(m);
    std::string fault;
    // A missing file and a directory both fail as read errors and leave the record as it was.
    EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_mesh_read(m, dir + "/missing.kmsh", fault));
    EXPECT_EQ(KFL_ERROR_FILE_READ, kfl_mesh_read(m, dir));
    EXPECT_EQ(before, describe(m));
    m.unchanged = false;
    // Writing into a missing directory or onto a directory fails as a write error and does not
    // mark the record unchanged.
    EXPECT_EQ(KFL_ERROR_FILE_WRITE, kfl_mesh_write(m, dir + "/no/such/dir/x.kmsh"));
    EXPECT_EQ(KFL_ERROR_FILE_WRITE, kfl_mesh_write(m, dir));
    EXPECT_FALSE(m.unchanged);
}

TEST(KflMeshKmsh, FileWithoutAnyMeshKeywordIsNotAMeshFile)
{
    /* Text that happens to be readable must not pass as an empty mesh: whoever reads it
     * would replace a model by nothing, or fail later for a reason that is not the file. */
    struct Case { const char *name; const char *text; };
    // None of these texts holds a mesh keyword, so each must be refused with a fault beginning
    // "not a mesh file" instead of reading as an empty mesh; the wrong-case text shows that
    // keywords match only in their own case.
    static const Case kCases[] = {
        {"empty file", ""},
        {"plain text", "this is not a mesh\n"},
        {"blank and comment lines with CRLF", " \r\n# MESH VALUES\r\n\r\n"},
        {"keywords in the wrong case", "title: x\nNodes: 0 0\n"},
        {"binary bytes", "\x7f" "ELF\x02\x01\x01"},
    };
    const std::string dir = make_temp_dir();
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/text.kmsh";
        ASSERT_TRUE(write_file_bytes(path, c.text));
        KFL_Mesh m = known_mesh();
        m.file_name = "earlier.kmsh";
        const std::string before = describe(m);
        std::string fault;
        EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_mesh_read(m, path, fault));
        EXPECT_EQ(0u, fault.find("not a mesh file")) << fault;
        EXPECT_EQ(before, describe(m));
        EXPECT_EQ("earlier.kmsh", m.file_name);
    }
}

/* A file is a mesh only when it holds the size key NODES: with two numbers, which the
 * writer always writes.  A text that merely holds a word of the mesh file -- the solver's
 * log says "Number of nodes:" -- would otherwise read as an empty mesh. */
TEST(KflMeshKmsh, FileWithoutTheNodesSizeKeyIsNotAMeshFile)
{
    const std::string dir = make_temp_dir();
    const std::string hand = read_file_bytes(data_path("hand_written.kmsh"));
    // Three faults, by how far a text gets: no keyword at all, keywords but no NODES: size key,
    // and NODES: without two numbers.
    const std::string none = "not a mesh file: it holds none of the mesh file's keywords "
                             "(TITLE:, NODES:, nodes:, ...)";
    const std::string no_key = "not a mesh file: it holds no size key NODES:";
    const std::string no_numbers = "not a mesh file: NODES: does not hold two numbers";
    // The result and problem files of the plate example must be refused as well.
    const std::string examples = std::string(KLS_SOURCE_DIR) + "/examples/plate/";
    struct Case { const char *name; std::string text; std::string fault; };
    const Case cases[] = {
        /* its "Number of nodes:" is no keyword: a keyword begins its line */
        {"the solver's log", read_file_bytes(data_path("plate.klog")), none},
        {"a text with one keyword", "Sizes of the part\r\nnodes: 12\r\n", no_key},
        {"a title alone", "TITLE:", no_key},
        {"a mesh cut before its NODES: line", hand.substr(0, hand.find("NODES:")), no_key},
        {"NODES: without numbers", "TITLE: t\nNODES:\nnodes:\n", no_numbers},
        {"NODES: with one number", "NODES: 5\n", no_numbers},
        {"the results file", read_file_bytes(examples + "plate.kres"), none},
        {"the problem file", read_file_bytes(examples + "plate.kprb"), none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case must carry text, so a fixture that read back empty cannot pass as the
        // empty-file case.
        ASSERT_FALSE(c.text.empty());
        const std::string path = dir + "/text.kmsh";
        ASSERT_TRUE(write_file_bytes(path, c.text));
        KFL_Mesh m = known_mesh();
        m.file_name = "earlier.kmsh";
        const std::string before = describe(m);
        std::string fault;
        EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_mesh_read(m, path, fault));
        EXPECT_EQ(c.fault, fault);
        EXPECT_EQ(before, describe(m));
        EXPECT_EQ("earlier.kmsh", m.file_name);
        // The solver's read must refuse the same texts with the same fault.
        KFL_Mesh solver;
        EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_mesh_read_for_solver(solver, path, fault));
        EXPECT_EQ(c.fault, fault);
    }
}

/* The keyword search skips comment lines: a comment line with NODES: and two numbers is
 * no size key, so a text that holds it only there is no mesh. */
TEST(KflMeshKmsh, CommentLineHoldingNodesIsNoSizeKey)
{
    struct Case { const char *name; const char *text; const char *fault; };
    // A comment line counts for nothing, even when indented or ended by "\r\n". With only comments
    // the fault is the no-keyword one; with a TITLE: line in front it is the missing size key.
    const Case cases[] = {
        {"no nodes", "# NODES: 0 0\n",
         "not a mesh file: it holds none of the mesh file's keywords (TITLE:, NODES:, nodes:, ...)"},
        {"eight nodes after a line of text", "a log line\n# NODES: 8 3\n",
         "not a mesh file: it holds none of the mesh file's keywords (TITLE:, NODES:, nodes:, ...)"},
        {"a title in front of a commented size key", "TITLE: t\n  # NODES: 8 3\r\n",
         "not a mesh file: it holds no size key NODES:"},
    };
    const std::string path = make_temp_dir() + "/commented.kmsh";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file_bytes(path, c.text));
        KFL_Mesh m;
        std::string fault;
        EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_mesh_read(m, path, fault));
        EXPECT_EQ(c.fault, fault);
    }
}

TEST(KflMeshKmsh, MeshesWithoutNodesStillRead)
{
    /* What the writer makes of an empty record, and a file whose only keyword is its
     * first word, the size key NODES: with two zeros, are meshes: empty ones. */
    const std::string dir = make_temp_dir();
    KFL_Mesh empty;
    ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_write(empty, dir + "/written.kmsh"));
    // The smallest text that is a mesh: one size key with two zeros.
    ASSERT_TRUE(write_file_bytes(dir + "/sizes.kmsh", "NODES: 0 0\r\n"));
    for (const char *name : {"written.kmsh", "sizes.kmsh"}) {
        SCOPED_TRACE(name);
        KFL_Mesh m = known_mesh();
        std::string fault;
        // Each read replaces the known mesh with an empty one and records the path it came from.
        EXPECT_EQ(KFL_ERROR_NONE, kfl_mesh_read(m, dir + "/" + name, fault)) << fault;
        EXPECT_EQ(0, m.nodes.rows);
        EXPECT_EQ(0, m.faces_all.rows);
        EXPECT_EQ(dir + "/" + name, m.file_name);
    }
}

/* ---- malformed files ---------------------------------------------------------------------- */

struct BadCase {
    const char *name;
    const char *from; /* text of hand_written.kmsh ... */
    const char *to;   /* ... replaced by this */
    // The text the fault must begin with: the keyword of the refused size key or block, preceded
    // by its line where the case expects one.
    const char *table;
    // Applied after the first replacement; an empty to2 deletes from2.
    const char *from2; /* a second replacement, or null */
    const char *to2;
};

// Each case changes hand_written.kmsh in one or two places. Bad counts and widths, ids and
// neighbours outside their tables, missing or short blocks, and words that are not numbers must
// all be refused; a huge size can pass its size key and be refused at its block, as the lower-case
// keywords show. In "fewer faces than the neighbours name" the last face row goes with the count,
// so only the neighbour that names face 4 is out of range.
static const BadCase kBadCases[] = {
    {"negative node count", "NODES: 5 3 ", "NODES: -5 3 ", "NODES:", nullptr, nullptr},
    {"negative column count", "LINES_A: 1 2 ", "LINES_A: 1 -2 ", "LINES_A:", nullptr, nullptr},
    {"huge node count", "NODES: 5 3 ", "NODES: 2000000000 3 ", "nodes:", nullptr, nullptr},
    {"huge group block", "FACES: 5 2 ", "FACES: 2000000000 2000000000 ", "faces:",
     nullptr, nullptr},
    {"huge neighbour table", "FACES_A: 5 3 ", "FACES_A: 1431655765 3 ", "faces_all:",
     nullptr, nullptr},
    {"node table of two columns", "NODES: 5 3 ", "NODES: 5 2 ", "NODES:", nullptr, nullptr},
    {"size key of one number", "LINES_A: 1 2 ", "LINES_A: 1 ", "LINES_A:", nullptr, nullptr},
    {"more faces than the block", "FACES_A: 5 3 ", "FACES_A: 6 3 ", "faces_all:", nullptr, nullptr},
    {"fewer faces than the neighbours name", "FACES_A: 5 3 ", "FACES_A: 4 3 ",
     "faces_neighbors:", "1 4 2 \nlines_all:", "lines_all:"},
    {"node id past the nodes", "1 4 2 \n", "1 5 2 \n", "faces_all:", nullptr, nullptr},
    {"negative node id", "bodies_all: 0 1 2 3 ", "bodies_all: 0 -1 2 3 ", "bodies_all:",
     nullptr, nullptr},
    {"group width below 2", "LINES: 3 1 ", "LINES: 1 1 ", "LINES:", nullptr, nullptr},
    {"member count above the width", "10 11 \n3 2 \n", "10 11 \n3 4 \n", "faces:",
     nullptr, nullptr},
    {"negative member count", "10 11 \n3 2 \n", "10 11 \n-1 2 \n", "faces:", nullptr, nullptr},
    {"member id past the faces", "0 3 \n1 4 \n2 -1 ", "0 3 \n1 9 \n2 -1 ", "faces:",
     nullptr, nullptr},
    {"face neighbours flag without block",
     "faces_neighbors:\n2 3 1 \n3 2 0 \n1 3 0 \n2 0 4 \n-1 -1 3 \n", "", "faces_neighbors:",
     nullptr, nullptr},
    {"body neighbours flag without block", "BODIESNCOMPUTED: 0\n", "BODIESNCOMPUTED: 1\n",
     "bodies_neighbors:", "bodies_neighbors: 0 0 0 0 \n", ""},
    {"body neighbour past the bodies", "BODIESNCOMPUTED: 0\n", "BODIESNCOMPUTED: 1\n",
     "bodies_neighbors:", "bodies_neighbors: 0 0 0 0 ", "bodies_neighbors: 0 1 -1 0 "},
    {"neighbour past the faces", "-1 -1 3 \n", "-1 -1 5 \n", "faces_neighbors:", nullptr, nullptr},
    {"neighbour below -1", "-1 -1 3 \n", "-2 -1 3 \n", "faces_neighbors:", nullptr, nullptr},
    {"nodes block cut short", "0.000000e+00 0.000000e+00 1.000000e+00 \n", "", "nodes:",
     nullptr, nullptr},
    {"coordinate not a number", "2.5e-1 2.500000e-01", "2.5e-1 x.5", "line 31: nodes:", nullptr,
     nullptr},
    {"face row cut short", "0 3 2 \n1 2 3 \n", "0 3 2 \n1 2 \n", "faces_all:", nullptr, nullptr},
    {"thickness not a number", "2.5e-003", "thick", "line 47: faces_thickness:", nullptr,
     nullptr},
    {"thickness missing", "faces_thickness:\n1.000000e-03 \n2.5e-003\n", "",
     "faces_thickness:", nullptr, nullptr},
    {"names missing", "lines_names: wire\n", "", "lines_names:", nullptr, nullptr},
    {"group block missing", "lines:\n5 \n1 \n0 \n", "", "lines:", nullptr, nullptr},
    {"file cut in the last block", "points:\n2 \n2 \n0 \n1 \n", "points:\n2 \n2 \n", "points:",
     nullptr, nullptr},
};

TEST(KflMeshKmsh, MalformedFilesGiveCode6AndLeaveTheRecord)
{
    const std::string dir = make_temp_dir();
    const std::string good = read_file_bytes(data_path("hand_written.kmsh"));
    for (const BadCase &c : kBadCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/bad.kmsh";
        std::string text = replaced(good, c.from, c.to);
        if (c.from2)
            text = replaced(text, c.from2, c.to2);
        ASSERT_TRUE(write_file_bytes(path, text));
        // A record with a changed title, a clear unchanged flag and its own file name: a refused
        // read must leave these, and the rest of the record, exactly as they were.
        KFL_Mesh m = known_mesh();
        m.title = "kept";
        m.unchanged = false;
        m.file_name = "earlier.kmsh";
        const std::string before = describe(m);
        std::string fault;
        EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_mesh_read(m, path, fault));
        EXPECT_EQ(before, describe(m));
        EXPECT_EQ("earlier.kmsh", m.file_name);
        EXPECT_FALSE(m.unchanged);
        EXPECT_EQ(0u, fault.find(c.table)) << fault;
    }
}

/* A table's bad cell is named by its line, row, column and word: the first one the
 * reader meets.  The int minimum is a value like any other; a missing value names the
 * keyword that the row met, or the end of the file. */
TEST(KflMeshKmsh, BadCellsAreNamedByLineRowAndWord)
{
    struct Case {
        const char *name;
        const char *from;
        const char *to;
        const char *fault;
    };
    // Numbers are read before node ids are checked, so the int minimum is taken as a value and
    // refused only later, as an id past the 5 nodes. A word anywhere in the table is therefore
    // named first, and of two words the first in file order wins. A missing value names what the
    // reader met in its place: the next keyword, or the end of the file when the last value is
    // commented out.
    static const Case cases[] = {
        {"word in the last face row", "1 4 2 \n", "1 4 two \n",
         "line 56: faces_all: row 4, column 2 \"two\" is not a number"},
        {"word in a face row", "0 1 3 \n", "0 x 3 \n",
         "line 53: faces_all: row 1, column 1 \"x\" is not a number"},
        {"the int minimum spelled out", "0 1 3 \n", "0 1 -2147483648 \n",
         "faces_all: row 1, column 2 holds node id -2147483648; the mesh has 5 nodes"},
        {"the int minimum before a word", "0 2 1 \n0 1 3 \n", "0 2 -2147483648 \n0 x 3 \n",
         "line 53: faces_all: row 1, column 1 \"x\" is not a number"},
        {"a word before the int minimum", "0 2 1 \n0 1 3 \n", "0 x 1 \n0 1 -2147483648 \n",
         "line 52: faces_all: row 0, column 1 \"x\" is not a number"},
        {"word in a group block", "points:\n2 \n2 \n0 \n1", "points:\n2 \n2 \nnone \n1",
         "line 78: points: row 2, column 0 \"none\" is not a number"},
        {"sign without a number", "2.5e-1 2.500000e-01 -7.5E+00 ", "2.5e-1 2.500000e-01 - ",
         "line 31: nodes: row 4, column 2 \"-\" is not a number"},
        {"coordinate not a number", "1.0 0 0\n", "1.0 0 zero\n",
         "line 26: nodes: row 1, column 2 \"zero\" is not a number"},
        {"a value missing before the next keyword", "2.5e-1 2.500000e-01 -7.5E+00 ",
         "2.5e-1 2.500000e-01", "nodes: row 4, column 2 is missing before \"faces_neighbors:\""},
        {"a value missing at the end of the file", "points:\n2 \n2 \n0 \n1 \n",
         "points:\n2 \n2 \n0 \n# 1\n",
         "points: row 3, column 0 is missing at the end of the file"},
    };
    const std::string dir = make_temp_dir();
    const std::string good = read_file_bytes(data_path("hand_written.kmsh"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/cells.kmsh";
        ASSERT_TRUE(write_file_bytes(path, replaced(good, c.from, c.to)));
        KFL_Mesh m;
        std::string fault;
        EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_mesh_read(m, path, fault));
        EXPECT_EQ(c.fault, fault);
    }
}

/* The solver's read leaves a neighbour table of a clear flag empty and reads everything
 * else as the full read does, a table of a set flag included. */
TEST(KflMeshKmsh, SolverReadSkipsOnlyFillerNeighbours)
{
    const std::string dir = make_temp_dir();
    const std::string good = read_file_bytes(data_path("hand_written.kmsh"));
    // The second text clears the face flag; the body flag is clear in both texts.
    const std::string flags_clear = replaced(good, "FACESNCOMPUTED: 1", "FACESNCOMPUTED: 0");
    for (const std::string &text : {good, flags_clear}) {
        const std::string path = dir + "/solver.kmsh";
        ASSERT_TRUE(write_file_bytes(path, text));
        KFL_Mesh full, solver;
        std::string fault;
        ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read(full, path, fault)) << fault;
        ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read_for_solver(solver, path, fault)) << fault;
        // The solver's read leaves bodies_neighbors empty where the full read keeps the file's row
        // of -1.
        EXPECT_EQ(0, solver.bodies_neighbors.rows);
        EXPECT_EQ(1, full.bodies_neighbors.rows);
        const bool faces = full.faces_neighbors_computed;
        EXPECT_EQ(faces ? 5 : 0, solver.faces_neighbors.rows);
        EXPECT_EQ(5, full.faces_neighbors.rows);
        // With the neighbour tables copied over, every other table and text must match the full
        // read.
        solver.bodies_neighbors = full.bodies_neighbors;
        solver.faces_neighbors = full.faces_neighbors;
        EXPECT_EQ(describe(full), describe(solver));
    }
}

/* ---- mistakes of a hand-written file ------------------------------------------------------ */

/* A tetrahedron with two of its faces, a line and a point, one line of the file a string
 * (the comment gives its number).  Face group 0 is {0}, face group 1 is {0, 1}. */
static const char *const kSmallMesh[] = {
    "!VERSION: 1.0.0",                       /* 1 */
    "# a tetrahedron with two of its faces", /* 2 */
    "TITLE: small",                          /* 3 */
    "COMMENT: no_comment",                   /* 4 */
    "FACESNCOMPUTED: 1",                     /* 5 */
    "BODIESNCOMPUTED: 0",                    /* 6 */
    "NODES: 4 3",                            /* 7 */
    "BODIES_A: 1 4",                         /* 8 */
    "FACES_A: 2 3",                          /* 9 */
    "LINES_A: 1 2",                          /* 10 */
    "POINTS_A: 1 1",                         /* 11 */
    "BODIES: 3 1",                           /* 12 */
    "FACES: 4 2",                            /* 13 */
    "LINES: 3 1",                            /* 14 */
    "POINTS: 3 1",                           /* 15 */
    "nodes:",                                /* 16 */
    "0 0 0",                                 /* 17 */
    "1 0 0",                                 /* 18 */
    "0 1 0",                                 /* 19 */
    "0 0 1",                                 /* 20 */
    "faces_neighbors:",                      /* 21 */
    "1 -1 -1",                               /* 22 */
    "0 -1 -1",                               /* 23 */
    "bodies_names: solid",                   /* 24 */
    "faces_names:",                          /* 25 */
    "base",                                  /* 26 */
    "base_and_side",                         /* 27 */
    "lines_names: wire",                     /* 28 */
    "points_names: probe",                   /* 29 */
    "faces_thickness:",                      /* 30 */
    "0",                                     /* 31 */
    "0.001",                                 /* 32 */
    "lines_carea: 1e-6",                     /* 33 */
    "points_volume: 3e-9",                   /* 34 */
    "bodies_all: 0 1 2 3",                   /* 35 */
    "faces_all:",                            /* 36 */
    "0 2 1",                                 /* 37 */
    "0 1 3",                                 /* 38 */
    "lines_all: 0 3",                        /* 39 */
    "points_all: 2",                         /* 40 */
    "bodies:",                               /* 41 */
    "7",                                     /* 42 */
    "1",                                     /* 43 */
    "0",                                     /* 44 */
    "faces:",                                /* 45 */
    "10 11",                                 /* 46 */
    "1 2",                                   /* 47 */
    "0 0",                                   /* 48 */
    "-1 1",                                  /* 49 */
    "lines:",                                /* 50 */
    "5",                                     /* 51 */
    "1",                                     /* 52 */
    "0",                                     /* 53 */
    "points:",                               /* 54 */
    "2",                                     /* 55 */
    "1",                                     /* 56 */
    "0",                                     /* 57 */
};

/* The small mesh with its line `line` (from 1) replaced by `to`, which may hold further
 * lines; lines end in eol. */
static std::string small_mesh(int line, const std::string &to, const char *eol)
{
    // Every line of the result ends in eol, the lines inside a replacement too; a line number
    // outside the table's lines replaces nothing.
    std::string text;
    const int lines = (int)(sizeof kSmallMesh / sizeof kSmallMesh[0]);
    for (int i = 1; i <= lines; i++) {
        std::string own = i == line ? to : std::string(kSmallMesh[i - 1]);
        // The search resumes behind the inserted eol, so the '\n' inside an inserted "\r\n" is not
        // replaced again.
        const size_t step = std::string(eol).size();
        for (size_t at = own.find('\n'); at != std::string::npos; at = own.find('\n', at + step))
            own.replace(at, 1, eol);
        text += own + eol;
    }
    return text;
}

/* Each mistake was read as another mesh, or refused without its line and word; the
 * reader now refuses it with a fault that begins with the line, the keyword and the
 * word.  Rows counted from 0. */
struct MistakeCase {
    const char *name;
    // Extra lines in the replacement shift the numbers of all later lines, and the expected faults
    // count with that shift.
    int line;         /* the line of kSmallMesh replaced ... */
    const char *to;   /* ... by this */
    // The refusal must begin with this text; the message may go on after it.
    const char *fault;
};

static const MistakeCase kMistakes[] = {
    /* a keyword given twice: the last one used to win */
    {"a second nodes: table", 57, "0\nnodes:\n0 0 0\n1 0 0\n0 1 0\n0 0 1",
     "lines 16 and 58: nodes: is given twice"},
    {"a size key twice", 8, "BODIES_A: 1 4\nNODES: 4 3", "lines 7 and 9: NODES: is given twice"},
    {"a title twice", 4, "TITLE: other\nCOMMENT: no_comment",
     "lines 3 and 4: TITLE: is given twice"},
    {"the version line twice", 57, "0\n!VERSION: 1.0.0",
     "lines 1 and 58: !VERSION: is given twice"},
    /* a table value that is not one whole number of its kind */
    {"a decimal comma in a coordinate", 19, "0,1 1 0",
     "line 19: nodes: row 2, column 0 \"0,1\" is not a number"},
    /* a comma that joins two values leaves the block a word short: the word is named */
    {"a comma between two coordinates", 19, "0,1 0",
     "line 19: nodes: row 2, column 0 \"0,1\" is not a number"},
    {"a comma between two node ids", 37, "0,2 1",
     "line 37: faces_all: row 0, column 0 \"0,2\" is not a number"},
    {"a comma between two group ids", 46, "10,11",
     "line 46: faces: row 0, column 0 \"10,11\" is not a number"},
    {"a comma between two neighbours", 23, "0,-1 -1",
     "line 23: faces_neighbors: row 1, column 0 \"0,-1\" is not a number"},
    {"a Fortran exponent", 20, "0 0 5d-1",
     "line 20: nodes: row 3, column 2 \"5d-1\" is not a number"},
    {"a unit glued to a coordinate", 18, "1 0 0m",
     "line 18: nodes: row 1, column 2 \"0m\" is not a number"},
    {"a digit separator", 18, "1_000 0 0",
     "line 18: nodes: row 1, column 0 \"1_000\" is not a number"},
    {"not a number", 17, "nan 0 0", "line 17: nodes: row 0, column 0 \"nan\" is not a number"},
    {"a coordinate beyond the doubles", 20, "0 0 1e400",
     "line 20: nodes: row 3, column 2 \"1e400\" is not a number"},
    {"a hexadecimal node id", 40, "points_all: 0x2",
     "line 40: points_all: row 0, column 0 \"0x2\" is not a number"},
    {"a half node id", 38, "0 1 2.5", "line 38: faces_all: row 1, column 2 \"2.5\" is not an integer"},
    {"a node id beyond the int range", 37, "0 2 4294967297",
     "line 37: faces_all: row 0, column 2 \"4294967297\" is not an integer"},
    {"a neighbour with a fraction", 22, "1 -1 -1.5",
     "line 22: faces_neighbors: row 0, column 2 \"-1.5\" is not an integer"},
    {"a group id with a fraction", 46, "10 11.5",
     "line 46: faces: row 0, column 1 \"11.5\" is not an integer"},
    {"a fourth node on a face row", 38, "0 1 3 2",
     "line 38: faces_all: row 1 holds the further number \"2\" behind its 3 columns"},
    {"a second member on a row of a group block", 44, "0 0",
     "line 44: bodies: row 2 holds the further number \"0\" behind its 1 columns"},
    /* size keys and flags */
    {"a third number on a size key", 9, "FACES_A: 2 3 3",
     "line 9: FACES_A: holds a third number \"3\"; a size key holds two"},
    {"a fractional node count", 7, "NODES: 4.5 3", "line 7: NODES: \"4.5\" is not an integer"},
    {"a count with a unit glued to it", 12, "BODIES: 3 1x",
     "line 12: BODIES: \"1x\" is not a number"},
    {"a flag of one and a half", 5, "FACESNCOMPUTED: 1.5",
     "line 5: FACESNCOMPUTED: \"1.5\" is not an integer"},
    {"a second number on a flag", 6, "BODIESNCOMPUTED: 0 1",
     "line 6: BODIESNCOMPUTED: \"0\" is followed by a second number \"1\""},
    /* per-group value lists: one number a line */
    {"two thicknesses on one line", 31, "0 0.001",
     "line 31: faces_thickness: \"0\" is followed by a second number \"0.001\""},
    {"a decimal comma in a thickness", 32, "0,001",
     "line 32: faces_thickness: \"0,001\" is not a number"},
    {"an infinite thickness", 31, "inf", "line 31: faces_thickness: \"inf\" is not a number"},
    {"a unit glued to a volume", 34, "points_volume: 3e-9m3",
     "line 34: points_volume: \"3e-9m3\" is not a number"},
    /* group blocks and tables that disagree with their counts */
    {"a member behind the member count", 49, "1 1",
     "line 49: faces: group 0 has the member count 1, but its slot 1 holds 1 instead of -1"},
    {"another filler behind the member count", 49, "-2 1",
     "line 49: faces: group 0 has the member count 1, but its slot 1 holds -2 instead of -1"},
    {"a third face row", 38, "0 1 3\n1 2 3",
     "line 39: faces_all: row 2 \"1 2 3\" is beyond the 2 rows FACES_A: gives"},
    {"a fifth node", 20, "0 0 1\n1 1 1",
     "line 21: nodes: row 4 \"1 1 1\" is beyond the 4 rows NODES: gives"},
    {"a second body below the keyword's line", 35, "bodies_all: 0 1 2 3\n0 1 2 3",
     "line 36: bodies_all: row 1 \"0 1 2 3\" is beyond the 1 rows BODIES_A: gives"},
    {"a second line behind a comment", 39, "lines_all: 0 3\n# the second wire\n1 2",
     "line 41: lines_all: row 1 \"1 2\" is beyond the 1 rows LINES_A: gives"},
    {"a point table without its size key", 11, "# no points",
     "line 40: points_all: row 0 \"2\" is beyond the 0 rows POINTS_A: gives"},
    /* names: one word a line, as many as the groups; a keyword's line is never a name */
    {"a names list one short", 27, "",
     "line 25: faces_names: holds 1 names, but FACES: gives 2 groups"},
    {"a names list one short behind a comment", 27, "# base_and_side",
     "line 25: faces_names: holds 1 names, but FACES: gives 2 groups"},
    {"a name of two words", 27, "base and_side",
     "line 27: faces_names: the name line \"base and_side\" holds 2 words; a group name is one "
     "word, with _ for a blank"},
    {"a name of two words on the keyword's line", 24, "bodies_names: solid part",
     "line 24: bodies_names: the name line \"solid part\" holds 2 words"},
    /* a byte-order mark is stepped over at the file's start only */
    {"a byte-order mark before a keyword", 21, "\xEF\xBB\xBF" "faces_neighbors:",
     "line 21: a byte-order mark (U+FEFF, the bytes EF BB BF) stands inside the file; only the "
     "file's start may hold one"},
    {"a byte-order mark inside a name", 26, "ba\xEF\xBB\xBFse",
     "line 26: a byte-order mark (U+FEFF, the bytes EF BB BF) stands inside the file"},
};

TEST(KflMeshKmsh, MistakesAreRefusedWithTheirLineKeywordAndWord)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/mistake.kmsh";
    for (const MistakeCase &c : kMistakes) {
        // Both line ends must give the same fault with the same line numbers.
        for (const char *eol : {"\n", "\r\n"}) {
            SCOPED_TRACE(std::string(c.name) + (eol[1] ? " with CRLF" : ""));
            ASSERT_TRUE(write_file_bytes(path, small_mesh(c.line, c.to, eol)));
            KFL_Mesh m = known_mesh();
            m.file_name = "earlier.kmsh";
            m.unchanged = false;
            const std::string before = describe(m);
            std::string fault;
            EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_mesh_read(m, path, fault));
            EXPECT_EQ(0u, fault.find(c.fault)) << fault;
            EXPECT_EQ(before, describe(m));
            EXPECT_EQ("earlier.kmsh", m.file_name);
            EXPECT_FALSE(m.unchanged);
            // The solver's read must refuse the same mistakes with the same fault.
            KFL_Mesh solver;
            EXPECT_EQ(KFL_ERROR_FILE_FORMAT, kfl_mesh_read_for_solver(solver, path, fault));
            EXPECT_EQ(0u, fault.find(c.fault)) << fault;
        }
    }
}

/* What a user may write and still have read: the number forms of the classic locale, an
 * integer field spelled as a number that names an integer, a unit or comment behind a
 * row, and a keyword repeated inside a comment line. */
TEST(KflMeshKmsh, HandWrittenFormsStillRead)
{
    struct Case {
        const char *name;
        int line;
        const char *to;
        double x1;      /* nodes: row 1, column 0 read back */
        int point_node; /* points_all: row 0 read back */
    };
    static const Case cases[] = {
        {"as written", 0, "", 1, 2},
        {"upper-case exponent", 18, "5E2 0 0", 500, 2},
        {"exponent behind a point", 18, "5.e2 0 0", 500, 2},
        {"no digit before the point", 18, ".5e3 0 0", 500, 2},
        {"a plus sign", 18, "+500 0 0", 500, 2},
        {"a point without decimals", 18, "500. 0 0", 500, 2},
        {"a signed exponent", 18, "5e+2 0 0", 500, 2},
        {"a unit word behind the row", 18, "500 0 0 m", 500, 2},
        {"a comment behind the row", 18, "500 0 0 # was 400 300", 500, 2},
        {"an integer with a zero fraction", 40, "points_all: 2.0", 1, 2},
        {"an integer with an exponent", 40, "points_all: 2e0", 1, 2},
        {"an integer with a plus sign", 40, "points_all: +2", 1, 2},
        {"a size with a zero fraction", 11, "POINTS_A: 1.0 1", 1, 2},
        {"a size key again in a comment", 2, "# FACES_A: 3 3 was the old size", 1, 2},
        {"a table keyword again in a comment", 2, "# nodes: 0 0 0", 1, 2},
        {"blank and comment lines in a list", 31, "\n# the base\n0\n \n# the side", 1, 2},
        {"a merge's filler behind a member count", 49, "-9 1", 1, 2},
        {"an addition's filler behind a member count", 49, "0 1", 1, 2},
        {"a byte-order mark at the file's start", 1, "\xEF\xBB\xBF!VERSION: 1.0.0", 1, 2},
        {"a comment behind a name", 27, "base_and_side # the second group", 1, 2},
        {"a name like a keyword without its colon", 26, "faces", 1, 2},
    };
    const std::string path = make_temp_dir() + "/forms.kmsh";
    for (const Case &c : cases) {
        for (const char *eol : {"\n", "\r\n"}) {
            SCOPED_TRACE(std::string(c.name) + (eol[1] ? " with CRLF" : ""));
            ASSERT_TRUE(write_file_bytes(path, small_mesh(c.line, c.to, eol)));
            KFL_Mesh m;
            std::string fault;
            ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read(m, path, fault)) << fault;
            EXPECT_EQ(c.x1, m.nodes(1, 0));
            EXPECT_EQ(c.point_node, m.points_all(0, 0));
            EXPECT_EQ(2, m.faces_all.rows);
            ASSERT_EQ(2, m.face_groups.rows);
            EXPECT_EQ(0.001, m.faces_thickness[1]);
            EXPECT_EQ(1, m.face_groups(1, 3));
        }
    }
}

/* A group that lists an element twice, as a group merge leaves it, reads in both readers
 * as it stands (calmor refuses it as a case). */
TEST(KflMeshKmsh, AMemberListedTwiceReads)
{
    const std::string path = make_temp_dir() + "/twice.kmsh";
    ASSERT_TRUE(write_file_bytes(path, small_mesh(49, "-1 0", "\n")));
    KFL_Mesh m, solver;
    std::string fault;
    ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read(m, path, fault)) << fault;
    ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read_for_solver(solver, path, fault)) << fault;
    for (const KFL_Mesh *read : {&m, &solver}) {
        ASSERT_EQ(2, read->face_groups.rows);
        EXPECT_EQ(2, read->face_groups(1, 1));
        EXPECT_EQ(0, read->face_groups(1, 2));
        EXPECT_EQ(0, read->face_groups(1, 3));
    }
}

/* The record with -1 behind every group's member count, as the writer stores it. */
static KFL_Mesh with_written_fillers(KFL_Mesh m)
{
    // The record is taken by value. In each row every cell from column 2 + count onward becomes
    // -1, and std::max keeps a negative count from starting the loop before the members.
    for (KGL_IntegerMatrix *groups : {&m.body_groups, &m.face_groups, &m.line_groups,
                                      &m.point_groups})
        for (int r = 0; r < groups->rows; r++)
            for (int i = std::max(0, (*groups)(r, 1)); i + 2 < groups->cols; i++)
                (*groups)(r, i + 2) = -1;
    return m;
}

/* Every edit's record, fillers and repeated members included, reads back as written. */
TEST(KflMeshKmsh, EditedMeshesReadBack)
{
    struct Case {
        const char *name;
        void (*edit)(KFL_Mesh &);
    };
    // A merge writes -9 behind a count, and the last case puts 0 there; the writer stores -1 in
    // these cells, so the expected record is the edited one passed through with_written_fillers.
    static const Case cases[] = {
        {"face groups merged, a face in both", [](KFL_Mesh &m) {
             kfl_mesh_face_groups_merge(m, 0, 1);
         }},
        {"face groups merged the other way", [](KFL_Mesh &m) {
             kfl_mesh_face_groups_merge(m, 1, 0);
         }},
        {"a face added", [](KFL_Mesh &m) { kfl_mesh_face_add(m, 0, 3, 4); }},
        {"a line added", [](KFL_Mesh &m) { kfl_mesh_line_add(m, 0, 4); }},
        {"a point added", [](KFL_Mesh &m) { kfl_mesh_point_add(m, 3); }},
        {"an earlier addition's filler", [](KFL_Mesh &m) { m.face_groups(1, 4) = 0; }},
    };
    const std::string dir = make_temp_dir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Mesh m = known_mesh();
        m.face_groups(1, 2) = 0; /* face 0 also in the lid group */
        {
            OutputCapture quiet;
            c.edit(m);
        }
        const std::string path = dir + "/edited.kmsh";
        std::string fault;
        ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_write(m, path, fault)) << fault;
        KFL_Mesh back;
        ASSERT_EQ(KFL_ERROR_NONE, kfl_mesh_read(back, path, fault)) << fault;
        EXPECT_EQ(describe(with_written_fillers(m)), describe(back));
    }
}

/* The files a user starts from read as they are. */
TEST(KflMeshKmsh, ShippedMeshesRead)
{
    const std::string source = KLS_SOURCE_DIR;
    // One fixture, plus every .kmsh file one level inside each subdirectory of examples; entries
    // beginning with '.' and entries that do not open as a directory are skipped.
    std::vector<std::string> paths = {source + "/tests/data/calmor/hand_written_case/bar.kmsh"};
    DIR *examples = opendir((source + "/examples").c_str());
    ASSERT_NE(nullptr, examples);
    while (dirent *entry = readdir(examples)) {
        const std::string dir = source + "/examples/" + entry->d_name;
        if (entry->d_name[0] == '.')
            continue;
        DIR *files = opendir(dir.c_str());
        if (!files)
            continue;
        while (dirent *file = readdir(files)) {
            const std::string name = file->d_name;
            // The length test keeps a file named only ".kmsh" out and keeps compare inside the
            // name.
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".kmsh") == 0)
                paths.push_back(dir + "/" + name);
        }
        closedir(files);
    }
    closedir(examples);
    // More than one path means at least one example file was found besides the fixture.
    ASSERT_GT(paths.size(), 1u);
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        KFL_Mesh m;
        std::string fault;
        EXPECT_EQ(KFL_ERROR_NONE, kfl_mesh_read(m, path, fault)) << fault;
    }
}

} // namespace
