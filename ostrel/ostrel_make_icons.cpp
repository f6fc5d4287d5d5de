/*
 * ostrel_make_icons.cpp -- draws the viewer's icon files (toolbar buttons, window icons,
 * the about logo) as PNG files into the directory given as the only argument.  Run at
 * build time; the shapes are plain geometry, anti-aliased by supersampling.  Exit code 0
 * when every file was written, 1 otherwise.
 */
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "ostrel_console.h"

namespace {

/* A shape: true for the points (in icon units, 0 to 1 over the picture) it covers. */
typedef std::function<bool(double, double)> Shape;

// Channels run from 0 to 1; a is the opacity.
struct Colour { double r, g, b, a; };

/* An RGBA picture with premultiplied-free straight alpha, drawn shape by shape. */
struct Canvas {
    int size;
    // Row-major, four doubles per pixel (red, green, blue, alpha), all starting at 0, that is
    // fully transparent.
    std::vector<double> rgba;
    explicit Canvas(int n) : size(n), rgba((size_t)n * n * 4, 0.0) {}

    /* Covers the shape with colour, blending over what is there. */
    void fill(const Shape &shape, Colour c)
    {
        // Each pixel is tested at a 4 x 4 grid of sample points at the centres of its sub-cells;
        // the share of hits is its coverage.
        const int samples = 4;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                int hits = 0;
                for (int sy = 0; sy < samples; sy++)
                    for (int sx = 0; sx < samples; sx++)
                        if (shape((x + (sx + 0.5) / samples) / size,
                                  (y + (sy + 0.5) / samples) / size))
                            hits++;
                if (hits == 0)
                    continue;
                // Coverage scales the colour's opacity: 8 of 16 hits with an opaque colour give a
                // = 0.5.
                const double a = c.a * hits / (samples * samples);
                double *p = &rgba[((size_t)y * size + x) * 4];
                // Straight-alpha over-compositing: the new colour is weighted by a, the old by its
                // alpha times (1 - a), and the sum is divided by the resulting alpha. Example:
                // white at a = 0.5 over a transparent pixel gives alpha 0.5 and red 1 x 0.5 / 0.5
                // = 1.
                const double out_a = a + p[3] * (1.0 - a);
                for (int k = 0; k < 3; k++) {
                    const double src = k == 0 ? c.r : k == 1 ? c.g : c.b;
                    // out_a is 0 only when both a and the pixel's alpha are 0; the colour is then
                    // set to 0 instead of dividing by 0.
                    p[k] = out_a > 0.0 ? (src * a + p[k] * p[3] * (1.0 - a)) / out_a : 0.0;
                }
                p[3] = out_a;
            }
    }

    bool save(const std::string &path) const
    {
        GdkPixbuf *pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
        if (pixbuf == nullptr)
            return false;
        // Pixbuf rows can be padded, so rows are addressed by the row stride rather than by size x
        // 4.
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        guchar *pixels = gdk_pixbuf_get_pixels(pixbuf);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++)
                for (int k = 0; k < 4; k++) {
                    const double v = rgba[((size_t)y * size + x) * 4 + k];
                    // Each channel is clamped to 0..1 and rounded to 0..255.
                    pixels[y * stride + x * 4 + k] = (guchar)std::lround(255.0 * std::fmin(1.0, std::fmax(0.0, v)));
                }
        GError *error = nullptr;
        // On failure the library fills error, whose message is printed with the path and then
        // freed; the pixbuf is released on both paths.
        const bool ok = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, NULL);
        if (!ok) {
            ostrel_console_error("ostrel_make_icons: %s: %s\n", path.c_str(),
                         error != nullptr ? error->message : "write failed");
            if (error != nullptr)
                g_error_free(error);
        }
        g_object_unref(pixbuf);
        return ok;
    }
};

