/*
 * kfl_mesh_kmsh.cpp -- writer and reader of the mesh file.  The reader finds every
 * entry (a keyword that begins a non-comment line) in one streamed pass over the file,
 * with the number of words and value lines behind it and the bytes of the small
 * entries, and reads each table from its position.  Every size is checked against
 * those word numbers (in 64 bits) before anything is allocated, so a bad size cannot
 * cause a huge allocation.  A keyword given twice, the flags, names and per-group lists
 * are checked on the held entries.  Tables are read strictly into uncleared storage, the
 * reader telling how many values came and the first bad word, so a mistake shows
 * without a pass that fills the table first; a line number is counted only for a fault,
 * from the file read again then.
 */
#include "kfl_mesh_kmsh.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "kfl_error.h"
#include "kfl_file.h"
#include "kfl_file_replace.h"
#include "kfl_keyword_check.h"
#include "kfl_keyword_read.h"
#include "kfl_keyword_write.h"
#include "kfl_kw_layout.h"
#include "kfl_mesh.h"
#include "kfl_string.h"
#include "kgl_fill.h"

/* ---- writing ------------------------------------------------------------------------- */

/* Keeps the first failure of a series of writes. */
static void keep_failure(int &failure, int code)
{
    if (failure == KFL_ERROR_NONE)
        failure = code;
}

/* A copy of text with every blank written as "_". */
static std::string as_word(const std::string &text)
{
    return kfl_string_replace_char(' ', '_', text);
}

static KGL_StringVector as_words(const KGL_StringVector &names)
{
    KGL_StringVector words(names);
    for (int i = 0; i < words.count; i++)
        words[i] = as_word(words[i]);
    return words;
}

/* A size key: the keyword and one row of two numbers. */
static int write_size(const std::string &file, const char *keyword, int first, int second)
{
    KGL_IntegerMatrix size(1, 2);
    size(0, 0) = first;
    size(0, 1) = second;
    return kfl_kw_write_int_matrix(file, 'a', keyword, size);
}

static int write_element_size(const std::string &file, const char *keyword,
                              const KGL_IntegerMatrix &elements)
{
    return write_size(file, keyword, elements.rows, elements.cols);
}

/* Group keys give (width, number of groups): the size of the transposed block. */
static int write_group_size(const std::string &file, const char *keyword,
                            const KGL_IntegerMatrix &groups)
{
    return write_size(file, keyword, groups.cols, groups.rows);
}

static int write_blank(const std::string &file)
{
    return kfl_kw_write_string(file, 'a', "", "");
}

static int write_description(const KFL_Mesh &mesh, const std::string &file)
{
    int failure = KFL_ERROR_NONE;
    keep_failure(failure, kfl_kw_write_string(file, 'w', "!VERSION:", "1.0.0"));
    keep_failure(failure,
                 kfl_kw_write_string(file, 'a', "#", "--== Orvix Software - Mesh File ==--"));
    keep_failure(failure, write_blank(file));
    keep_failure(failure, kfl_kw_write_string(file, 'a', "#", "MESH DESCRIPTION"));
    keep_failure(failure, kfl_kw_write_string(file, 'a', "TITLE:", as_word(mesh.title)));
    keep_failure(failure, kfl_kw_write_string(file, 'a', "COMMENT:",
                                              mesh.comment.empty() ? std::string("no_comment")
                                                                   : as_word(mesh.comment)));
    keep_failure(failure, write_blank(file));
    return failure;
}

static int write_sizes(const KFL_Mesh &mesh, const std::string &file)
{
    int failure = KFL_ERROR_NONE;
    keep_failure(failure, kfl_kw_write_string(file, 'a', "#", "MESH SIZES"));
    keep_failure(failure, write_blank(file));
    keep_failure(failure, kfl_kw_write_int(file, 'a', "FACESNCOMPUTED:",
                                           mesh.faces_neighbors_computed ? 1 : 0));
    keep_failure(failure, kfl_kw_write_int(file, 'a', "BODIESNCOMPUTED:",
                                           mesh.bodies_neighbors_computed ? 1 : 0));
    keep_failure(failure, write_size(file, "NODES:", mesh.nodes.rows, mesh.nodes.cols));
    keep_failure(failure, write_element_size(file, "BODIES_A:", mesh.bodies_all));
    keep_failure(failure, write_element_size(file, "FACES_A:", mesh.faces_all));
    keep_failure(failure, write_element_size(file, "LINES_A:", mesh.lines_all));
    keep_failure(failure, write_element_size(file, "POINTS_A:", mesh.points_all));
    keep_failure(failure, write_group_size(file, "BODIES:", mesh.body_groups));
    keep_failure(failure, write_group_size(file, "FACES:", mesh.face_groups));
    keep_failure(failure, write_group_size(file, "LINES:", mesh.line_groups));
    keep_failure(failure, write_group_size(file, "POINTS:", mesh.point_groups));
    keep_failure(failure, write_blank(file));
    return failure;
}

/* The group block as the file holds it: transposed, -1 in every cell behind a group's
 * member count (those cells hold nothing; a merge leaves another filler there), so that
 * the reader, which asks for -1 there, takes the file back. */
static KGL_IntegerMatrix group_block(const KGL_IntegerMatrix &groups)
{
    KGL_IntegerMatrix block = kgl_integer_matrix_transpose(groups);
    for (int r = 0; r < groups.rows; r++)
        if (groups(r, 1) >= 0)
            for (int i = groups(r, 1); i < groups.cols - 2; i++)
                block(i + 2, r) = -1;
    return block;
}

