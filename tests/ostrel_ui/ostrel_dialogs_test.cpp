/*
 * ostrel_dialogs_test.cpp -- the open, help and properties dialogs in-process on a real
 * display, driven through the toolbar's buttons: the help pages' texts and icons, Open
 * untouched reloading the files and a bad choice keeping the model, a cleared chooser
 * loading nothing of its kind, a load out of memory inside Open's callback keeping the
 * model and saying why, a refused folder
 * or font put back in its button, the properties' Apply sensitivity, what Apply writes,
 * a new background in the next frame, a failed save warned of.
 */
#include <algorithm>
#include <cstring>

#include <gtk/gtkgl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kgl_alloc.h"
#include "ostrel_dialog_state.h"
#include "ostrel_help_text.h"
#include "ostrel_model.h"
#include "ostrel_scene.h"
#include "ostrel_ui_dialogs.h"
#include "ostrel_ui_test_support.h"

namespace {

/* Clicks the toolbar's tool button with label. */
bool click_tool_button(const char *label)
{
    GtkWidget *box = gtk_bin_get_child(GTK_BIN(ostrel_main_window()));
    GList *children = gtk_container_get_children(GTK_CONTAINER(box));
    GtkWidget *toolbar = gtk_bin_get_child(GTK_BIN(children->data));
    g_list_free(children);
    for (int i = 0; i < gtk_toolbar_get_n_items(GTK_TOOLBAR(toolbar)); i++) {
        GtkToolItem *item = gtk_toolbar_get_nth_item(GTK_TOOLBAR(toolbar), i);
        if (GTK_IS_TOOL_BUTTON(item) &&
            std::strcmp(gtk_tool_button_get_label(GTK_TOOL_BUTTON(item)), label) == 0) {
            gtk_button_clicked(GTK_BUTTON(gtk_bin_get_child(GTK_BIN(item))));
            pump();
            return true;
        }
    }
    return false;
}

/* The dialog's action-area button with the stock label. */
GtkWidget *dialog_button(GtkWidget *dialog, const char *stock)
{
    GList *buttons = gtk_container_get_children(GTK_CONTAINER(GTK_DIALOG(dialog)->action_area));
    GtkWidget *found = nullptr;
    for (GList *b = buttons; b != nullptr; b = b->next)
        if (GTK_IS_BUTTON(b->data) && std::string(gtk_button_get_label(GTK_BUTTON(b->data))) == stock)
            found = GTK_WIDGET(b->data);
    g_list_free(buttons);
    return found;
}

/* Every widget of type below widget, depth first. */
void collect(GtkWidget *widget, GType type, std::vector<GtkWidget *> &out)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
        out.push_back(widget);
    if (GTK_IS_CONTAINER(widget)) {
        GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList *c = children; c != nullptr; c = c->next)
            collect(GTK_WIDGET(c->data), type, out);
        g_list_free(children);
    }
}

/* The centre pixel of a fresh frame of the drawing area (0..255). */
void frame_corner(int rgb[3])
{
    pump();
    GtkWidget *area = ostrel_gl_area();
    GdkGLDrawable *drawable = gtk_widget_get_gl_drawable(area);
    rgb[0] = rgb[1] = rgb[2] = -1;
    if (!gdk_gl_drawable_gl_begin(drawable, gtk_widget_get_gl_context(area)))
        return;
    GdkPixbuf *image = ostrel_capture_gl_area(area->allocation.width, area->allocation.height);
    gdk_gl_drawable_gl_end(drawable);
    if (image == nullptr)
        return;
    const guchar *p = gdk_pixbuf_get_pixels(image) + (size_t)gdk_pixbuf_get_rowstride(image) * 5 +
                      (size_t)(gdk_pixbuf_get_width(image) - 5) * 3;
    for (int c = 0; c < 3; c++)
        rgb[c] = p[c];
    g_object_unref(image);
}

/* Runs the main loop until done() holds or ten seconds have passed; true when it holds.
 * A file chooser button takes a new selection from its own idle and I/O sources, later
 * than pump's rounds may reach. */
template <typename Done>
bool pump_until(Done done)
{
    const gint64 limit = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    /* Wakes the blocking iteration, so the limit is looked at while nothing else comes. */
    const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return TRUE; }, nullptr);
    while (!done() && g_get_monotonic_time() < limit)
        gtk_main_iteration_do(TRUE);
    g_source_remove(tick);
    return done();
}