Shape circle(double cx, double cy, double r)
{
    // Points on the border count as inside.
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape ring(double cx, double cy, double r0, double r1)
{
    return [=](double x, double y) {
        const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        // Squared distances are compared with squared radii, both borders included, so no square
        // root is needed.
        return d >= r0 * r0 && d <= r1 * r1;
    };
}

Shape rect(double x0, double y0, double x1, double y1)
{
    return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

/* A segment of the given width with round ends. */
Shape line(double x0, double y0, double x1, double y1, double width)
{
    return [=](double x, double y) {
        const double dx = x1 - x0, dy = y1 - y0;
        // t is the projection of the point onto the segment; clamping it to 0..1 measures the
        // distance to the nearest end beyond either end, which rounds the ends. The point is
        // inside when that distance is at most half the width.
        double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
        t = std::fmax(0.0, std::fmin(1.0, t));
        const double px = x0 + t * dx - x, py = y0 + t * dy - y;
        return px * px + py * py <= width * width / 4.0;
    };
}

/* A polygon (even-odd rule) of x, y pairs. */
Shape polygon(std::vector<double> xy)
{
    return [=](double x, double y) {
        bool inside = false;
        const size_t n = xy.size() / 2;
        // j trails i, so every edge is visited once, including the closing one from the last point
        // to the first. An edge counts when it crosses the point's row to the right of the point;
        // the first test guarantees yj differs from yi before the division.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                inside = !inside;
        }
        return inside;
    };
}

/* A ring sector from angle a0 to a1 (radians, counter-clockwise on screen). */
Shape arc(double cx, double cy, double r0, double r1, double a0, double a1)
{
    return [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        // cy - y flips the image's downward y so that angles grow counter-clockwise on screen.
        double a = std::atan2(cy - y, x - cx);
        // Moves the angle into [a0, a0 + 2 pi) so that one comparison with a1 decides; for the
        // help arc (-pi/2 to pi), an angle of -3pi/4 becomes 5pi/4 and is left out.
        while (a < a0)
            a += 2.0 * M_PI;
        return d >= r0 && d <= r1 && a <= a1;
    };
}

const Colour kOutline = {0.15, 0.17, 0.22, 1.0};
const Colour kWhite = {1.0, 1.0, 1.0, 1.0};
const Colour kBlue = {0.16, 0.40, 0.78, 1.0};

void draw_open(Canvas &c)
{
    // Each part is drawn as a dark outline polygon and then a slightly smaller coloured polygon
    // over it.
    c.fill(polygon({0.06, 0.22, 0.38, 0.22, 0.46, 0.32, 0.94, 0.32, 0.94, 0.84, 0.06, 0.84}), kOutline);
    c.fill(polygon({0.10, 0.27, 0.36, 0.27, 0.44, 0.37, 0.90, 0.37, 0.90, 0.80, 0.10, 0.80}),
           {0.93, 0.72, 0.25, 1.0});
    c.fill(polygon({0.22, 0.46, 0.98, 0.46, 0.86, 0.84, 0.06, 0.84}), kOutline);
    c.fill(polygon({0.25, 0.50, 0.93, 0.50, 0.83, 0.80, 0.11, 0.80}), {0.99, 0.84, 0.40, 1.0});
}

void draw_exit(Canvas &c)
{
    // Two concentric circles make a darker rim around the face.
    c.fill(circle(0.5, 0.5, 0.44), {0.60, 0.08, 0.08, 1.0});
    c.fill(circle(0.5, 0.5, 0.39), {0.86, 0.20, 0.18, 1.0});
    c.fill(line(0.33, 0.33, 0.67, 0.67, 0.12), kWhite);
    c.fill(line(0.67, 0.33, 0.33, 0.67, 0.12), kWhite);
}

void draw_manipulate(Canvas &c)
{
    const Colour ink = {0.20, 0.45, 0.25, 1.0};
    c.fill(line(0.18, 0.5, 0.82, 0.5, 0.10), ink);
    c.fill(line(0.5, 0.18, 0.5, 0.82, 0.10), ink);
    c.fill(polygon({0.04, 0.5, 0.22, 0.36, 0.22, 0.64}), ink);
    c.fill(polygon({0.96, 0.5, 0.78, 0.36, 0.78, 0.64}), ink);
    c.fill(polygon({0.5, 0.04, 0.36, 0.22, 0.64, 0.22}), ink);
    c.fill(polygon({0.5, 0.96, 0.36, 0.78, 0.64, 0.78}), ink);
}

void draw_info(Canvas &c)
{
    c.fill(circle(0.5, 0.5, 0.44), {0.08, 0.25, 0.55, 1.0});
    c.fill(circle(0.5, 0.5, 0.39), kBlue);
    c.fill(circle(0.5, 0.28, 0.07), kWhite);
    c.fill(rect(0.43, 0.41, 0.57, 0.75), kWhite);
    c.fill(rect(0.37, 0.70, 0.63, 0.76), kWhite);
}

void draw_refresh(Canvas &c)
{
    const Colour ink = {0.16, 0.55, 0.22, 1.0};
    // A ring between radii 0.24 and 0.36 from 0.35 rad through a further 1.6 pi, leaving a gap for
    // the arrow head.
    c.fill(arc(0.5, 0.52, 0.24, 0.36, 0.35, 0.35 + 1.6 * M_PI), ink);
    /* Arrow head at the start of the arc, pointing along the turn. */
    const double a = 0.35, cx = 0.5 + 0.30 * std::cos(a), cy = 0.52 - 0.30 * std::sin(a);
    // The head is centred on the ring's middle radius 0.30 at the arc's start angle; its third
    // vertex has the larger y, so it points down on screen.
    c.fill(polygon({cx - 0.17, cy, cx + 0.17, cy, cx, cy + 0.20}), ink);
}

void draw_screen_shot(Canvas &c)
{
    c.fill(rect(0.30, 0.18, 0.56, 0.30), kOutline);
    c.fill(rect(0.06, 0.26, 0.94, 0.84), kOutline);
    c.fill(rect(0.10, 0.30, 0.90, 0.80), {0.62, 0.65, 0.70, 1.0});
    c.fill(circle(0.5, 0.55, 0.21), kOutline);
    c.fill(circle(0.5, 0.55, 0.15), {0.30, 0.55, 0.85, 1.0});
    c.fill(circle(0.45, 0.50, 0.05), {0.85, 0.92, 1.0, 1.0});
    c.fill(rect(0.74, 0.34, 0.84, 0.40), {0.95, 0.85, 0.30, 1.0});
}

void draw_properties(Canvas &c)
{
    const Colour ink = {0.40, 0.43, 0.48, 1.0};
    c.fill(circle(0.5, 0.5, 0.30), ink);
    // Eight teeth at 45-degree steps, each a thick segment from radius 0.28 to 0.40 over the body
    // circle.
    for (int k = 0; k < 8; k++) {
        const double a = k * M_PI / 4.0;
        c.fill(line(0.5 + 0.28 * std::cos(a), 0.5 + 0.28 * std::sin(a), 0.5 + 0.40 * std::cos(a),
                    0.5 + 0.40 * std::sin(a), 0.14),
               ink);
    }
    c.fill(circle(0.5, 0.5, 0.12), kWhite);
}

void draw_help(Canvas &c)
{
    c.fill(circle(0.5, 0.5, 0.44), {0.08, 0.25, 0.55, 1.0});
    c.fill(circle(0.5, 0.5, 0.39), kBlue);
    // A three-quarter arc from -pi/2 to pi forms the hook of a question mark, above the
    // rectangular stem and the dot.
    c.fill(arc(0.5, 0.36, 0.08, 0.17, -0.5 * M_PI, 1.0 * M_PI), kWhite);
    c.fill(rect(0.44, 0.48, 0.56, 0.62), kWhite);
    c.fill(circle(0.5, 0.74, 0.07), kWhite);
}

void draw_about(Canvas &c)
{
    std::vector<double> star;
    for (int k = 0; k < 10; k++) {
        // Ten vertices 36 degrees apart, starting straight up and alternating between radii 0.46
        // and 0.19, give a five-pointed star.
        const double a = M_PI / 2.0 + k * M_PI / 5.0, r = k % 2 == 0 ? 0.46 : 0.19;
        star.push_back(0.5 + r * std::cos(a));
        star.push_back(0.53 - r * std::sin(a));
    }
    c.fill(polygon(star), {0.95, 0.70, 0.10, 1.0});
}

/* The viewer's mark: a cube seen from a corner, its three faces lit differently. */
void draw_cube(Canvas &c)
{
    const double cx = 0.5, cy = 0.52, r = 0.42;
    // dx = r cos 30 degrees and dy = r / 2 put the outer corners on a regular hexagon of radius r;
    // each face is a rhombus with one corner at the centre.
    const double dx = r * std::cos(M_PI / 6.0), dy = r * 0.5;
    c.fill(polygon({cx, cy, cx - dx, cy - dy, cx, cy - r, cx + dx, cy - dy}), {0.95, 0.55, 0.35, 1.0});
    c.fill(polygon({cx, cy, cx - dx, cy - dy, cx - dx, cy + dy, cx, cy + r}), {0.80, 0.25, 0.20, 1.0});
    c.fill(polygon({cx, cy, cx + dx, cy - dy, cx + dx, cy + dy, cx, cy + r}), {0.35, 0.45, 0.80, 1.0});
    c.fill(line(cx, cy, cx, cy + r, 0.02), kOutline);
    c.fill(line(cx, cy, cx - dx, cy - dy, 0.02), kOutline);
    c.fill(line(cx, cy, cx + dx, cy - dy, 0.02), kOutline);
}

/* The maker's mark: three nested rings. */
void draw_maker(Canvas &c)
{
    c.fill(ring(0.5, 0.5, 0.36, 0.46), {0.90, 0.45, 0.10, 1.0});
    c.fill(ring(0.5, 0.5, 0.20, 0.29), {0.95, 0.65, 0.20, 1.0});
    c.fill(circle(0.5, 0.5, 0.12), {0.55, 0.20, 0.10, 1.0});
}

// File name, side length in pixels, and the function that draws the picture.
struct Icon { const char *name; int size; void (*draw)(Canvas &); };

const Icon kIcons[] = {
    {"ostrel-open.png", 24, draw_open},
    {"ostrel-exit.png", 24, draw_exit},
    {"ostrel-manipulate.png", 24, draw_manipulate},
    {"ostrel-info.png", 24, draw_info},
    {"ostrel-refresh.png", 24, draw_refresh},
    {"ostrel-screen_shot.png", 24, draw_screen_shot},
    {"ostrel-properties.png", 24, draw_properties},
    {"ostrel-help.png", 24, draw_help},
    {"ostrel-about.png", 24, draw_about},
    {"ostrel-icon.png", 48, draw_cube},
    {"ostrel-icon-32.png", 32, draw_cube},
    {"orvix-icon-32.png", 32, draw_maker},
    {"ostrel-logo.png", 96, draw_cube},
    {"velmar-icon.png", 48, draw_cube}, /* the screen-shot dialog's icon */
};

} /* namespace */

int main(int argc, char **argv)
{
    if (argc != 2) {
        ostrel_console_error("usage: ostrel_make_icons <directory>\n");
        return 1;
    }
    // A file that fails is counted and the loop goes on, so every icon is attempted.
    int failures = 0;
    /* The check icon is written last: the build tracks it as the sign of a complete set. */
    for (int pass = 0; pass < 2; pass++)
        for (const Icon &icon : kIcons) {
            // Pass 0 writes every icon except ostrel-icon.png and pass 1 only that one; the other
            // entries drawn with draw_cube are written in pass 0.
            const bool last = std::string(icon.name) == "ostrel-icon.png";
            if (last != (pass == 1))
                continue;
            Canvas canvas(icon.size);
            icon.draw(canvas);
            // The file path is the directory argument, a slash and the icon's name.
            if (!canvas.save(std::string(argv[1]) + "/" + icon.name))
                failures++;
        }
    // 1 when any file failed to be written.
    return failures == 0 ? 0 : 1;
}