static int write_values(const KFL_Mesh &mesh, const std::string &file)
{
    int failure = KFL_ERROR_NONE;
    keep_failure(failure, kfl_kw_write_string(file, 'a', "#", "MESH VALUES"));
    keep_failure(failure, write_blank(file));
    keep_failure(failure, kfl_kw_write_double_matrix(file, 'a', "nodes:", mesh.nodes));
    keep_failure(failure, kfl_kw_write_int_matrix(file, 'a', "faces_neighbors:",
                                                  mesh.faces_neighbors));
    keep_failure(failure, kfl_kw_write_int_matrix(file, 'a', "bodies_neighbors:",
                                                  mesh.bodies_neighbors));
    keep_failure(failure, kfl_kw_write_string_list(file, 'a', "bodies_names:",
                                                   as_words(mesh.bodies_names)));
    keep_failure(failure, kfl_kw_write_string_list(file, 'a', "faces_names:",
                                                   as_words(mesh.faces_names)));
    keep_failure(failure, kfl_kw_write_string_list(file, 'a', "lines_names:",
                                                   as_words(mesh.lines_names)));
    keep_failure(failure, kfl_kw_write_string_list(file, 'a', "points_names:",
                                                   as_words(mesh.points_names)));
    keep_failure(failure, kfl_kw_write_double_vector(file, 'a', "faces_thickness:",
                                                     mesh.faces_thickness));
    keep_failure(failure, kfl_kw_write_double_vector(file, 'a', "lines_carea:", mesh.lines_carea));
    keep_failure(failure, kfl_kw_write_double_vector(file, 'a', "points_volume:",
                                                     mesh.points_volume));
    keep_failure(failure, kfl_kw_write_int_matrix(file, 'a', "bodies_all:", mesh.bodies_all));
    keep_failure(failure, kfl_kw_write_int_matrix(file, 'a', "faces_all:", mesh.faces_all));
    keep_failure(failure, kfl_kw_write_int_matrix(file, 'a', "lines_all:", mesh.lines_all));
    keep_failure(failure, kfl_kw_write_int_matrix(file, 'a', "points_all:", mesh.points_all));
    keep_failure(failure,
                 kfl_kw_write_int_matrix(file, 'a', "bodies:", group_block(mesh.body_groups)));
    keep_failure(failure,
                 kfl_kw_write_int_matrix(file, 'a', "faces:", group_block(mesh.face_groups)));
    keep_failure(failure,
                 kfl_kw_write_int_matrix(file, 'a', "lines:", group_block(mesh.line_groups)));
    keep_failure(failure,
                 kfl_kw_write_int_matrix(file, 'a', "points:", group_block(mesh.point_groups)));
    return failure;
}

static int write_layout(const KFL_Mesh &mesh, const std::string &file)
{
    int failure = write_description(mesh, file);
    keep_failure(failure, write_sizes(mesh, file));
    keep_failure(failure, write_values(mesh, file));
    return failure;
}

static std::string unreadable_text(const KFL_Mesh &mesh);

int kfl_mesh_write(KFL_Mesh &mesh, const std::string &path, std::string &fault)
{
    fault = unreadable_text(mesh);
    if (!fault.empty())
        return KFL_ERROR_FILE_FORMAT;
    const int code = kfl_file_write_safely(
        path, [&mesh](const std::string &file) { return write_layout(mesh, file); });
    if (code != KFL_ERROR_NONE)
        return KFL_ERROR_FILE_WRITE;
    mesh.unchanged = true;
    return KFL_ERROR_NONE;
}

int kfl_mesh_write(KFL_Mesh &mesh, const std::string &path)
{
    std::string fault;
    return kfl_mesh_write(mesh, path, fault);
}

/* ---- reading ------------------------------------------------------------------------- */

/* The keywords of the file, found in one pass; the enumeration gives their indices. */
static const char *const kKeywords[] = {
    "TITLE:", "COMMENT:", "FACESNCOMPUTED:", "BODIESNCOMPUTED:", "NODES:", "BODIES_A:",
    "BODIES:", "FACES_A:", "FACES:", "LINES_A:", "LINES:", "POINTS_A:", "POINTS:", "nodes:",
    "faces_neighbors:", "bodies_neighbors:", "bodies_names:", "faces_names:", "lines_names:",
    "points_names:", "faces_thickness:", "lines_carea:", "points_volume:", "bodies_all:",
    "faces_all:", "lines_all:", "points_all:", "bodies:", "faces:", "lines:", "points:"};

/* Why a text written as one word (blanks as "_") would not read back as itself: white
 * space other than a blank in it, or a first "#", which makes the rest of its line a
 * comment; empty when it reads back. */
static std::string word_fault(const std::string &word)
{
    if (word.find_first_of("\t\n\r\v\f") != std::string::npos)
        return "holds white space other than a blank";
    if (!word.empty() && word[0] == '#')
        return "begins with \"#\", which the file would read as a comment";
    return "";
}

/* The element kind of each group kind, as the faults name it. */
static const char *const kGroupKinds[4] = {"body", "face", "line", "point"};

/* The first text of the record that the reader would not take back as it is written,
 * as a fault naming it; empty when every text reads back.  A group name must be one
 * word that is no keyword of the file: a keyword's line is never read as a name. */
static std::string unreadable_text(const KFL_Mesh &mesh)
{
    std::string why = word_fault(as_word(mesh.title));
    if (!why.empty())
        return "the title \"" + mesh.title + "\" " + why;
    why = word_fault(as_word(mesh.comment));
    if (!why.empty())
        return "the comment \"" + mesh.comment + "\" " + why;
    const KGL_StringVector *names[4] = {&mesh.bodies_names, &mesh.faces_names, &mesh.lines_names,
                                        &mesh.points_names};
    for (int g = 0; g < 4; g++)
        for (int i = 0; i < names[g]->count; i++) {
            const std::string &name = (*names[g])[i];
            const std::string word = as_word(name);
            why = word_fault(word);
            if (word.empty())
                why = "is empty; a name is written as one word";
            else if (word == "!VERSION:" ||
                     std::find(std::begin(kKeywords), std::end(kKeywords), word) !=
                         std::end(kKeywords))
                why = "is a keyword of the mesh file, which no name line may hold";
            if (!why.empty())
                return "the name \"" + name + "\" of " + kGroupKinds[g] + " group " +
                       std::to_string(i) + " " + why;
        }
    return "";
}