/* The folder a file chooser shows as chosen; empty when none. */
std::string chosen_folder(GtkWidget *chooser)
{
    gchar *name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    const std::string folder = name != nullptr ? name : "";
    g_free(name);
    return folder;
}

/* The file chooser of dialog whose filter is named filter; null when none. */
GtkWidget *chooser_with_filter(GtkWidget *dialog, const char *filter)
{
    std::vector<GtkWidget *> choosers;
    collect(dialog, GTK_TYPE_FILE_CHOOSER_BUTTON, choosers);
    GtkWidget *found = nullptr;
    for (GtkWidget *chooser : choosers) {
        GSList *list = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
        for (GSList *f = list; f != nullptr; f = f->next)
            if (std::strcmp(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)), filter) == 0)
                found = chooser;
        g_slist_free(list);
    }
    return found;
}

/* The text of the first text view below widget; empty when none. */
std::string text_view_text(GtkWidget *widget)
{
    std::vector<GtkWidget *> views;
    collect(widget, GTK_TYPE_TEXT_VIEW, views);
    if (views.empty())
        return "";
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(views[0]));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar *text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    const std::string copy = text;
    g_free(text);
    return copy;
}

bool refuse_every_array(long long, long long)
{
    return true;
}

class OstrelDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fresh_viewer();
        ASSERT_NO_FATAL_FAILURE(load_square_model(dir_));
        ostrel_properties_set_data_dir(ostrel_properties(), dir_);
        ASSERT_TRUE(show_main_window());
    }

    std::string dir_;
};

} /* namespace */

TEST_F(OstrelDialogs, HelpShowsItsPagesWithTheIcons)
{
    ASSERT_TRUE(click_tool_button("Help"));
    GtkWidget *help = find_window("Ostrel - Help");
    ASSERT_NE(help, nullptr);
    std::vector<GtkWidget *> notebooks, views;
    collect(help, GTK_TYPE_NOTEBOOK, notebooks);
    ASSERT_EQ(notebooks.size(), 1u);
    GtkNotebook *notebook = GTK_NOTEBOOK(notebooks[0]);
    ASSERT_EQ(gtk_notebook_get_n_pages(notebook), 3);
    const char *labels[3] = {"Icons", "Keys", "Mouse"};
    const std::string texts[3] = {"", ostrel_help_keys_text(), ostrel_help_mouse_text()};
    for (int page = 0; page < 3; page++) {
        SCOPED_TRACE(labels[page]);
        GtkWidget *child = gtk_notebook_get_nth_page(notebook, page);
        EXPECT_STREQ(gtk_notebook_get_tab_label_text(notebook, child), labels[page]);
        views.clear();
        collect(child, GTK_TYPE_TEXT_VIEW, views);
        ASSERT_EQ(views.size(), 1u);
        EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(views[0])));
        GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(views[0]));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        gchar *text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        if (page > 0) {
            EXPECT_EQ(std::string(text), texts[page]);
        } else {
            std::string icons;
            for (const OSTREL_HelpIcon &entry : OSTREL_HELP_ICONS)
                icons += entry.text;
            EXPECT_EQ(std::string(text), icons);
            /* One 16 x 16 picture before each line. */
            int pictures = 0;
            for (GtkTextIter at = start; !gtk_text_iter_is_end(&at); gtk_text_iter_forward_char(&at)) {
                GdkPixbuf *picture = gtk_text_iter_get_pixbuf(&at);
                if (picture != nullptr) {
                    pictures++;
                    EXPECT_EQ(gdk_pixbuf_get_width(picture), 16);
                }
            }
            EXPECT_EQ(pictures, OSTREL_HELP_ICON_COUNT);
        }
        g_free(text);
    }
    ASSERT_TRUE(click_dialog_button(help, GTK_STOCK_CLOSE));
    pump();
    EXPECT_EQ(find_window("Ostrel - Help"), nullptr);
}

