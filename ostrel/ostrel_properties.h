/*
 * ostrel_properties.h -- OSTREL_Properties, the viewer's user settings (display
 * switches, background and face back-side colours, data directory, display font), and
 * their property file <home>/.orvix/ostrel.kprp, a keyword text file of one line per
 * setting.  Colours are 16-bit components (0 to 65535).  The file is saved by writing a
 * new file beside it and renaming it over the old one, so a failed save leaves the old
 * file whole; a file that exists but cannot be read is never overwritten by the load.
 * The process-wide instance is ostrel_properties() (ostrel_process.h); the dialog that
 * edits the set lives with the user interface.
 */
#ifndef OSTREL_PROPERTIES_H
#define OSTREL_PROPERTIES_H

#include <string>

#include "kgl_vector.h"

/* The property set.  The constructor leaves every string empty, sizes both colours to 3,
 * clears both "given" flags and applies ostrel_properties_set_defaults. */
struct OSTREL_Properties {
    std::string home_dir;         /* base of the other two paths */
    std::string file_path;        /* the property file read and written */
    bool light;                   /* LIGHT: */
    bool global_axes;             /* MAXIS: */
    bool orientation_axes;        /* SAXIS: */
    bool info_box;                /* EIBOX: */
    KGL_IntegerVector background; /* red, green, blue, 16-bit; BGR: BGG: BGB: */
    KGL_IntegerVector face_back;  /* red, green, blue, 16-bit; FBGR: FBGG: FBGB: */
    std::string data_dir;         /* DDIR:, where the open and screen-shot dialogs start */
    std::string font;             /* DFONT:, a font description such as "sans 8" */
    bool data_dir_given;          /* the data directory was settled by the command line or
                                     a load: the defaults and the load leave it alone */
    bool home_dir_given;          /* the home directory came from the command line: the
                                     defaults keep it instead of the environment's */

    OSTREL_Properties();
};

/* The default display font. */
extern const char *const OSTREL_DEFAULT_FONT;

/* Applies the defaults: the home directory from kgl_fs_home_dir unless home_dir_given;
 * every switch on; background (5140, 10280, 17990); face back side (60000, 60000,
 * 60000); the data directory home + "/data" unless data_dir_given; the property file
 * home + "/.orvix/ostrel.kprp"; the font OSTREL_DEFAULT_FONT. */
void ostrel_properties_set_defaults(OSTREL_Properties &properties);

/* Applies the defaults, then reads the property file.  A missing file is created with the
 * defaults (ostrel_properties_save) and the result is false; a file that exists but
 * cannot be read as a file is left alone, the defaults stay and the result is false.
 * Otherwise every keyword is looked up on its own, a missing one or one without a
 * readable value keeping its default, and so does one whose word on its own line is a
 * keyword of the file (after the line "WARNING: "<path>": <keyword> holds the keyword
 * <word> as its value; its default is used" on standard error; the keyword that stands
 * there keeps its own value): LIGHT:, MAXIS:, SAXIS:, EIBOX: (on when not 0);
 * DDIR: only while data_dir_given is false ("%" turned into blanks, "null" read as the
 * empty directory), after which data_dir_given is true; DFONT: ("_" turned into blanks,
 * "null" read as empty); the six colour components.  The value of DDIR: and DFONT: is the
 * first word behind the keyword on the keyword's own line: a line with nothing more, or
 * with a comment ("#...") behind the keyword, gives the empty text.  Every keyword is
 * looked up outside comments: a line whose first word begins with "#" is a comment line,
 * and a word that begins with "#" makes the rest of its line a comment for DDIR: and
 * DFONT:.  Result true. */
bool ostrel_properties_load(OSTREL_Properties &properties);