namespace {

enum Keyword {
    K_TITLE, K_COMMENT, K_FACESNCOMPUTED, K_BODIESNCOMPUTED, K_NODES, K_BODIES_A, K_BODIES,
    K_FACES_A, K_FACES, K_LINES_A, K_LINES, K_POINTS_A, K_POINTS, K_NODES_BLOCK,
    K_FACES_NEIGHBORS, K_BODIES_NEIGHBORS, K_BODIES_NAMES, K_FACES_NAMES, K_LINES_NAMES,
    K_POINTS_NAMES, K_FACES_THICKNESS, K_LINES_CAREA, K_POINTS_VOLUME, K_BODIES_ALL,
    K_FACES_ALL, K_LINES_ALL, K_POINTS_ALL, K_BODIES_BLOCK, K_FACES_BLOCK, K_LINES_BLOCK,
    K_POINTS_BLOCK, K_COUNT
};

/* The file under reading: its layout (the entries of the keywords that begin a line,
 * with the bytes of the small ones held), where each keyword's entry stands and how many
 * words follow it.  The whole file's bytes are read only for the line of a fault. */
struct MeshFile {
    std::string path;
    bool filler_neighbors = true; /* tables of a clear flag sized and all -1 */
    KFL_KwLayout layout;
    int entry_of[K_COUNT] = {}; /* index into layout.entries, -1 for a keyword beginning no line */
    int positions[K_COUNT] = {}; /* the keyword's first byte, 0 when it begins no line */
    long long words[K_COUNT] = {}; /* words behind the keyword in its entry */
    KFL_KwText whole;           /* the file's bytes, read on a fault's path only */
    bool whole_read = false;
    std::string fault;
};

} // namespace

/* Records the reason of a format fault; returns 6. */
static int fault(MeshFile &file, const char *format, ...) __attribute__((format(printf, 2, 3)));

static int fault(MeshFile &file, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    file.fault = text;
    return KFL_ERROR_FILE_FORMAT;
}

/* The offset the readers of kfl_keyword_read.h take for keyword k: its first byte, or 0
 * (the search from the start) for a keyword that begins no line. */
static int position(const MeshFile &file, int k)
{
    return file.positions[k];
}

static bool present(const MeshFile &file, int k)
{
    return file.entry_of[k] >= 0;
}

/* A read's code that ends the whole read: the file vanished or became unreadable. */
static bool read_broke(int code)
{
    return code != KFL_ERROR_NONE && code != KFL_ERROR_FLAG_NOT_FOUND;
}

/* ---- the layout ------------------------------------------------------------------------ */

/* The keywords that begin an entry: the reader's and the version line's, which stands at
 * index K_COUNT. */
static std::vector<std::string> entry_keywords()
{
    std::vector<std::string> keywords(kKeywords, kKeywords + K_COUNT);
    keywords.push_back("!VERSION:");
    return keywords;
}

/* The entries whose bytes the reader holds: every one but the tables, whose size grows
 * with the mesh's. */
static std::vector<bool> held_keywords()
{
    std::vector<bool> hold(K_COUNT + 1, true);
    for (int k : {K_NODES_BLOCK, K_FACES_NEIGHBORS, K_BODIES_NEIGHBORS, K_BODIES_ALL,
                  K_FACES_ALL, K_LINES_ALL, K_POINTS_ALL, K_BODIES_BLOCK, K_FACES_BLOCK,
                  K_LINES_BLOCK, K_POINTS_BLOCK})
        hold[(size_t)k] = false;
    return hold;
}

/* The held entry of keyword k, or null when no line begins with it. */
static const KFL_KwHeldEntry *entry(const MeshFile &file, int k)
{
    if (file.entry_of[k] < 0)
        return nullptr;
    const int held = file.layout.entries[(size_t)file.entry_of[k]].held;
    return held >= 0 ? &file.layout.held[(size_t)held] : nullptr;
}

/* Reads the file's layout in one pass and refuses a byte-order mark inside the file
 * (before a keyword it would hide the keyword). */
static int read_layout(MeshFile &file)
{
    /* No role: the faults leave the file's name to the caller. */
    if (kfl_kw_layout_read(file.path, entry_keywords(), held_keywords(), "", file.path,
                           file.layout) != KFL_ERROR_NONE)
        return KFL_ERROR_FILE_READ;
    if (file.layout.stray_mark_line > 0)
        return fault(file, "line %d: a byte-order mark (U+FEFF, the bytes EF BB BF) stands "
                           "inside the file; only the file's start may hold one",
                     file.layout.stray_mark_line);
    for (int k = 0; k < K_COUNT; k++)
        file.entry_of[k] = -1;
    for (size_t e = 0; e < file.layout.entries.size(); e++) {
        const KFL_KwLayoutEntry &found = file.layout.entries[e];
        if (found.keyword < K_COUNT && file.entry_of[found.keyword] < 0) {
            file.entry_of[found.keyword] = (int)e;
            file.positions[found.keyword] = (int)found.keyword_begin;
            file.words[found.keyword] = found.words;
        }
    }
    return KFL_ERROR_NONE;
}

/* Refuses a keyword that begins two lines: the readers would take one of them and drop
 * the other without a word. */
static int check_given_once(MeshFile &file)
{
    std::vector<KFL_KwEntry> lines;
    const std::vector<std::string> keywords = entry_keywords();
    for (const KFL_KwLayoutEntry &found : file.layout.entries) {
        KFL_KwEntry named;
        named.keyword = keywords[(size_t)found.keyword];
        named.line = found.line;
        lines.push_back(named);
    }
    KFL_KwText text;
    const std::string twice = kfl_kw_twice(text, lines);
    if (!twice.empty())
        return fault(file, "%s", twice.c_str());
    return KFL_ERROR_NONE;
}

/* ---- where a fault stands -------------------------------------------------------------- */

/* The file's bytes, read on the first call; a fault's path only. */
static const std::string &whole_bytes(MeshFile &file)
{
    if (!file.whole_read) {
        file.whole_read = true;
        if (!kfl_kw_text_read("", file.path, file.whole))
            file.whole.bytes.clear();
    }
    return file.whole.bytes;
}

/* The line (from 1) of the byte at offset.  A fault's path only: it counts from the
 * file's start. */