TEST_F(OstrelDialogs, OpenReloadsAndABadChoiceKeepsTheModel)
{
    ASSERT_TRUE(write_mesh(dir_ + "/bad.kmsh", kSquareNodes, {0, 1, 9}, {{0}}));
    ASSERT_TRUE(click_tool_button("Open"));
    GtkWidget *open = find_window("Ostrel - Open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(ostrel_pending_mesh_file(), dir_ + "/square.kmsh");
    EXPECT_EQ(ostrel_pending_vfm_file(), dir_ + "/square.kvfm");
    /* One chooser per file kind, each with its filter. */
    std::vector<GtkWidget *> choosers;
    collect(open, GTK_TYPE_FILE_CHOOSER_BUTTON, choosers);
    ASSERT_EQ(choosers.size(), 2u);
    std::vector<std::string> filters;
    for (GtkWidget *chooser : choosers) {
        GSList *list = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
        for (GSList *f = list; f != nullptr; f = f->next)
            filters.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
        g_slist_free(list);
    }
    std::sort(filters.begin(), filters.end());
    EXPECT_EQ(filters, (std::vector<std::string>{"Mesh files", "View-Factor files"}));
    ostrel_display_state().rebuild_lists = false;
    ASSERT_TRUE(click_dialog_button(open, GTK_STOCK_OPEN));
    pump();
    EXPECT_EQ(find_window("Ostrel - Open"), nullptr);
    EXPECT_EQ(ostrel_mesh().file_name, dir_ + "/square.kmsh");
    EXPECT_EQ(find_window("Ostrel - Error"), nullptr);

    ASSERT_TRUE(click_tool_button("Open"));
    open = find_window("Ostrel - Open");
    ASSERT_NE(open, nullptr);
    ostrel_pending_mesh_file() = dir_ + "/bad.kmsh";
    ostrel_pending_vfm_file().clear();
    ASSERT_TRUE(click_dialog_button(open, GTK_STOCK_OPEN));
    pump();
    EXPECT_EQ(ostrel_mesh().file_name, dir_ + "/square.kmsh");
    EXPECT_EQ(ostrel_mesh().faces_all.rows, 2);
    GtkWidget *error = find_window("Ostrel - Error");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(click_dialog_button(error, GTK_STOCK_CLOSE));
    pump();
}

TEST_F(OstrelDialogs, OpenWarnsOnlyOfWhatItLeavesAndKeepsTheModelForANonMesh)
{
    /* One triangle with its own one-patch matrix: a pair that fits, though the matrix
     * does not fit the square the window shows before Open. */
    ASSERT_TRUE(write_mesh(dir_ + "/one.kmsh", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {{0}}));
    ASSERT_TRUE(write_file_bytes(dir_ + "/one.kvfm",
                                 KvfmWriter().i32(1).i32(0).i32(1).i32(0).data));
    ASSERT_TRUE(write_file_bytes(dir_ + "/text.kmsh", "this is not a mesh\n"));
    struct Case {
        const char *name;
        std::string mesh, vfm;
        const char *dialog; /* the message dialog Open shows, or null */
        std::string mesh_after;
        int faces_after;
    };
    const std::vector<Case> cases = {
        {"a matching pair of another model", dir_ + "/one.kmsh", dir_ + "/one.kvfm", nullptr,
         dir_ + "/one.kmsh", 1},
        {"a text chosen as the mesh", dir_ + "/text.kmsh", "", "Ostrel - Error",
         dir_ + "/one.kmsh", 1},
        {"the solver's log chosen as the mesh", KLS_TEST_DATA_DIR "/kfl_mesh/plate.klog", "",
         "Ostrel - Error", dir_ + "/one.kmsh", 1},
        {"the square without its matrix", dir_ + "/square.kmsh", "", "Ostrel - Warning",
         dir_ + "/square.kmsh", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(click_tool_button("Open"));
        GtkWidget *open = find_window("Ostrel - Open");
        ASSERT_NE(open, nullptr);
        ostrel_pending_mesh_file() = c.mesh;
        ostrel_pending_vfm_file() = c.vfm;
        ASSERT_TRUE(click_dialog_button(open, GTK_STOCK_OPEN));
        pump();
        EXPECT_EQ(ostrel_mesh().file_name, c.mesh_after);
        EXPECT_EQ(ostrel_mesh().faces_all.rows, c.faces_after);
        for (const char *title : {"Ostrel - Error", "Ostrel - Warning"}) {
            GtkWidget *dialog = find_window(title);
            const bool expected = c.dialog != nullptr && std::strcmp(c.dialog, title) == 0;
            EXPECT_EQ(dialog != nullptr, expected) << title;
            if (dialog != nullptr) {
                EXPECT_TRUE(click_dialog_button(dialog, GTK_STOCK_CLOSE));
                pump();
            }
        }
    }
}

/* Clearing a chooser's selection empties its pending name, so Open loads nothing of that
 * kind: the file, changed on disk meanwhile, is not read; the other chooser's file is. */
TEST_F(OstrelDialogs, ClearedChooserLoadsNotItsFile)
{
    struct Case {
        const char *name;
        const char *filter;
        bool mesh; /* the mesh chooser is cleared, else the view-factor one */
    };
    static const Case kCases[] = {
        {"the mesh chooser", "Mesh files", true},
        {"the view-factor chooser", "View-Factor files", false},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(load_square_model(dir_));
        const std::string file = dir_ + (c.mesh ? "/square.kmsh" : "/square.kvfm");
        std::string &pending = c.mesh ? ostrel_pending_mesh_file() : ostrel_pending_vfm_file();
        std::string &other = c.mesh ? ostrel_pending_vfm_file() : ostrel_pending_mesh_file();
        ASSERT_TRUE(click_tool_button("Open"));
        GtkWidget *open = find_window("Ostrel - Open");
        ASSERT_NE(open, nullptr);
        GtkWidget *chooser = chooser_with_filter(open, c.filter);
        ASSERT_NE(chooser, nullptr);
        ASSERT_TRUE(pump_until([&] { return chosen_folder(chooser) == file; }))
            << "the chooser shows " << chosen_folder(chooser);
        pump();
        EXPECT_EQ(pending, file);
        /* The cleared file becomes one triangle, or one patch, which would change the
         * model; the other file the same model with a factor of 0.3, or twice as large. */
        if (c.mesh) {
            ASSERT_TRUE(write_mesh(file, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {{0}}));
            ASSERT_TRUE(write_file_bytes(
                dir_ + "/square.kvfm",
                KvfmWriter().i32(2).i32(0).i32(1).i32(0).f64(0.3).i32(2).i32(0).i32(1).data));
        } else {
            ASSERT_TRUE(write_file_bytes(file, KvfmWriter().i32(1).i32(0).i32(1).i32(0).data));
            ASSERT_TRUE(write_mesh(dir_ + "/square.kmsh", {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0},
                                   kSquareFaces, {{0, 1}}));
        }

        gtk_file_chooser_unselect_all(GTK_FILE_CHOOSER(chooser));
        EXPECT_TRUE(pump_until([&] { return pending.empty(); })) << "pending: " << pending;
        pump();
        EXPECT_EQ(chosen_folder(chooser), "");
        EXPECT_EQ(pending, "");
        EXPECT_EQ(other, dir_ + (c.mesh ? "/square.kvfm" : "/square.kmsh"));
        ASSERT_TRUE(click_dialog_button(open, GTK_STOCK_OPEN));
        pump();
        EXPECT_EQ(find_window("Ostrel - Open"), nullptr);
        EXPECT_EQ(find_window("Ostrel - Error"), nullptr);
        EXPECT_EQ(find_window("Ostrel - Warning"), nullptr);
        EXPECT_EQ(ostrel_mesh().file_name, dir_ + "/square.kmsh");
        EXPECT_EQ(ostrel_mesh().faces_all.rows, 2);
        EXPECT_EQ(ostrel_vfm_file(), dir_ + "/square.kvfm");
        EXPECT_EQ(ostrel_view_factors().patch_count, 2);
        /* The other file was read again. */
        EXPECT_EQ(ostrel::kfl_view_factor_matrix_get(ostrel_view_factors(), 1, 0),
                  c.mesh ? 0.3 : 0.4);
        EXPECT_EQ(ostrel_mesh().nodes(2, 0), c.mesh ? 1.0 : 2.0);
    }
}

/* A view-factor file whose load runs out of memory inside Open's callback (where the
 * library throws, as on the reader's workers; here with every array refused and a
 * KGL_OutOfMemoryThrows held around the click) crosses no toolkit frame: the viewer keeps
 * the model it shows and says why in the error dialog and on the console. */
TEST_F(OstrelDialogs, OpenOutOfMemoryKeepsTheModelAndSaysWhy)
{
    ASSERT_TRUE(write_file_bytes(dir_ + "/one.kvfm", KvfmWriter().i32(1).i32(0).i32(1).i32(0).data));
    ASSERT_TRUE(click_tool_button("Open"));
    GtkWidget *open = find_window("Ostrel - Open");
    ASSERT_NE(open, nullptr);
    ostrel_pending_mesh_file().clear();
    ostrel_pending_vfm_file() = dir_ + "/one.kvfm";
    OutputCapture console;
    {
        const KGL_OutOfMemoryThrows throws;
        kgl_alloc_set_refuse_hook(refuse_every_array);
        EXPECT_NO_THROW(click_dialog_button(open, GTK_STOCK_OPEN));
        kgl_alloc_set_refuse_hook(nullptr);
    }
    console.stop();
    pump();
    /* The reader's first array: the row offsets of the one patch, 2 of 8 bytes. */
    const std::string fault = dir_ + "/one.kvfm: out of memory: cannot allocate 2 elements "
                                     "of 8 bytes; the model shown is kept";
    EXPECT_EQ(console.err(), "ERROR: OSTREL: " + fault + "\n");
    EXPECT_EQ(find_window("Ostrel - Open"), nullptr);
    EXPECT_EQ(ostrel_vfm_file(), dir_ + "/square.kvfm");
    EXPECT_EQ(ostrel_view_factors().patch_count, 2);
    EXPECT_EQ(ostrel_patch_colours().rows, 2);
    EXPECT_TRUE(ostrel_patch_map_fits());
    GtkWidget *error = find_window("Ostrel - Error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(text_view_text(error), fault + "\n");
    EXPECT_TRUE(click_dialog_button(error, GTK_STOCK_CLOSE));
    pump();
}

TEST_F(OstrelDialogs, PropertiesApplyWritesAndRepaints)
{
    /* No per-user directory yet: the first Apply cannot save and warns. */
    const std::string user_dir = dir_ + "/.orvix";
    ASSERT_TRUE(click_tool_button("Properties"));
    GtkWidget *dialog = find_window("Ostrel - Properties");
    ASSERT_NE(dialog, nullptr);
    GtkWidget *apply = dialog_button(dialog, GTK_STOCK_APPLY);
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(apply));
    std::vector<GtkWidget *> checks, colours;
    collect(dialog, GTK_TYPE_CHECK_BUTTON, checks);
    collect(dialog, GTK_TYPE_COLOR_BUTTON, colours);
    ASSERT_EQ(checks.size(), 4u);
    ASSERT_EQ(colours.size(), 2u);
    GtkWidget *light = nullptr, *background = nullptr;
    for (GtkWidget *check : checks)
        if (std::string(gtk_button_get_label(GTK_BUTTON(check))) == "Light")
            light = check;
    for (GtkWidget *colour : colours) {
        GdkColor c;
        gtk_color_button_get_color(GTK_COLOR_BUTTON(colour), &c);
        if (c.red == 5140 && c.green == 10280 && c.blue == 17990)
            background = colour;
    }
    ASSERT_NE(light, nullptr);
    ASSERT_NE(background, nullptr);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(light), FALSE);
    pump();
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(apply));
    EXPECT_TRUE(ostrel_properties().light) << "only the working copy changed";
    gtk_button_clicked(GTK_BUTTON(apply));
    pump();
    EXPECT_FALSE(ostrel_properties().light);
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(apply));
    GtkWidget *warning = find_window("Ostrel - Warning");
    ASSERT_NE(warning, nullptr) << "the failed save is warned of";
    EXPECT_TRUE(click_dialog_button(warning, GTK_STOCK_CLOSE));
    pump();

    /* A new background: Apply writes it and the next frame shows it. */
    ASSERT_EQ(mkdir(user_dir.c_str(), 0700), 0);
    GdkColor red = {0, 65535, 0, 0};
    gtk_color_button_set_color(GTK_COLOR_BUTTON(background), &red);
    g_signal_emit_by_name(background, "color_set");
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(apply));
    gtk_button_clicked(GTK_BUTTON(apply));
    pump();
    int rgb[3];
    frame_corner(rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 0);
    const std::string file = read_file_bytes(ostrel_properties().file_path);
    EXPECT_NE(file.find("LIGHT: 0\n"), std::string::npos) << file;
    EXPECT_NE(file.find("BGR: 65535\nBGG: 0\nBGB: 0\n"), std::string::npos) << file;

    /* A second dialog shares the working copy: its show reloads it from the set. */
    ostrel_properties_copy().light = true;
    ASSERT_TRUE(click_tool_button("Properties"));
    EXPECT_FALSE(ostrel_properties_copy().light);
    /* OK writes the current values again and closes. */
    ASSERT_EQ(unlink(ostrel_properties().file_path.c_str()), 0);
    ASSERT_TRUE(click_dialog_button(dialog, GTK_STOCK_OK));
    pump();
    EXPECT_EQ(read_file_bytes(ostrel_properties().file_path), file);
    ostrel_properties_set_defaults(ostrel_properties());
}

