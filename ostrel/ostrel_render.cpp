/*
 * ostrel_render.cpp -- frame passes, axes, model lists and picking in OpenGL.
 */
#include "ostrel_render.h"

#include <cmath>

#include <GL/gl.h>
#include <GL/glu.h>

#include "ostrel_gl_text.h"
#include "ostrel_navigation.h"
#include "ostrel_process.h"
#include "ostrel_scene.h"

void ostrel_render_configure()
{
    // Colour material makes each glColor set both sides' ambient and diffuse colour, so per-face
    // colours still show under lighting.
    glShadeModel(GL_SMOOTH);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
}

/* Projection of a pass, and an identity model-view. */
static void set_projection(double left, double right, double bottom, double top,
                           double near_z, double far_z)
{
    // glOrtho multiplies the current matrix, so the identity is loaded first.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, near_z, far_z);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

static void set_lights(const OSTREL_DisplayState &state)
{
    // With the light off only lighting is disabled; the light's parameters stay as last set.
    if (!state.light_on) {
        glDisable(GL_LIGHTING);
        return;
    }
    // Lighting is enabled here, but begin_frame_state turns it off again; ostrel_draw_model
    // switches it on only around each model list.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, state.light_position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, state.light_ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, state.light_diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, state.light_specular);
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, state.light_spot_direction);
    // Two-sided lighting lights faces seen from behind as well.
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 1.0f);
}

/* The state every drawing pass starts from, the picking pass included: depth test on,
 * buffers cleared, no blending, smoothing or lighting, normals renormalised. */
static void begin_frame_state()
{
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glEnable(GL_NORMALIZE);
    glDisable(GL_LIGHTING);
}

static void main_pass(OSTREL_DisplayState &state, float w, float h)
{
    // a is the shorter half-range of the view: at w = 800, h = 400 the y range is -0.5 to 0.5 and
    // a is 0.5; when h >= w the x range -1 to 1 is shorter and a is 1.
    const float a = w > h ? h / w : 1.0f;
    const float s = ostrel_model_scale(state);
    glViewport(0, 0, (GLsizei)w, (GLsizei)h);
    // x always spans -1 to 1 and y follows the window's aspect, so the picture keeps its
    // proportions at any window size.
    set_projection(-1.0, 1.0, -h / w, h / w, -100.0, 100.0);
    /* The light is placed with the identity model-view: it sits in eye coordinates. */
    set_lights(state);
    /* Both stored matrices take the frame's increments here. */
    ostrel_advance_view(state);
    glLoadMatrixd(state.model_matrix);
    begin_frame_state();
    if (state.show_global_axes)
        ostrel_draw_global_axes(a / s);
    ostrel_draw_model(state.rebuild_lists, state.light_on, false);
    // Cleared after drawing, so the lists are compiled once per request and only replayed
    // afterwards.
    state.rebuild_lists = false;
}

static void orientation_pass(const OSTREL_DisplayState &state)
{
    // A 100 by 100 pixel corner at the window's lower left.
    glViewport(0, 0, 100, 100);
    set_projection(-1.5, 1.5, -1.5, 1.5, -10.0, 10.0);
    // Blending lets the grey triangle of the orientation axes, alpha 0.8, show what lies beneath
    // it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLoadMatrixd(state.orientation_matrix);
    glEnable(GL_DEPTH_TEST);
    // Only depth is cleared, so the axes draw over the model's pixels without being hidden by its
    // depth.
    glClear(GL_DEPTH_BUFFER_BIT);
    if (state.show_orientation_axes)
        ostrel_draw_orientation_axes();
}

static void rubber_band_pass(const OSTREL_DisplayState &state, float w, float h)
{
    glViewport(0, 0, (GLsizei)w, (GLsizei)h);
    set_projection(-1.0, 1.0, -h / w, h / w, -1.0, 1.0);
    // With depth off the outlines show over everything drawn before.
    glDisable(GL_DEPTH_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Nothing is drawn unless state.ctrl_down is set.
    if (!state.ctrl_down)
        return;
    float ink[3];
    ostrel_properties_outline_ink(ostrel_properties(), ink);
    glLineWidth(1.0f);
    if (state.left_drag) {
        glColor3fv(ink);
        glBegin(GL_LINES);
        glVertex3f(state.anchor[0], state.anchor[1], 0.0f);
        glVertex3f(state.pointer[0], state.pointer[1], 0.0f);
        glEnd();
    }
    if (state.right_drag) {
        float c[8];
        // c receives the four corners as x, y pairs in this projection's units, h / w being its
        // vertical half-range.
        ostrel_zoom_box(state, h / w, c);
        glColor3fv(ink);
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < 4; k++)
            glVertex3f(c[2 * k], c[2 * k + 1], 0.0f);
        glEnd();
        // After the outline the box is filled with a light grey of alpha 0.3.
        glColor4f(0.9f, 0.9f, 0.9f, 0.3f);
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; k++)
            glVertex3f(c[2 * k], c[2 * k + 1], 0.0f);
        glEnd();
    }
}