static int line_at(MeshFile &file, long long offset)
{
    const std::string &bytes = whole_bytes(file);
    const size_t end = offset < 0 ? 0 : std::min((size_t)offset, bytes.size());
    int line = 1;
    for (const char *at = bytes.data(), *stop = bytes.data() + end;
         (at = (const char *)memchr(at, '\n', stop - at)) != nullptr; at++)
        line++;
    return line;
}

/* A word of the file as a fault shows it: at most 40 characters. */
static std::string shown(const std::string &word)
{
    return word.size() <= 40 ? word : word.substr(0, 37) + "...";
}

/* The line of the row-th value line (from 0) behind begin, the byte behind a keyword on
 * line first_line: blank and comment lines are not counted, the keyword's own line is
 * when a word follows the keyword there.  row_text gets the line's words.  0 when the
 * file ends first.  A fault's path only. */
static int row_line(MeshFile &file, size_t begin, int first_line, long long row,
                    std::string &row_text)
{
    const std::string &bytes = whole_bytes(file);
    int line = first_line;
    for (size_t at = begin; at < bytes.size(); line++) {
        size_t eol = bytes.find('\n', at);
        if (eol == std::string::npos)
            eol = bytes.size();
        const size_t word = bytes.find_first_not_of(" \t\r\v\f", at);
        if (word < eol && bytes[word] != '#' && row-- == 0) {
            const size_t last = bytes.find_last_not_of(" \t\r\v\f", eol - 1);
            row_text = shown(bytes.substr(word, last + 1 - word));
            return line;
        }
        at = eol + 1;
    }
    return 0;
}

/* The line of row (from 0) of the block that the readers read for keyword k: the
 * occurrence the positions finder recorded. */
static int block_row_line(MeshFile &file, int k, long long row)
{
    const size_t keyword = whole_bytes(file).find(kKeywords[k], (size_t)position(file, k));
    if (keyword == std::string::npos)
        return 0;
    std::string row_text;
    return row_line(file, keyword + strlen(kKeywords[k]), line_at(file, (long long)keyword), row,
                    row_text);
}

/* 6 with the fault of a strict table read of keyword k that stopped at taken values
 * (rows and columns as the file holds the block). */
static int table_fault(MeshFile &file, int k, int columns, long long taken,
                       const KFL_KwBadWord &bad)
{
    const char *name = kKeywords[k];
    const int row = (int)(taken / columns);
    const int column = (int)(taken % columns);
    const std::string word = shown(bad.word);
    switch (bad.stop) {
    case KFL_KW_STOP_NOT_NUMBER:
        return fault(file, "line %d: %s row %d, column %d \"%s\" is not a number",
                     line_at(file, bad.offset), name, row, column, word.c_str());
    case KFL_KW_STOP_NOT_INTEGER:
        return fault(file, "line %d: %s row %d, column %d \"%s\" is not an integer",
                     line_at(file, bad.offset), name, row, column, word.c_str());
    case KFL_KW_STOP_SECOND_NUMBER:
        return fault(file, "line %d: %s row %d holds the further number \"%s\" behind its %d "
                           "columns",
                     line_at(file, bad.offset), name, row - 1, word.c_str(), columns);
    default:
        if (word.empty())
            return fault(file, "%s row %d, column %d is missing at the end of the file", name,
                         row, column);
        return fault(file, "%s row %d, column %d is missing before \"%s\"", name, row, column,
                     word.c_str());
    }
}

namespace {

/* Rows x columns of a table, or (width, count) of a group block. */
struct Size {
    int first;
    int second;
};

} // namespace

/* The two integers of size key k, read strictly: code 4 when the key is missing, 0
 * otherwise, with taken and bad as kfl_kw_read_int_matrix_strict_at gives them. */
static int read_size_words(const MeshFile &file, int k, KGL_IntegerMatrix &cells,
                           long long &taken, KFL_KwBadWord &bad)
{
    taken = 0;
    bad = KFL_KwBadWord();
    if (!present(file, k))
        return KFL_ERROR_FLAG_NOT_FOUND;
    return kfl_kw_read_int_matrix_strict_at(position(file, k), file.path, kKeywords[k], 1, 2,
                                            cells, taken, bad);
}

/* A size key: (0, 0) when it is missing; 6 when it is present but does not hold two
 * integers alone on its line, or holds a negative one. */
static int read_size(MeshFile &file, int k, Size &size)
{
    KGL_IntegerMatrix cells;
    long long taken = 0;
    KFL_KwBadWord bad;
    const int code = read_size_words(file, k, cells, taken, bad);
    if (read_broke(code))
        return code;
    size.first = size.second = 0;
    if (code == KFL_ERROR_FLAG_NOT_FOUND)
        return KFL_ERROR_NONE;
    const std::string word = shown(bad.word);
    switch (bad.stop) {
    case KFL_KW_STOP_NOT_NUMBER:
        return fault(file, "line %d: %s \"%s\" is not a number", line_at(file, bad.offset),
                     kKeywords[k], word.c_str());
    case KFL_KW_STOP_NOT_INTEGER:
        return fault(file, "line %d: %s \"%s\" is not an integer", line_at(file, bad.offset),
                     kKeywords[k], word.c_str());
    case KFL_KW_STOP_SECOND_NUMBER:
        return fault(file, "line %d: %s holds a third number \"%s\"; a size key holds two",
                     line_at(file, bad.offset), kKeywords[k], word.c_str());
    default:
        break;
    }
    if (taken < 2)
        return fault(file, "%s does not hold two numbers", kKeywords[k]);
    if (cells(0, 0) < 0 || cells(0, 1) < 0)
        return fault(file, "%s holds the negative size %d %d", kKeywords[k], cells(0, 0),
                     cells(0, 1));
    size.first = cells(0, 0);
    size.second = cells(0, 1);
    return KFL_ERROR_NONE;
}

/* 6 with the first word that is not a number of its kind in the block of keyword k,
 * which holds fewer words than its size asks, as the strict read of the rows that its
 * words fill names it: a comma that joins two numbers is the likelier mistake than a
 * value left out.  0 when there is none (a further number behind a row then only shows
 * that a row is short).  A fault's path only; the words bound what is allocated, so a
 * row wider than the block's words is not looked at. */