/* A folder the property file cannot hold is refused, and the folder button shows again
 * the folder that OK then stores: the kept one, or none when the kept one is empty. */
TEST_F(OstrelDialogs, PropertiesRefuseAFolderAndShowTheKeptOne)
{
    const std::string refused = dir_ + "/100%done";
    ASSERT_EQ(mkdir(refused.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "/.orvix").c_str(), 0755), 0);
    for (const std::string &kept : {dir_, std::string()}) {
        SCOPED_TRACE("kept folder \"" + kept + "\"");
        ostrel_properties_set_data_dir(ostrel_properties(), kept);
        ASSERT_TRUE(click_tool_button("Properties"));
        GtkWidget *dialog = find_window("Ostrel - Properties");
        ASSERT_NE(dialog, nullptr);
        GtkWidget *apply = dialog_button(dialog, GTK_STOCK_APPLY);
        std::vector<GtkWidget *> folders;
        collect(dialog, GTK_TYPE_FILE_CHOOSER_BUTTON, folders);
        ASSERT_EQ(folders.size(), 1u);
        GtkWidget *folder = folders[0];
        ASSERT_EQ(ostrel_properties_copy().data_dir, kept);

        ASSERT_TRUE(gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(folder), refused.c_str()));
        ASSERT_TRUE(pump_until([] { return find_window("Ostrel - Warning") != nullptr; }))
            << "the refusal is said";
        EXPECT_TRUE(pump_until([&] { return chosen_folder(folder) == kept; }))
            << "the button shows " << chosen_folder(folder);
        pump();
        EXPECT_EQ(chosen_folder(folder), kept);
        EXPECT_EQ(ostrel_properties_copy().data_dir, kept);
        EXPECT_FALSE(GTK_WIDGET_SENSITIVE(apply)) << "the kept folder is no change";
        GtkWidget *warning = find_window("Ostrel - Warning");
        ASSERT_NE(warning, nullptr);
        EXPECT_TRUE(click_dialog_button(warning, GTK_STOCK_CLOSE));
        pump();
        EXPECT_EQ(find_window("Ostrel - Warning"), nullptr) << "one refusal, one warning";

        ASSERT_TRUE(click_dialog_button(dialog, GTK_STOCK_OK));
        pump();
        EXPECT_EQ(find_window("Ostrel - Properties"), nullptr);
        EXPECT_EQ(ostrel_properties().data_dir, kept);
        const std::string stored = kept.empty() ? std::string("null") : kept;
        EXPECT_NE(read_file_bytes(ostrel_properties().file_path).find("DDIR: " + stored + "\n"),
                  std::string::npos);
    }
    ostrel_properties_set_defaults(ostrel_properties());
}