/* Writes the property file: "# Ostrel property file", then LIGHT:, MAXIS:, SAXIS:,
 * EIBOX: as 1 or 0, DDIR: with blanks as "%", DFONT: with blanks as "_" (an empty
 * directory or font as "null"), BGR:, BGG:, BGB:, FBGR:, FBGG:, FBGB:, one line each.
 * True when the file was replaced; false when it could not be written, after the line
 * "ERROR: Can not write to file "<path>" !!!" on standard error; the old file then
 * stays as it was. */
bool ostrel_properties_save(const OSTREL_Properties &properties);

/* True when the property file can hold text as the data directory or the font so that a
 * load gives it back.  False for a text that begins with "#" (read as a comment), holds a
 * white-space character other than the blank (a tab or a line break would end the value),
 * is "null" (the word of the empty text) or a keyword of the file.  The file has no escape
 * for these, so the dialog refuses them. */
bool ostrel_properties_value_storable(const std::string &text);

/* ostrel_properties_value_storable for the data directory and for the font, which are
 * also false for a text that holds the character the file writes for their blanks: "%"
 * in the data directory, "_" in the font (a load would give a blank back). */
bool ostrel_properties_data_dir_storable(const std::string &text);
bool ostrel_properties_font_storable(const std::string &text);

/* A new vector of 3: every component 65535 - g, where g = (red + green + blue) / 3 of
 * the background in integer division. */
KGL_IntegerVector ostrel_properties_contrast_grey(const OSTREL_Properties &properties);

/* The ink of the overlays' outlines, the translation line and the zoom box, so that they
 * show on any background: ink[c] = (65535 - background[c]) / 65535, 0 to 1 (a missing
 * background component counts as 0). */
void ostrel_properties_outline_ink(const OSTREL_Properties &properties, float ink[3]);

/* Plain accessors: each get returns the member (strings and vectors as copies), each set
 * stores it.  The colour setters take the vector's length and values. */
inline bool ostrel_properties_light(const OSTREL_Properties &p) { return p.light; }
inline void ostrel_properties_set_light(OSTREL_Properties &p, bool on) { p.light = on; }
inline bool ostrel_properties_global_axes(const OSTREL_Properties &p) { return p.global_axes; }
inline void ostrel_properties_set_global_axes(OSTREL_Properties &p, bool on) { p.global_axes = on; }
inline bool ostrel_properties_orientation_axes(const OSTREL_Properties &p)
{
    return p.orientation_axes;
}
inline void ostrel_properties_set_orientation_axes(OSTREL_Properties &p, bool on)
{
    p.orientation_axes = on;
}
inline bool ostrel_properties_info_box(const OSTREL_Properties &p) { return p.info_box; }
inline void ostrel_properties_set_info_box(OSTREL_Properties &p, bool on) { p.info_box = on; }
inline KGL_IntegerVector ostrel_properties_background(const OSTREL_Properties &p)
{
    return p.background;
}
inline void ostrel_properties_set_background(OSTREL_Properties &p, const KGL_IntegerVector &rgb)
{
    p.background = rgb;
}
inline KGL_IntegerVector ostrel_properties_face_back(const OSTREL_Properties &p)
{
    return p.face_back;
}
inline void ostrel_properties_set_face_back(OSTREL_Properties &p, const KGL_IntegerVector &rgb)
{
    p.face_back = rgb;
}
inline std::string ostrel_properties_data_dir(const OSTREL_Properties &p) { return p.data_dir; }
inline void ostrel_properties_set_data_dir(OSTREL_Properties &p, const std::string &dir)
{
    p.data_dir = dir;
}
inline std::string ostrel_properties_font(const OSTREL_Properties &p) { return p.font; }
inline void ostrel_properties_set_font(OSTREL_Properties &p, const std::string &font)
{
    p.font = font;
}
inline std::string ostrel_properties_home_dir(const OSTREL_Properties &p) { return p.home_dir; }
inline void ostrel_properties_set_home_dir(OSTREL_Properties &p, const std::string &dir)
{
    p.home_dir = dir;
}

#endif