static int bad_word_in_short_block(MeshFile &file, int k, int columns)
{
    if (columns <= 0 || columns > file.words[k])
        return KFL_ERROR_NONE;
    const int rows = (int)(((long long)file.words[k] + columns - 1) / columns);
    long long taken = 0;
    KFL_KwBadWord bad;
    if (k == K_FACES_THICKNESS || k == K_LINES_CAREA || k == K_POINTS_VOLUME) {
        std::vector<double> values;
        std::string why;
        const KFL_KwHeldEntry *list = entry(file, k);
        if (list && !kfl_kw_check_list(list->text, list->entry, KFL_KW_NUMBER, rows, values, why))
            return fault(file, "%s", why.c_str());
        return KFL_ERROR_NONE;
    }
    int code;
    if (k == K_NODES_BLOCK) {
        KGL_Matrix cells;
        code = kfl_kw_read_double_matrix_strict_at(position(file, k), file.path, kKeywords[k],
                                                   rows, columns, cells, taken, bad);
    } else {
        KGL_IntegerMatrix cells;
        code = kfl_kw_read_int_matrix_strict_at(position(file, k), file.path, kKeywords[k], rows,
                                                columns, cells, taken, bad);
    }
    if (read_broke(code))
        return code;
    if (bad.stop != KFL_KW_STOP_NOT_NUMBER && bad.stop != KFL_KW_STOP_NOT_INTEGER)
        return KFL_ERROR_NONE;
    return table_fault(file, k, columns, taken, bad);
}

/* 6 unless the block behind keyword k holds at least the given number of values, rows
 * of the given columns. */
static int check_room(MeshFile &file, int k, long long needed, int columns)
{
    if (needed <= (long long)file.words[k])
        return KFL_ERROR_NONE;
    if (!present(file, k))
        return fault(file, "%s is missing; %lld values are needed", kKeywords[k], needed);
    const int code = bad_word_in_short_block(file, k, columns);
    if (code != KFL_ERROR_NONE)
        return code;
    return fault(file, "%s holds %lld words, fewer than the %lld values needed", kKeywords[k],
                 file.words[k], needed);
}

namespace {

/* Every size taken from the file, checked before anything is sized by it. */
struct MeshSizes {
    Size elements[5]; /* nodes, bodies, faces, lines, points: rows, columns */
    Size groups[4];   /* bodies, faces, lines, points: width, count */
};

} // namespace

static const int kSizeKeys[5] = {K_NODES, K_BODIES_A, K_FACES_A, K_LINES_A, K_POINTS_A};
static const int kTableBlocks[5] = {K_NODES_BLOCK, K_BODIES_ALL, K_FACES_ALL, K_LINES_ALL,
                                    K_POINTS_ALL};
static const int kTableWidths[5] = {3, 4, 3, 2, 1};
static const int kGroupKeys[4] = {K_BODIES, K_FACES, K_LINES, K_POINTS};
static const int kGroupBlocks[4] = {K_BODIES_BLOCK, K_FACES_BLOCK, K_LINES_BLOCK, K_POINTS_BLOCK};
static const int kNameBlocks[4] = {K_BODIES_NAMES, K_FACES_NAMES, K_LINES_NAMES, K_POINTS_NAMES};
/* Value blocks of faces, lines and points (bodies have none). */
static const int kValueBlocks[4] = {-1, K_FACES_THICKNESS, K_LINES_CAREA, K_POINTS_VOLUME};

static int read_sizes(MeshFile &file, const KFL_Mesh &fresh, MeshSizes &sizes)
{
    for (int t = 0; t < 5; t++) {
        const int code = read_size(file, kSizeKeys[t], sizes.elements[t]);
        if (code != KFL_ERROR_NONE)
            return code;
        const Size &s = sizes.elements[t];
        if (s.first > 0 && s.second != kTableWidths[t])
            return fault(file, "%s gives %d columns; the table has %d", kKeywords[kSizeKeys[t]],
                         s.second, kTableWidths[t]);
        const int room = check_room(file, kTableBlocks[t], (long long)s.first * kTableWidths[t],
                                    kTableWidths[t]);
        if (room != KFL_ERROR_NONE)
            return room;
    }
    for (int g = 0; g < 4; g++) {
        const int code = read_size(file, kGroupKeys[g], sizes.groups[g]);
        if (code != KFL_ERROR_NONE)
            return code;
        const Size &s = sizes.groups[g];
        if (s.second > 0 && s.first < 2)
            return fault(file, "%s gives the group width %d; at least 2 is needed",
                         kKeywords[kGroupKeys[g]], s.first);
        int room = check_room(file, kGroupBlocks[g], (long long)s.first * s.second, s.second);
        if (room == KFL_ERROR_NONE && kValueBlocks[g] >= 0)
            room = check_room(file, kValueBlocks[g], s.second, 1);
        if (room != KFL_ERROR_NONE)
            return room;
    }
    if (fresh.faces_neighbors_computed) {
        const int room = check_room(file, K_FACES_NEIGHBORS,
                                    (long long)sizes.elements[2].first * 3, 3);
        if (room != KFL_ERROR_NONE)
            return room;
    }
    if (fresh.bodies_neighbors_computed) {
        const int room = check_room(file, K_BODIES_NEIGHBORS,
                                    (long long)sizes.elements[1].first * 4, 4);
        if (room != KFL_ERROR_NONE)
            return room;
    }
    return KFL_ERROR_NONE;
}

namespace {

/* A value line of a held entry: its line and its words up to a word that begins with "#"
 * (the rest of the line is a comment). */
struct ValueLine {
    int line;
    std::vector<std::string> words;
};

} // namespace

static bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

/* The value lines of a held entry: the rest of the keyword's line, then every later line
 * of the entry, blank and comment lines left out. */