TEST_F(OstrelDialogs, PropertiesRefuseAFontTheFileCannotHold)
{
    ASSERT_TRUE(click_tool_button("Properties"));
    GtkWidget *dialog = find_window("Ostrel - Properties");
    ASSERT_NE(dialog, nullptr);
    GtkWidget *apply = dialog_button(dialog, GTK_STOCK_APPLY);
    std::vector<GtkWidget *> fonts;
    collect(dialog, GTK_TYPE_FONT_BUTTON, fonts);
    ASSERT_EQ(fonts.size(), 1u);
    const std::string before = ostrel_properties_copy().font;
    gtk_font_button_set_font_name(GTK_FONT_BUTTON(fonts[0]), "#Sans 9");
    g_signal_emit_by_name(fonts[0], "font_set");
    pump();
    EXPECT_EQ(ostrel_properties_copy().font, before);
    EXPECT_EQ(gtk_font_button_get_font_name(GTK_FONT_BUTTON(fonts[0])), before);
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(apply));
    GtkWidget *warning = find_window("Ostrel - Warning");
    ASSERT_NE(warning, nullptr) << "the refusal is said";
    EXPECT_TRUE(click_dialog_button(warning, GTK_STOCK_CLOSE));
    ASSERT_TRUE(click_dialog_button(dialog, GTK_STOCK_CANCEL));
    pump();
}
