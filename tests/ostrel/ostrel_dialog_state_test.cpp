/*
 * ostrel_dialog_state_test.cpp -- what the open and properties dialogs decide: the pending
 * names, loading the choice (a bad file keeps the model; a load that runs out of memory
 * keeps it too, or ends the viewer with the sized out-of-memory line), the shared working
 * copy of the properties and what Apply writes; the help pages' texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "capture.h"
#include "kgl_alloc.h"
#include "ostrel_dialog_state.h"
#include "ostrel_help_text.h"
#include "ostrel_model.h"
#include "ostrel_process.h"
#include "ostrel_scene.h"
#include "ostrel_test_support.h"

TEST(OstrelDialogState, OpenLoadsTheChoiceAndABadFileKeepsTheModel)
{
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(write_mesh_file(dir + "/a.kmsh", {0, 0, 0, 1, 0, 0, 1, 1, 0}, {0, 1, 2}, {{0}}));
    ASSERT_TRUE(write_mesh_file(dir + "/b.kmsh", {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0},
                                {0, 1, 2, 0, 2, 3}, {{0, 1}}));
    ASSERT_TRUE(write_file_bytes(dir + "/a.kvfm",
                                 KvfmBytes().i32(1).i32(1).i32(0).f64(0.5).i32(1).i32(0).data));
    /* A face on a node the mesh does not have. */
    ASSERT_TRUE(write_mesh_file(dir + "/bad.kmsh", {0, 0, 0, 1, 0, 0, 1, 1, 0}, {0, 1, 7}, {{0}}));
    std::string fault;
    ASSERT_TRUE(ostrel_load_mesh(dir + "/a.kmsh", fault)) << fault;
    ostrel_vfm_file().clear();

    struct Case {
        const char *name;
        std::string mesh, vfm;
        bool ok;
        std::string mesh_after, vfm_after;
        int faces_after;
    };
    const std::vector<Case> cases = {
        {"nothing chosen loads nothing", "", "", true, dir + "/a.kmsh", "", 1},
        {"a view-factor file alone keeps the mesh", "", dir + "/a.kvfm", true, dir + "/a.kmsh",
         dir + "/a.kvfm", 1},
        {"both", dir + "/b.kmsh", dir + "/a.kvfm", true, dir + "/b.kmsh", dir + "/a.kvfm", 2},
        {"a bad mesh keeps the model", dir + "/bad.kmsh", "", false, dir + "/b.kmsh",
         dir + "/a.kvfm", 2},
        {"a missing view-factor file keeps the matrix", "", dir + "/none.kvfm", false,
         dir + "/b.kmsh", dir + "/a.kvfm", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ostrel_pending_mesh_file() = c.mesh;
        ostrel_pending_vfm_file() = c.vfm;
        EXPECT_EQ(ostrel_open_chosen_files(fault), c.ok);
        EXPECT_EQ(fault.empty(), c.ok) << fault;
        EXPECT_EQ(ostrel_mesh().file_name, c.mesh_after);
        EXPECT_EQ(ostrel_vfm_file(), c.vfm_after);
        EXPECT_EQ(ostrel_mesh().faces_all.rows, c.faces_after);
    }
    /* The dialog appears: the pending names are the current files, so Open untouched
     * reloads them. */
    ostrel_open_dialog_realized();
    EXPECT_EQ(ostrel_pending_mesh_file(), dir + "/b.kmsh");
    EXPECT_EQ(ostrel_pending_vfm_file(), dir + "/a.kvfm");
    EXPECT_TRUE(ostrel_open_chosen_files(fault)) << fault;
}

namespace {

bool refuse_every_array(long long, long long)
{
    return true;
}

/* Every array of the library is refused while one lives. */
struct EveryArrayRefused {
    EveryArrayRefused() { kgl_alloc_set_refuse_hook(refuse_every_array); }
    ~EveryArrayRefused() { kgl_alloc_set_refuse_hook(nullptr); }
    EveryArrayRefused(const EveryArrayRefused &) = delete;
    EveryArrayRefused &operator=(const EveryArrayRefused &) = delete;
};

} // namespace