static std::vector<ValueLine> value_lines(const KFL_KwHeldEntry &held)
{
    std::vector<ValueLine> lines;
    const std::string &bytes = held.text.bytes;
    size_t at = held.entry.value_begin;
    for (int line = held.entry.line; at < held.entry.end; line++) {
        size_t eol = bytes.find('\n', at);
        if (eol == std::string::npos || eol > held.entry.end)
            eol = held.entry.end;
        ValueLine value{line, {}};
        for (size_t i = at; i < eol;) {
            while (i < eol && is_blank(bytes[i]))
                i++;
            const size_t word = i;
            while (i < eol && !is_blank(bytes[i]))
                i++;
            if (i == word || bytes[word] == '#')
                break;
            value.words.push_back(bytes.substr(word, i - word));
        }
        if (!value.words.empty())
            lines.push_back(value);
        at = eol + 1;
    }
    return lines;
}

/* The first value word of a held text entry (title, comment), or empty: an empty title is
 * written as the bare keyword line. */
static std::string first_value_word(const MeshFile &file, int k)
{
    const KFL_KwHeldEntry *held = entry(file, k);
    if (!held)
        return "";
    const std::vector<ValueLine> lines = value_lines(*held);
    return lines.empty() ? std::string() : lines[0].words[0];
}

/* Title, comment and the two flags; a missing keyword leaves the fresh value. */
static int read_description(MeshFile &file, KFL_Mesh &fresh)
{
    if (present(file, K_TITLE))
        fresh.title = kfl_string_replace_char('_', ' ', first_value_word(file, K_TITLE));
    if (present(file, K_COMMENT)) {
        const std::string word = first_value_word(file, K_COMMENT);
        fresh.comment = word == "no_comment" ? std::string()
                                             : kfl_string_replace_char('_', ' ', word);
    }
    const int flag_keys[2] = {K_FACESNCOMPUTED, K_BODIESNCOMPUTED};
    bool *flags[2] = {&fresh.faces_neighbors_computed, &fresh.bodies_neighbors_computed};
    for (int i = 0; i < 2; i++) {
        const KFL_KwHeldEntry *flag = entry(file, flag_keys[i]);
        if (!flag)
            continue;
        double value = 0.0;
        std::string why;
        if (!kfl_kw_check_scalar(flag->text, flag->entry, KFL_KW_INTEGER, value, why))
            return fault(file, "%s", why.c_str());
        *flags[i] = value != 0.0;
    }
    return KFL_ERROR_NONE;
}

/* Reads the integer block of keyword k as rows x columns, every value a whole integer
 * word and no further number behind a row on its line; 6 when a value is bad or
 * missing or, with required set, when the block is missing. */
static int read_int_block(MeshFile &file, int k, int rows, int columns, bool required,
                          KGL_IntegerMatrix &table)
{
    long long taken = 0;
    KFL_KwBadWord bad;
    const int code = kfl_kw_read_int_matrix_strict_at(position(file, k), file.path, kKeywords[k],
                                                      rows, columns, table, taken, bad);
    if (read_broke(code))
        return code;
    if (code == KFL_ERROR_FLAG_NOT_FOUND && required)
        return fault(file, "%s is missing", kKeywords[k]);
    if (bad.stop != KFL_KW_STOP_NONE || taken < (long long)rows * columns)
        return table_fault(file, k, columns, taken, bad);
    return KFL_ERROR_NONE;
}

/* 6 when the element table of keyword k holds a value line beyond its rows: that row
 * would belong to no element.  Only a block with more words than values can hold one,
 * so the lines are counted only then. */
static int check_no_extra_row(MeshFile &file, int t, int rows)
{
    const int k = kTableBlocks[t];
    if (!present(file, k) || file.words[k] <= (long long)rows * kTableWidths[t])
        return KFL_ERROR_NONE;
    const KFL_KwLayoutEntry &table = file.layout.entries[(size_t)file.entry_of[k]];
    if (table.value_lines <= rows)
        return KFL_ERROR_NONE;
    std::string row_text;
    const int line = row_line(file, (size_t)table.value_begin, table.line, rows, row_text);
    return fault(file, "line %d: %s row %d \"%s\" is beyond the %d rows %s gives", line,
                 kKeywords[k], rows, row_text.c_str(), rows, kKeywords[kSizeKeys[t]]);
}

static int read_nodes(MeshFile &file, const Size &size, KGL_Matrix &nodes)
{
    long long taken = 0;
    KFL_KwBadWord bad;
    const int code = kfl_kw_read_double_matrix_strict_at(position(file, K_NODES_BLOCK), file.path,
                                                         "nodes:", size.first, 3, nodes, taken,
                                                         bad);
    if (read_broke(code))
        return code;
    if (bad.stop != KFL_KW_STOP_NONE || taken < (long long)size.first * 3)
        return table_fault(file, K_NODES_BLOCK, 3, taken, bad);
    return check_no_extra_row(file, 0, size.first);
}

/* An element table: every node id must be a row of the node table. */
static int read_elements(MeshFile &file, int t, const Size &size, int node_count,
                         KGL_IntegerMatrix &table)
{
    const int k = kTableBlocks[t];
    int code = read_int_block(file, k, size.first, kTableWidths[t], false, table);
    if (code == KFL_ERROR_NONE)
        code = check_no_extra_row(file, t, size.first);
    if (code != KFL_ERROR_NONE)
        return code;
    for (int e = 0; e < table.rows; e++)
        for (int c = 0; c < table.cols; c++)
            if (table(e, c) < 0 || table(e, c) >= node_count)
                return fault(file, "%s row %d, column %d holds node id %d; the mesh has %d nodes",
                             kKeywords[k], e, c, table(e, c), node_count);
    return KFL_ERROR_NONE;
}

/* A neighbour table whose flag is set: every entry a row of the element table or -1.
 * With the flag clear the block is not read and the table is all -1, or 0 x 0 when the
 * caller asked for no filler. */
