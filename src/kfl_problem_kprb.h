/*
 * kfl_problem_kprb.h -- the problem file (.kprb) of a KFL_Problem (kfl_problem.h): its
 * writer, its reader and the path of the problem's view-factor file.  The file is a
 * keyword text file; the reader finds every value by its keyword (the first line outside
 * comment lines, the lines whose first word begins with "#", whose first word equals it),
 * so order and comments do not matter to it, a keyword in a comment or behind a line's
 * first word is never read, and a keyword it does not find leaves its setting as it was.
 * A word beginning with "#" behind a keyword or a value starts a comment.  Each group's boundary
 * condition, initial condition and material are blocks whose keywords carry the group
 * suffix "POINT_i:", "LINE_i:", "FACE_i:" or "BODY_i:" (i counted from 0 per kind).
 */
#ifndef KFL_PROBLEM_KPRB_H
#define KFL_PROBLEM_KPRB_H

#include <string>

struct KFL_Problem;
struct KFL_KwValuePlace;

/* Writes the problem to its file name: "!VERSION:" "1.0.0", the banner comment, the
 * PROBLEM DESCRIPTION, TIME SET-UP, SOLVER SET-UP, MESH DESCRIPTION and RADIATION SET-UP
 * sections, then the boundary-condition, initial-condition and material blocks of the
 * point, line, face and body groups in this order.  In RESTART_FILE and VF_FILE every
 * blank is written as "%"; an empty RESTART_FILE as "null", an empty VF_FILE as the
 * keyword with nothing after it on its line.  The file is written through
 * kfl_file_write_safely (kfl_file_replace.h).  Returns 0, or the code of the first write that
 * failed (3 when the file cannot be written, for instance in a directory that does not
 * exist); the file named is then as it was.  The record is not changed. */
int kfl_problem_write(const KFL_Problem &problem);

/* Reads the file named by the problem's file name into the problem: name (one word),
 * type (stored as read, any code), the four group counts (kfl_problem_set_np and its
 * twins), then kfl_problem_set_type with the type, the settings (a flag is true exactly
 * when its value is 1; RESTART_FILE "null" or "NULL" is empty; "%" in RESTART_FILE and
 * VF_FILE become blanks; VF_FILE is the word on its keyword's line, empty when the line
 * holds none or a comment), the four per-face-group lists (NF entries each), ATEMP, gravity (3
 * entries) and every group's three blocks.  An absent keyword or a value that does not
 * parse leaves its setting as it was, except for the values below.  Returns 0; 2 when
 * the file cannot be opened for reading (the problem is unchanged); 6
 * (KFL_ERROR_FILE_FORMAT) when a group count is negative or the counts together exceed
 * the number of words of the file (the problem is unchanged); when a group's material
 * block holds a bad property count or a property value that is not a finite number (that
 * material is unchanged, everything else is read); when HC_RESOLUTION holds a word that
 * is not an int, or a word of patch_size or patch_angle is not a finite number (the
 * settings from that one on are not read).  The second form's fault receives, on the
 * last three kinds of 6, one line without the file name that names the keyword (and the
 * material) and the word, e.g. "patch_size value 1 \"nan\" is not a finite number"; it
 * is empty on every other result. */
int kfl_problem_read(KFL_Problem &problem);
int kfl_problem_read(KFL_Problem &problem, std::string &fault);

/* Where kfl_problem_read finds the value of the integer setting keyword (one of its
 * setting keywords, such as "VISIBILITY:") in a problem file whose bytes are given:
 * false when it does not read the keyword (no line's first word outside comment lines
 * equals it, or it is no setting keyword), true with place telling where the keyword ends and which characters
 * the reader takes as the value (value_begin -1 when no int reads there; the setting then
 * stays as it was).  Offsets count bytes from the start of bytes. */
bool kfl_problem_locate_int_setting(const std::string &bytes, const std::string &keyword,
                                    KFL_KwValuePlace &place);

/* Replaces the problem's VF_FILE by the path of its view-factor file.  A VF_FILE whose
 * stem is "VIEW_FACTORS_DEFAULT_FILE" or "vf_default" gives directory/stem.kvfm with the
 * directory and stem of the problem's file name (default_directory when its directory
 * is missing, "vf_default" when its stem is missing).  Any other VF_FILE keeps its
 * stem, its directory (default_directory when missing) and its extension ("kvfm" when
 * missing).  A part is missing when it is empty or a single blank.  The parts are
 * joined with "/"; with no directory at all the result is the file name alone.  With
 * default_directory "work": "runs/box.kprb" and the default name give "runs/box.kvfm",
 * "vf.bin" gives "work/vf.bin". */
void kfl_problem_vf_file_path(KFL_Problem &problem, const std::string &default_directory);

#endif