/* Open runs inside a toolkit callback, whose C frames no exception may cross.  A load
 * that runs out of memory keeps the model the viewer shows and says so, in the fault and
 * on the console, whether or not a KGL_OutOfMemoryThrows is held around Open: the
 * readers' own arrays throw there.  Where none was held, a reader's refused array ended
 * the viewer with exit code 1 (under an address-space limit, a mesh too large for the
 * room, opened through the dialog). */
TEST(OstrelDialogState, OpenOutOfMemoryKeepsTheModel)
{
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(write_mesh_file(dir + "/a.kmsh", {0, 0, 0, 1, 0, 0, 1, 1, 0}, {0, 1, 2}, {{0}}));
    ASSERT_TRUE(write_file_bytes(dir + "/a.kvfm",
                                 KvfmBytes().i32(1).i32(1).i32(0).f64(0.5).i32(1).i32(0).data));
    ASSERT_TRUE(write_mesh_file(dir + "/b.kmsh", {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0},
                                {0, 1, 2, 0, 2, 3}, {{0, 1}}));
    ASSERT_TRUE(write_file_bytes(
        dir + "/b.kvfm",
        KvfmBytes().i32(2).i32(1).i32(1).f64(0.5).i32(1).i32(0).f64(0.5).i32(2).i32(0).i32(1).data));
    std::string fault;
    ostrel_pending_mesh_file() = dir + "/a.kmsh";
    ostrel_pending_vfm_file() = dir + "/a.kvfm";
    ASSERT_TRUE(ostrel_open_chosen_files(fault)) << fault;
    const std::string kept = "; the model shown is kept\n";
    /* The reader's first array: the row offsets of the 2 patches, 3 of 8 bytes. */
    const std::string vfm_fault =
        dir + "/b.kvfm: out of memory: cannot allocate 3 elements of 8 bytes" + kept;
    struct Case {
        const char *name;
        std::string mesh, vfm;
    };
    const Case cases[] = {
        {"view factors", "", dir + "/b.kvfm"},
        {"a mesh", dir + "/b.kmsh", ""},
        {"both", dir + "/b.kmsh", dir + "/b.kvfm"},
    };
    for (const bool held : {true, false})
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(held ? "throws held around Open" : "nothing held around Open");
        ostrel_pending_mesh_file() = c.mesh;
        ostrel_pending_vfm_file() = c.vfm;
        bool loaded = true;
        OutputCapture console;
        {
            const KGL_OutOfMemoryThrows throws(held);
            const EveryArrayRefused refused;
            EXPECT_NO_THROW(loaded = ostrel_open_chosen_files(fault));
        }
        console.stop();
        EXPECT_FALSE(loaded);
        std::string expected_fault, mesh_line;
        if (!c.vfm.empty())
            expected_fault = vfm_fault;
        if (!c.mesh.empty()) {
            /* The mesh reader's first array, whatever its size. */
            const std::string head = dir + "/b.kmsh: out of memory: cannot allocate ";
            const size_t at = fault.find(head);
            ASSERT_NE(at, std::string::npos) << fault;
            const size_t end = fault.find('\n', at);
            mesh_line = fault.substr(at, end + 1 - at);
            EXPECT_EQ(mesh_line.substr(mesh_line.size() - kept.size()), kept);
            EXPECT_NE(mesh_line.find(" elements of "), std::string::npos) << mesh_line;
            expected_fault += mesh_line;
        }
        EXPECT_EQ(fault, expected_fault);
        std::string console_lines;
        for (size_t at = 0; at < fault.size();) {
            const size_t end = fault.find('\n', at);
            console_lines += "ERROR: OSTREL: " + fault.substr(at, end + 1 - at);
            at = end + 1;
        }
        EXPECT_EQ(console.err(), console_lines);
        EXPECT_EQ(console.out(), "");
        EXPECT_EQ(ostrel_mesh().file_name, dir + "/a.kmsh");
        EXPECT_EQ(ostrel_mesh().faces_all.rows, 1);
        EXPECT_EQ(ostrel_vfm_file(), dir + "/a.kvfm");
        EXPECT_EQ(ostrel_view_factors().patch_count, 1);
        EXPECT_EQ(ostrel_face_patch().count, 1);
        EXPECT_EQ(ostrel_patch_colours().rows, 1);
        EXPECT_TRUE(ostrel_patch_map_fits());
    }
    /* Nothing is left held: the same Open with memory loads both. */
    EXPECT_TRUE(ostrel_open_chosen_files(fault)) << fault;
    EXPECT_EQ(ostrel_view_factors().patch_count, 2);
    EXPECT_EQ(ostrel_mesh().faces_all.rows, 2);
}