static int read_neighbors(MeshFile &file, int k, bool computed, int rows, int columns,
                          KGL_IntegerMatrix &table)
{
    if (!computed && !file.filler_neighbors)
        return KFL_ERROR_NONE;
    if (!computed) {
        table.resize_for_overwrite(rows, columns);
        kgl_integer_matrix_fill(-1, table);
        return KFL_ERROR_NONE;
    }
    const int code = read_int_block(file, k, rows, columns, true, table);
    if (code != KFL_ERROR_NONE)
        return code;
    for (int e = 0; e < table.rows; e++)
        for (int c = 0; c < table.cols; c++)
            if (table(e, c) != -1 && (table(e, c) < 0 || table(e, c) >= rows))
                return fault(file, "%s row %d, column %d holds neighbour %d; ids run from 0 to %d",
                             kKeywords[k], e, c, table(e, c), rows - 1);
    return KFL_ERROR_NONE;
}

/* The count names of group kind g from its names list, one word a line: a list shorter
 * than count is refused (the next keyword's line ends it, and is never taken as a name),
 * and so is a name line of more than one word (a name is written as one word, "_" for a
 * blank).  Lines behind the count-th name are not looked at. */
static int read_names(MeshFile &file, int g, int count, KGL_StringVector &names)
{
    const int k = kNameBlocks[g];
    KGL_StringVector read(count);
    const KFL_KwHeldEntry *list = entry(file, k);
    if (!list && count > 0)
        return fault(file, "%s is missing; %d names are needed", kKeywords[k], count);
    const std::vector<ValueLine> lines = list ? value_lines(*list) : std::vector<ValueLine>();
    for (int i = 0; i < count && i < (int)lines.size(); i++) {
        const ValueLine &line = lines[(size_t)i];
        if (line.words.size() > 1) {
            std::string text = line.words[0];
            for (size_t w = 1; w < line.words.size(); w++)
                text += " " + line.words[w];
            return fault(file, "line %d: %s the name line \"%s\" holds %d words; a group name "
                               "is one word, with _ for a blank",
                         line.line, kKeywords[k], shown(text).c_str(), (int)line.words.size());
        }
        read[i] = kfl_string_replace_char('_', ' ', line.words[0]);
    }
    if ((int)lines.size() < count)
        return fault(file, "line %d: %s holds %d names, but %s gives %d groups", list->entry.line,
                     kKeywords[k], (int)lines.size(), kKeywords[kGroupKeys[g]], count);
    std::swap(names, read);
    return KFL_ERROR_NONE;
}

/* Names and per-group values of one kind; both must be there when groups exist. */
static int read_group_lists(MeshFile &file, int g, int count, KGL_StringVector &names,
                            KGL_Vector *values)
{
    const int code = read_names(file, g, count, names);
    if (code != KFL_ERROR_NONE || !values)
        return code;
    const int v = kValueBlocks[g];
    kgl_vector_resize(*values, count);
    kgl_vector_fill(NAN, *values);
    if (const KFL_KwHeldEntry *list = entry(file, v)) {
        std::vector<double> read;
        std::string why;
        if (!kfl_kw_check_list(list->text, list->entry, KFL_KW_NUMBER, count, read, why))
            return fault(file, "%s", why.c_str());
        for (size_t i = 0; i < read.size(); i++)
            (*values)[(int)i] = read[i];
    }
    for (int i = 0; i < values->count; i++)
        if (std::isnan((*values)[i]))
            return fault(file, "%s value %d is not a number or is missing", kKeywords[v], i);
    return KFL_ERROR_NONE;
}

/* The values a cell behind a group's member count may hold: the writer's -1, and the
 * fillers that a group merge (-9) and an element addition (0) leave in the record, which
 * earlier writers stored as they were. */
static bool is_filler(int value)
{
    return value == -1 || value == -9 || value == 0;
}

/* 6 when group r of the (transposed) block holds another value than a filler behind its
 * members.  The fault names the block's row in the file: member i stands in row i + 2.
 * An element listed twice in a group reads (a group merge leaves one); calmor refuses
 * it as a case. */
static int check_group_fillers(MeshFile &file, int g, int r, const KGL_IntegerMatrix &groups)
{
    const int k = kGroupBlocks[g];
    const int members = groups(r, 1);
    for (int i = members; i < groups.cols - 2; i++)
        if (!is_filler(groups(r, i + 2)))
            return fault(file, "line %d: %s group %d has the member count %d, but its slot %d "
                               "holds %d instead of -1",
                         block_row_line(file, k, i + 2), kKeywords[k], r, members, i,
                         groups(r, i + 2));
    return KFL_ERROR_NONE;
}

/* A group block, read as width x count and transposed to one row per group; every
 * member count within the width, every member a row of the element table, and a filler
 * in every slot behind the members. */
static int read_groups(MeshFile &file, int g, const Size &size, int element_count,
                       KGL_IntegerMatrix &groups)
{
    const int k = kGroupBlocks[g];
    if (size.second == 0) {
        kgl_integer_matrix_resize(groups, 0, 0);
        return KFL_ERROR_NONE;
    }
    int code = read_int_block(file, k, size.first, size.second, true, groups);
    if (code != KFL_ERROR_NONE)
        return code;
    kgl_integer_matrix_transpose_self(groups);
    for (int r = 0; r < groups.rows && code == KFL_ERROR_NONE; r++) {
        const int members = groups(r, 1);
        if (members < 0 || members > groups.cols - 2)
            return fault(file, "%s group %d has %d members; its width holds 0 to %d",
                         kKeywords[k], r, members, groups.cols - 2);
        for (int i = 0; i < members; i++) {
            const int id = groups(r, i + 2);
            if (id < 0 || id >= element_count)
                return fault(file, "%s group %d, member %d is element %d; there are %d elements",
                             kKeywords[k], r, i, id, element_count);
        }
        code = check_group_fillers(file, g, r, groups);
    }
    return code;
}