void ostrel_render_frame(float w, float h)
{
    OSTREL_DisplayState &state = ostrel_display_state();
    /* A font chosen in the properties shows at the next frame. */
    ostrel_gl_font_load(state.font, ostrel_properties_font(ostrel_properties()));
    // The background is read every frame with 0 to 65535 per component: the default red 5140 gives
    // 5140 / 65535, about 0.078.
    const KGL_IntegerVector background = ostrel_properties_background(ostrel_properties());
    glClearColor(background[0] / 65535.0f, background[1] / 65535.0f,
                 background[2] / 65535.0f, 1.0f);
    // The orientation and rubber-band passes clear only depth, so they draw over the main pass.
    main_pass(state, w, h);
    orientation_pass(state);
    ostrel_render_text_passes(state, w, h);
    rubber_band_pass(state, w, h);
}

void ostrel_draw_global_axes(float length)
{
    const float l = 0.9f * length;
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    const float tips[3][3] = {{l, 0, 0}, {0, l, 0}, {0, 0, l}};
    // Positive halves are coloured red, green and blue for x, y and z; the negative halves that
    // follow are grey, all at 0.9 of length.
    for (int k = 0; k < 3; k++) {
        glColor4f(k == 0 ? 0.9f : 0.0f, k == 1 ? 0.9f : 0.0f, k == 2 ? 0.9f : 0.0f, 1.0f);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glVertex3fv(tips[k]);
    }
    glColor4f(0.6f, 0.6f, 0.6f, 1.0f);
    for (int k = 0; k < 3; k++) {
        glVertex3f(0.0f, 0.0f, 0.0f);
        glVertex3f(-tips[k][0], -tips[k][1], -tips[k][2]);
    }
    glEnd();
}

void ostrel_draw_orientation_axes()
{
    // Each entry holds a colour and count segments of two 3D points each; the first segment is its
    // axis from the origin to length 1, the rest are short strokes near the tips, and rows past
    // count are unused.
    struct Segments { float colour[3]; int count; float points[4][6]; };
    static const Segments segments[3] = {
        {{0.9f, 0.0f, 0.0f}, 3,
         {{0, 0, 0, 1, 0, 0}, {0, 1.1f, 0.7f, 0, 0.9f, 0.9f}, {0, 1.1f, 0.9f, 0, 0.9f, 0.7f}}},
        {{0.0f, 0.9f, 0.0f}, 4,
         {{0, 0, 0, 0, 1, 0}, {0.7f, 0, 1, 0.8f, 0, 1}, {0.8f, 0, 1, 0.9f, 0, 1.1f},
          {0.8f, 0, 1, 0.9f, 0, 0.9f}}},
        {{0.0f, 0.0f, 0.9f}, 4,
         {{0, 0, 0, 0, 0, 1}, {0.9f, 0.9f, 0, 1.1f, 0.9f, 0}, {1.1f, 0.9f, 0, 0.9f, 0.7f, 0},
          {0.9f, 0.7f, 0, 1.1f, 0.7f, 0}}}};
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    for (const Segments &s : segments) {
        glColor4f(s.colour[0], s.colour[1], s.colour[2], 1.0f);
        for (int k = 0; k < s.count; k++) {
            glVertex3fv(&s.points[k][0]);
            glVertex3fv(&s.points[k][3]);
        }
    }
    glEnd();
    // Each entry's first row is a colour and the other three a triangle's corners: the first three
    // triangles lie in the coordinate planes and share the origin, and the last joins the three
    // axes at 0.7 with alpha 0.8.
    static const float corner[4][4][3] = {
        {{0.9f, 0, 0}, {0, 0, 0}, {0, 0.7f, 0}, {0, 0, 0.7f}},
        {{0, 0.9f, 0}, {0.7f, 0, 0}, {0, 0, 0}, {0, 0, 0.7f}},
        {{0, 0, 0.9f}, {0.7f, 0, 0}, {0, 0.7f, 0}, {0, 0, 0}},
        {{0.8f, 0.8f, 0.8f}, {0.7f, 0, 0}, {0, 0.7f, 0}, {0, 0, 0.7f}}};
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < 4; t++) {
        glColor4f(corner[t][0][0], corner[t][0][1], corner[t][0][2], t == 3 ? 0.8f : 1.0f);
        for (int k = 1; k < 4; k++)
            glVertex3fv(corner[t][k]);
    }
    glEnd();
}

/* The three nodes of face f. */
static void face_nodes(const KFL_Mesh &mesh, int f, double p[3][3])
{
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < 3; c++)
            p[k][c] = mesh.nodes(mesh.faces_all(f, k), c);
}