TEST(OstrelDialogState, OpenDecidesTheMismatchOnceBothFilesAreLoaded)
{
    /* A matrix is checked against the mesh of the same Open, not against the mesh that
     * Open is about to replace. */
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(write_mesh_file(dir + "/one.kmsh", {0, 0, 0, 1, 0, 0, 1, 1, 0}, {0, 1, 2}, {{0}}));
    ASSERT_TRUE(write_mesh_file(dir + "/two.kmsh", {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0},
                                {0, 1, 2, 0, 2, 3}, {{0, 1}}));
    ASSERT_TRUE(write_file_bytes(dir + "/one.kvfm",
                                 KvfmBytes().i32(1).i32(1).i32(0).f64(0.5).i32(1).i32(0).data));
    ASSERT_TRUE(write_file_bytes(
        dir + "/two.kvfm",
        KvfmBytes().i32(2).i32(1).i32(1).f64(0.5).i32(1).i32(0).f64(0.5).i32(2).i32(0).i32(1).data));
    ASSERT_TRUE(write_file_bytes(dir + "/text.kmsh", "this is not a mesh\n"));
    struct Case {
        const char *name;
        std::string mesh, vfm;
        bool warned;
    };
    const std::vector<Case> cases = {
        {"a matching pair", dir + "/one.kmsh", dir + "/one.kvfm", false},
        {"another matching pair", dir + "/two.kmsh", dir + "/two.kvfm", false},
        {"back to the first pair", dir + "/one.kmsh", dir + "/one.kvfm", false},
        {"a matrix alone of another mesh", "", dir + "/two.kvfm", true},
        {"the mesh that fits it", dir + "/two.kmsh", "", false},
        {"a pair that does not fit", dir + "/one.kmsh", dir + "/two.kvfm", true},
        {"a pair whose mesh is not a mesh keeps the old mesh", dir + "/text.kmsh",
         dir + "/one.kvfm", false},
    };
    std::string text, details;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ostrel_take_mismatch_warning(text, details);
        ostrel_pending_mesh_file() = c.mesh;
        ostrel_pending_vfm_file() = c.vfm;
        std::string fault;
        ostrel_open_chosen_files(fault);
        EXPECT_EQ(ostrel_take_mismatch_warning(text, details), c.warned) << details;
    }
    EXPECT_EQ(ostrel_mesh().file_name, dir + "/one.kmsh");
}

TEST(OstrelDialogState, WorkingCopyLoadsAndApplyWrites)
{
    OSTREL_Properties &p = ostrel_properties();
    ostrel_properties_set_defaults(p);
    ostrel_properties_copy_load();
    OSTREL_PropertiesCopy &copy = ostrel_properties_copy();
    EXPECT_EQ(copy.background[0], 5140);
    EXPECT_EQ(copy.background[2], 17990);
    EXPECT_EQ(copy.face_back[1], 60000);
    EXPECT_TRUE(copy.light);
    EXPECT_EQ(copy.font, p.font);

    copy.light = false;
    copy.background[0] = 65535;
    copy.data_dir = "/data/run 1";
    copy.font = "Sans_Serif 10";
    /* Without the per-user directory the save fails; the set takes the values all the
     * same. */
    const std::string user_dir = p.home_dir + "/.orvix";
    rmdir(user_dir.c_str());
    if (access(user_dir.c_str(), F_OK) != 0) {
        EXPECT_FALSE(ostrel_properties_copy_apply());
        EXPECT_FALSE(p.light);
        mkdir(user_dir.c_str(), 0700);
    }
    EXPECT_TRUE(ostrel_properties_copy_apply());
    EXPECT_FALSE(p.light);
    EXPECT_EQ(p.background[0], 65535);
    const std::string file = read_file_bytes(p.file_path);
    EXPECT_NE(file.find("LIGHT: 0\n"), std::string::npos) << file;
    EXPECT_NE(file.find("BGR: 65535\n"), std::string::npos) << file;
    EXPECT_NE(file.find("DDIR: /data/run%1\n"), std::string::npos) << file;
    /* A second dialog's show reloads the shared copy from the set. */
    copy.light = true;
    ostrel_properties_copy_load();
    EXPECT_FALSE(copy.light);
    ostrel_properties_set_defaults(p);
}

