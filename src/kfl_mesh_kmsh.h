/*
 * kfl_mesh_kmsh.h -- the mesh file (.kmsh): a keyword text file holding a KFL_Mesh
 * (everything but spare_text, face_normals and the file name).  Title, comment and
 * group names are stored as single words, blanks as "_"; an empty comment as
 * "no_comment".  Size keys give (rows, columns) of the node and element tables and
 * (width, count) of the group matrices, which the file stores transposed.  The reader
 * checks every size, id and count it takes from the file before it hands the mesh
 * over; a file that fails leaves the caller's record as it was.
 */
#ifndef KFL_MESH_KMSH_H
#define KFL_MESH_KMSH_H

#include <string>

struct KFL_Mesh;

/* Writes the mesh to path through kfl_file_write_safely (kfl_file_replace.h), so a
 * failed write leaves path as it was, or absent.  The names are written from copies with
 * blanks as "_"; the record keeps its blanks.  A group's cells behind its member count
 * hold nothing and are written as -1, whatever the record holds there.  Returns 0 and
 * sets unchanged to true on success; 6 (KFL_ERROR_FILE_FORMAT), writing nothing, when a
 * text of the record would not read back as written: a title or comment with white
 * space other than blanks or a first "#", or a group name that is empty, holds such
 * white space, begins with "#" or is a keyword of the mesh file ("faces:", "TITLE:",
 * ...; a keyword's line is never read as a name); fault then names the text, e.g.
 *   the name "faces:" of face group 1 is a keyword of the mesh file, which no name line
 *   may hold
 * 3 when path cannot be written or any line of it failed (unchanged stays as it was).
 * fault is empty unless the result is 6. */
int kfl_mesh_write(KFL_Mesh &mesh, const std::string &path, std::string &fault);
int kfl_mesh_write(KFL_Mesh &mesh, const std::string &path);

/* Reads the mesh file path into a fresh record and, on success, replaces the mesh's
 * file-carried members with it (spare_text and face_normals stay), sets file_name to
 * path and unchanged to true and returns 0.  A file is a mesh only when it holds the size
 * key NODES: with two numbers, as kfl_mesh_write always writes it ("NODES: 0 0" for an
 * empty record, which reads back).  Any other keyword that is missing leaves its part
 * empty, a missing size key counting as 0 rows and 0 columns.  Returns 2 when the file
 * cannot be opened for reading, and 6 (KFL_ERROR_FILE_FORMAT) when the file is not a
 * valid mesh.  A keyword counts only as the first word of a line that is no comment (a
 * line whose first word begins with "#"); the same word elsewhere is a value, and a word
 * beginning with "#" makes the rest of its line a comment.  A UTF-8 byte-order mark at
 * the file's start is stepped over.  The faults: not a mesh at all (none of the mesh
 * file's keywords in it, or no NODES: with two numbers; the fault then begins "not a
 * mesh file" and gives the reason), a byte-order mark anywhere but at the start, a
 * keyword of the file (or "!VERSION:") beginning two lines that are not comments, a
 * value that is not one whole finite number of its field's kind in the classic locale
 * (an integer field takes a number naming an integer exactly, "7.0"), a further number
 * behind a size key's two, behind a table row on its line or behind a list value or a
 * flag on its line, a negative size, a table size that does not fit its kind, a block
 * missing or holding fewer values than its size key asks, an element table (nodes:
 * included) with a row beyond its size key's count, a node id outside the node table,
 * a group width below 2, a member count above the width, a member id outside its
 * element table, a cell behind a group's member count that is no filler (-1 as written,
 * -9 as a group merge and 0 as an element addition leave it), a names list with fewer
 * name lines than groups (the next keyword's line ends it) or a name line of more than
 * one word, or a neighbours-computed flag of 1 whose block is missing or holds an id
 * that is neither a face (body) nor -1.  A member listed twice in one group reads (a
 * group merge leaves one); the record keeps the fillers as the file holds them.  On 2 and 6 the mesh is untouched and fault,
 * in the second form, tells which table, row and value failed, without the file's name
 * (empty on success); a fault about a word of the file begins "line <n>: " and names
 * the keyword and the word, e.g.
 *   line 31: nodes: row 3, column 2 "0,1" is not a number
 * The check costs the one pass that finds the entries (kfl_kw_layout.h); only the bytes
 * of the small entries (texts, flags, size keys, names, per-group values) are held, and
 * the whole file is read again only to give a fault's line. */
int kfl_mesh_read(KFL_Mesh &mesh, const std::string &path);
int kfl_mesh_read(KFL_Mesh &mesh, const std::string &path, std::string &fault);

/* As kfl_mesh_read with fault, for a caller that never looks at the neighbour tables
 * (the solver): a table whose computed flag is clear is left 0 x 0 instead of being
 * sized and filled with -1, which on a large mesh spares that memory and its first
 * touch.  A table whose flag is set is read and checked as kfl_mesh_read does. */
int kfl_mesh_read_for_solver(KFL_Mesh &mesh, const std::string &path, std::string &fault);

#endif