static void compile_group(const KFL_Mesh &mesh, int g, const OSTREL_FaceColouring &colouring,
                          GLuint list)
{
    const KGL_IntegerMatrix &groups = mesh.face_groups;
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    // Row g of face_groups holds the face count in column 1 and the face indices from column 2 on.
    for (int k = 0; k < groups(g, 1); k++) {
        const int f = groups(g, k + 2);
        double rgb[3], p[3][3], n[3];
        ostrel_face_colour(colouring, f, rgb);
        face_nodes(mesh, f, p);
        // The normal is (p1 - p0) x (p2 - p0), one per face, so each triangle is shaded flat and
        // the normal's direction follows the corner order.
        const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        n[0] = u[1] * v[2] - u[2] * v[1];
        n[1] = u[2] * v[0] - u[0] * v[2];
        n[2] = u[0] * v[1] - u[1] * v[0];
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        /* A degenerate face keeps its zero normal rather than one of NaNs. */
        if (length > 0.0)
            for (double &c : n)
                c /= length;
        glColor4d(rgb[0], rgb[1], rgb[2], 1.0);
        glNormal3dv(n);
        for (int j = 0; j < 3; j++)
            glVertex3dv(p[j]);
    }
    glEnd();
    glEndList();
}

void ostrel_delete_model_lists()
{
    OSTREL_DisplayState &state = ostrel_display_state();
    if (state.model_list_count > 0)
        glDeleteLists(state.model_list_base, state.model_list_count);
    // Base and count are zeroed, so a second call deletes nothing.
    state.model_list_base = 0;
    state.model_list_count = 0;
}

static void rebuild_lists()
{
    OSTREL_DisplayState &state = ostrel_display_state();
    // The old lists go first; with no mesh, no groups or a glGenLists result of 0, the count stays
    // 0 and ostrel_draw_model draws nothing.
    ostrel_delete_model_lists();
    const KFL_Mesh &mesh = ostrel_mesh();
    const int groups = mesh.face_groups.rows;
    if (!ostrel_mesh_loaded() || groups <= 0)
        return;
    // One list per group, named base to base + groups - 1.
    const GLuint base = glGenLists(groups);
    if (base == 0)
        return;
    OSTREL_FaceColouring colouring;
    // The colouring is prepared once for all groups of this rebuild.
    ostrel_prepare_face_colouring(state, colouring);
    for (int g = 0; g < groups; g++)
        compile_group(mesh, g, colouring, base + g);
    state.model_list_base = base;
    state.model_list_count = groups;
}

static void draw_names(const KFL_Mesh &mesh)
{
    const KGL_IntegerMatrix &groups = mesh.face_groups;
    for (int g = 0; g < groups.rows; g++)
        for (int k = 0; k < groups(g, 1); k++) {
            const int f = groups(g, k + 2);
            double p[3][3];
            face_nodes(mesh, f, p);
            // Each face is drawn under its own index as name, so a selection hit names the face.
            glPushName((GLuint)f);
            glBegin(GL_TRIANGLES);
            for (int j = 0; j < 3; j++)
                glVertex3dv(p[j]);
            glEnd();
            glPopName();
        }
}

void ostrel_draw_model(bool rebuild, bool lighting, bool picking)
{
    OSTREL_DisplayState &state = ostrel_display_state();
    if (rebuild)
        rebuild_lists();
    // Picking draws the faces directly, since the compiled lists push no names.
    if (picking) {
        if (ostrel_mesh_loaded())
            draw_names(ostrel_mesh());
        return;
    }
    for (int g = 0; g < state.model_list_count; g++) {
        // Lighting is on only around each list, so it is off again for the passes that follow.
        if (lighting)
            glEnable(GL_LIGHTING);
        glCallList(state.model_list_base + g);
        glDisable(GL_LIGHTING);
    }
}

void ostrel_pick_begin(int x, int y, float w, float h)
{
    OSTREL_DisplayState &state = ostrel_display_state();
    // Selection hits go into the state's buffer of OSTREL_SELECT_BUFFER_SIZE entries.
    glSelectBuffer(OSTREL_SELECT_BUFFER_SIZE, state.select_buffer);
    glRenderMode(GL_SELECT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glPushMatrix();
    glLoadIdentity();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // gluPickMatrix narrows the projection to a 0.5 by 0.5 pixel region at x, y of the current
    // viewport, which ostrel_pick_at sets first.
    gluPickMatrix(x, y, 0.5, 0.5, viewport);
    // Bottom and top are swapped against the main pass's projection.
    glOrtho(-1.0, 1.0, h / w, -h / w, -100.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    // The name stack must be initialised before draw_names pushes face indices.
    glInitNames();
    begin_frame_state();
}

int ostrel_pick_end()
{
    OSTREL_DisplayState &state = ostrel_display_state();
    glMatrixMode(GL_PROJECTION);
    // Pops the projection pushed in ostrel_pick_begin.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFlush();
    // Leaving selection mode returns the number of hit records in the buffer.
    const GLint hits = glRenderMode(GL_RENDER);
    // face starts at -1 before the records are searched for the nearest hit.
    int face = -1;
    ostrel_pick_nearest_hit(hits, state.select_buffer, face);
    return ostrel_store_pick(state, face);
}

int ostrel_pick_at(int x, int y, float w, float h)
{
    glViewport(0, 0, (GLsizei)w, (GLsizei)h);
    ostrel_pick_begin(x, y, w, h);
    // The stored model matrix is used as it is, without the increments ostrel_advance_view adds in
    // the main pass.
    glLoadMatrixd(ostrel_display_state().model_matrix);
    ostrel_draw_model(false, false, true);
    return ostrel_pick_end();
}