/* The dialog refuses, when it is chosen, a text the property file cannot hold; the copy
 * keeps what it had. */
TEST(OstrelDialogState, WorkingCopyRefusesWhatTheFileCannotHold)
{
    ostrel_properties_set_defaults(ostrel_properties());
    ostrel_properties_copy_load();
    OSTREL_PropertiesCopy &copy = ostrel_properties_copy();
    copy.data_dir = "/kept";
    copy.font = "Kept 8";
    std::string fault;
    EXPECT_FALSE(ostrel_properties_copy_set_data_dir("#data", fault));
    EXPECT_EQ(fault, "The property file can not hold \"#data\": a value must not begin with "
                     "\"#\", hold a tab or a line break, or be \"null\" or a keyword of "
                     "the file, and a folder must not hold \"%\".");
    EXPECT_FALSE(ostrel_properties_copy_set_data_dir("/a\nb", fault));
    EXPECT_FALSE(ostrel_properties_copy_set_font("#Sans 9", fault));
    EXPECT_FALSE(ostrel_properties_copy_set_font("Sans\t9", fault));
    /* The file writes a blank of the folder as "%" and one of the font as "_". */
    EXPECT_FALSE(ostrel_properties_copy_set_data_dir("/x/100%done", fault));
    EXPECT_EQ(fault, "The property file can not hold \"/x/100%done\": a value must not begin "
                     "with \"#\", hold a tab or a line break, or be \"null\" or a keyword of "
                     "the file, and a folder must not hold \"%\".");
    EXPECT_FALSE(ostrel_properties_copy_set_font("Under_Score 9", fault));
    EXPECT_EQ(fault, "The property file can not hold \"Under_Score 9\": a value must not begin "
                     "with \"#\", hold a tab or a line break, or be \"null\" or a keyword of "
                     "the file, and a font must not hold \"_\".");
    EXPECT_EQ(copy.data_dir, "/kept");
    EXPECT_EQ(copy.font, "Kept 8");

    fault = "old";
    EXPECT_TRUE(ostrel_properties_copy_set_data_dir("/home/j\u00fcrgen/my_data", fault));
    EXPECT_TRUE(fault.empty());
    EXPECT_TRUE(ostrel_properties_copy_set_font("Sans 100% 10", fault));
    EXPECT_EQ(copy.data_dir, "/home/j\u00fcrgen/my_data");
    EXPECT_EQ(copy.font, "Sans 100% 10");
}

TEST(OstrelDialogState, HelpPages)
{
    EXPECT_STREQ(OSTREL_HELP_ICONS[0].icon, "ostrel-open.png");
    EXPECT_STREQ(OSTREL_HELP_ICONS[0].text, " Open the Model and the Problem file\n");
    EXPECT_STREQ(OSTREL_HELP_ICONS[8].icon, "ostrel-about.png");
    EXPECT_STREQ(OSTREL_HELP_ICONS[8].text, " About Ostrel dialog\n");
    const std::string keys = ostrel_help_keys_text();
    EXPECT_EQ(keys.substr(0, 61), "t - toggle between displays (faces | patches | view factors)\n");
    EXPECT_EQ(keys.substr(keys.size() - 41), "s - take a screen-shot (png | jpeg | bmp)");
    EXPECT_EQ(keys.find("p - "), std::string::npos) << "the pick key is not listed";
    EXPECT_EQ(ostrel_help_mouse_text(),
              "Left button   - Translate\nRight button  - Zoom\nMiddle button - Rotate");
}