static int read_tables(MeshFile &file, const MeshSizes &sizes, KFL_Mesh &fresh)
{
    int code = read_nodes(file, sizes.elements[0], fresh.nodes);
    KGL_IntegerMatrix *tables[5] = {nullptr, &fresh.bodies_all, &fresh.faces_all,
                                    &fresh.lines_all, &fresh.points_all};
    for (int t = 1; t < 5 && code == KFL_ERROR_NONE; t++)
        code = read_elements(file, t, sizes.elements[t], fresh.nodes.rows, *tables[t]);
    if (code == KFL_ERROR_NONE)
        code = read_neighbors(file, K_FACES_NEIGHBORS, fresh.faces_neighbors_computed,
                              sizes.elements[2].first, 3, fresh.faces_neighbors);
    if (code == KFL_ERROR_NONE)
        code = read_neighbors(file, K_BODIES_NEIGHBORS, fresh.bodies_neighbors_computed,
                              sizes.elements[1].first, 4, fresh.bodies_neighbors);
    KGL_StringVector *names[4] = {&fresh.bodies_names, &fresh.faces_names, &fresh.lines_names,
                                  &fresh.points_names};
    KGL_Vector *values[4] = {nullptr, &fresh.faces_thickness, &fresh.lines_carea,
                             &fresh.points_volume};
    KGL_IntegerMatrix *groups[4] = {&fresh.body_groups, &fresh.face_groups, &fresh.line_groups,
                                    &fresh.point_groups};
    for (int g = 0; g < 4 && code == KFL_ERROR_NONE; g++) {
        code = read_group_lists(file, g, sizes.groups[g].second, *names[g], values[g]);
        if (code == KFL_ERROR_NONE)
            code = read_groups(file, g, sizes.groups[g], tables[g + 1]->rows, *groups[g]);
    }
    return code;
}

/* The mesh takes the file-carried members of the fresh record; spare_text and
 * face_normals stay its own. */
static void take_over(KFL_Mesh &mesh, KFL_Mesh &fresh)
{
    std::swap(mesh.title, fresh.title);
    std::swap(mesh.comment, fresh.comment);
    std::swap(mesh.nodes, fresh.nodes);
    std::swap(mesh.bodies_all, fresh.bodies_all);
    std::swap(mesh.faces_all, fresh.faces_all);
    std::swap(mesh.lines_all, fresh.lines_all);
    std::swap(mesh.points_all, fresh.points_all);
    std::swap(mesh.body_groups, fresh.body_groups);
    std::swap(mesh.face_groups, fresh.face_groups);
    std::swap(mesh.line_groups, fresh.line_groups);
    std::swap(mesh.point_groups, fresh.point_groups);
    std::swap(mesh.faces_thickness, fresh.faces_thickness);
    std::swap(mesh.lines_carea, fresh.lines_carea);
    std::swap(mesh.points_volume, fresh.points_volume);
    std::swap(mesh.bodies_names, fresh.bodies_names);
    std::swap(mesh.faces_names, fresh.faces_names);
    std::swap(mesh.lines_names, fresh.lines_names);
    std::swap(mesh.points_names, fresh.points_names);
    std::swap(mesh.faces_neighbors, fresh.faces_neighbors);
    std::swap(mesh.bodies_neighbors, fresh.bodies_neighbors);
    mesh.faces_neighbors_computed = fresh.faces_neighbors_computed;
    mesh.bodies_neighbors_computed = fresh.bodies_neighbors_computed;
}

/* True when some keyword of the mesh file begins a line of it. */
static bool holds_a_keyword(const MeshFile &file)
{
    for (int k = 0; k < K_COUNT; k++)
        if (present(file, k))
            return true;
    return false;
}

/* 0 when the file is a mesh: it holds the size key NODES: with two numbers, which the
 * writer always writes ("NODES: 0 0" for an empty mesh).  A text that merely holds a
 * word of the layout, such as the solver's log with its "Number of nodes:", is not one;
 * the other size keys may be missing.  A keyword counts only as the first word of a
 * line that is no comment, so a comment line "# NODES: 8 3" is no size key: a text that
 * holds NODES: only there is no mesh. */
static int check_is_mesh(MeshFile &file)
{
    if (!holds_a_keyword(file))
        return fault(file, "not a mesh file: it holds none of the mesh file's keywords "
                           "(TITLE:, NODES:, nodes:, ...)");
    KGL_IntegerMatrix cells;
    long long taken = 0;
    KFL_KwBadWord bad;
    const int code = read_size_words(file, K_NODES, cells, taken, bad);
    if (read_broke(code))
        return code;
    if (code == KFL_ERROR_FLAG_NOT_FOUND)
        return fault(file, "not a mesh file: it holds no size key NODES:");
    /* Two numbers make a mesh; read_size then names what else is wrong with them. */
    if (bad.stop == KFL_KW_STOP_MISSING || (bad.stop == KFL_KW_STOP_NOT_NUMBER && taken == 0))
        return fault(file, "not a mesh file: NODES: does not hold two numbers");
    return KFL_ERROR_NONE;
}

static int read_mesh(KFL_Mesh &mesh, const std::string &path, bool filler_neighbors,
                     std::string &fault_text)
{
    fault_text.clear();
    if (!kfl_file_is_readable(path))
        return KFL_ERROR_FILE_READ;
    MeshFile file;
    file.path = path;
    file.filler_neighbors = filler_neighbors;
    int code = read_layout(file);
    if (code == KFL_ERROR_NONE)
        code = check_is_mesh(file);
    if (code == KFL_ERROR_NONE)
        code = check_given_once(file);
    KFL_Mesh fresh;
    MeshSizes sizes;
    if (code == KFL_ERROR_NONE)
        code = read_description(file, fresh);
    if (code == KFL_ERROR_NONE)
        code = read_sizes(file, fresh, sizes);
    if (code == KFL_ERROR_NONE)
        code = read_tables(file, sizes, fresh);
    if (code != KFL_ERROR_NONE) {
        fault_text = file.fault;
        return code;
    }
    take_over(mesh, fresh);
    mesh.file_name = path;
    mesh.unchanged = true;
    return KFL_ERROR_NONE;
}

int kfl_mesh_read(KFL_Mesh &mesh, const std::string &path, std::string &fault_text)
{
    return read_mesh(mesh, path, true, fault_text);
}

int kfl_mesh_read_for_solver(KFL_Mesh &mesh, const std::string &path, std::string &fault_text)
{
    return read_mesh(mesh, path, false, fault_text);
}

int kfl_mesh_read(KFL_Mesh &mesh, const std::string &path)
{
    std::string fault_text;
    return kfl_mesh_read(mesh, path, fault_text);
}
