/*
 * kfl_material.h -- KFL_Material, one material: name, type text, comment, vendor, the
 * file it came from and a table of properties (name, value, unit), plus its two keyword
 * forms: the material block of the problem file and the material file (.kmat).
 * A value type; property indices are 0-based and unchecked (callers keep them below
 * the count).  Property names need not be unique; the solver finds the ones it needs
 * by name ("Density", "Heat Capacity", "Thermal Conductivity", "Emissivity").
 * Texts are stored in files as single words: blanks as "_" (read back as blanks); a
 * text that would not read back that way (empty, leading "#" or "\"), or a unit with a
 * blank or a leading "#" or "\", is written escaped behind a "\".
 */
#ifndef KFL_MATERIAL_H
#define KFL_MATERIAL_H

#include <string>

#include "kgl_vector.h"

/* The three property lists always have the same length, the property count. */
struct KFL_Material {
    KGL_StringVector property_names;
    KGL_Vector property_values;
    KGL_StringVector property_units; /* "N/A" and "NA" are ordinary texts */
    std::string file_name;           /* material file it was read from */
    std::string name;
    std::string type;
    std::string comment;
    std::string vendor;
};

/* A new empty material: no properties, every text empty. */
KFL_Material kfl_material_init();

/* A new material with other's texts and properties. */
KFL_Material kfl_material_copy(const KFL_Material &other);

/* material takes other's texts and properties (the lists take other's length).
 * Returns material. */
KFL_Material &kfl_material_assign(KFL_Material &material, const KFL_Material &other);

/* Empties the material (kfl_material_clear) and releases its members; the vendor is
 * emptied too. */
void kfl_material_destroy(KFL_Material &material);

/* No properties; name, type, comment and file name empty.  The vendor keeps its value. */
void kfl_material_clear(KFL_Material &material);

/* The number of properties. */
int kfl_material_get_count(const KFL_Material &material);

/* A copy of the name of property i. */
std::string kfl_material_get_property_name(const KFL_Material &material, int i);

/* The value of property i. */
double kfl_material_get_value(const KFL_Material &material, int i);

/* A copy of the unit of property i. */
std::string kfl_material_get_unit(const KFL_Material &material, int i);

/* Property i's name := name. */
void kfl_material_set_property_name(KFL_Material &material, int i, const std::string &name);

/* Property i's value := value. */
void kfl_material_set_value(KFL_Material &material, int i, double value);

/* Property i's unit := unit. */
void kfl_material_set_unit(KFL_Material &material, int i, const std::string &unit);

/* Appends one property at the end of the table. */
void kfl_material_add_property(KFL_Material &material, const std::string &name,
                               double value, const std::string &unit);

/* Removes property i; the others keep their order.  An index outside 0 to count-1
 * changes nothing. */
void kfl_material_remove_property(KFL_Material &material, int i);

/* Gives the three lists n entries: names and units empty; values 0 unless n is the
 * current count, when they keep theirs. */
void kfl_material_resize(KFL_Material &material, int n);

/* Copies of the texts. */
std::string kfl_material_get_name(const KFL_Material &material);
std::string kfl_material_get_type(const KFL_Material &material);
std::string kfl_material_get_comment(const KFL_Material &material);
std::string kfl_material_get_vendor(const KFL_Material &material);
std::string kfl_material_get_file_name(const KFL_Material &material);

/* Store copies of the texts. */
void kfl_material_set_name(KFL_Material &material, const std::string &text);
void kfl_material_set_type(KFL_Material &material, const std::string &text);
void kfl_material_set_comment(KFL_Material &material, const std::string &text);
void kfl_material_set_vendor(KFL_Material &material, const std::string &text);
void kfl_material_set_file_name(KFL_Material &material, const std::string &text);

/* Writes the material block into file: "KMAT_NAME:" + suffix with the name (in mode
 * 'w' or 'a'), then appended "KMAT_NPROP:" + suffix with the count, "KMAT_properties:"
 * + suffix with an empty value and one line per property: its name as keyword, then
 * the value formatted "% 8.6e" and, after two blanks, the unit ("NA" when empty).
 * Returns the result code of the last line (0, 3 not writable, 5 bad mode). */
int kfl_material_write_block(const KFL_Material &material, const std::string &suffix,
                             char mode, const std::string &file);

/* What one line of a property table holds, as kfl_material_read_line tells it. */
enum KFL_MaterialLine {
    KFL_MATERIAL_LINE_BLANK,      /* no word, or a comment line: stepped over */
    KFL_MATERIAL_LINE_ROW,        /* a row: its name, value and unit */
    KFL_MATERIAL_LINE_KEYWORD,    /* a first word that ends in ":": the next keyword */
    KFL_MATERIAL_LINE_NO_VALUE,   /* a name without a value on its line */
    KFL_MATERIAL_LINE_NOT_NUMBER  /* a value word that is not a finite number */
};

/* The words of a property row as they stand in the file (not yet decoded). */
struct KFL_MaterialRow {
    std::string name;
    std::string value_word;
    double value = 0.0;
    std::string unit; /* empty when the line holds no word behind the value */
};

/* Reads one line of a property table, the bytes [begin, end) without their "\n": words
 * are separated by the white space of the classic locale, and a word that begins with
 * "#" makes it and the rest of the line a comment (a line whose first word does is a
 * comment line).  A row is a name, a value that is one whole finite number
 * (kfl_kw_word_is_number) and an optional unit word; further words are not read.  row
 * gets the words read up to the fault (the value word on NOT_NUMBER); on BLANK and
 * KEYWORD (row.name then holds the keyword) nothing else.  The property table of the
 * block and of the material file, and the problem file's check, read every line
 * through this one function, so each row's name, value and unit come from one line. */
KFL_MaterialLine kfl_material_read_line(const char *begin, const char *end,
                                        KFL_MaterialRow &row);

/* Reads the material block with that suffix from file: the name (kept when missing;
 * "_" read as blanks) and the property table in file order; type, comment, vendor and
 * file name are not touched.  The table is the count's lines behind the properties
 * keyword read by kfl_material_read_line, the first of them on the keyword's own line
 * when a word that is no comment follows the keyword there; blank and comment lines
 * before and between the rows are stepped over, and lines behind the last row are not
 * read.  Returns the code of the unit read (0, or 4 when
 * "KMAT_properties:" + suffix is missing: the table is kept); 2 when the file is not readable; 4 when
 * "KMAT_NPROP:" + suffix is missing (the table is kept); 6 (KFL_ERROR_FILE_FORMAT)
 * when the count is not an integer from 0 up to half the words that follow the
 * properties keyword, or the table does not read: a line that is no row (a name
 * without a value on its line, a value that is not a finite number, the next keyword)
 * or the file ending before the count's rows.  On 2 and 6 the material is unchanged. */
int kfl_material_read_block(KFL_Material &material, const std::string &suffix,
                            const std::string &file);

/* As kfl_material_read_block, with the offsets of "KMAT_NAME:", "KMAT_NPROP:" and
 * "KMAT_properties:" + suffix in offsets[0], [1] and [2] (-1 for a keyword known to be
 * absent, 0 for a search from the start, or a position in front of the keyword's first
 * occurrence that does not split a word) and property_words, the number of words that
 * follow the last occurrence of "KMAT_properties:" + suffix up to the end of the file
 * (0 when it is absent), or -1 to have them counted here.  Reads and returns what
 * kfl_material_read_block does. */
int kfl_material_read_block_at(KFL_Material &material, const std::string &suffix,
                               const std::string &file, const int offsets[3],
                               long long property_words);

/* Writes the material file path: "!VERSION:" "1.0.0", then "NAME:", "TYPE:" ("no_type"
 * when empty), "COMMENT:" ("no_comment"), "VENDOR:" ("no_vendor"), "NPROP:",
 * "properties:" and the property lines of the material block, through
 * kfl_file_write_safely (kfl_file_replace.h).  Returns 0; 3 when path cannot be written
 * or a line could not be written: path then keeps what it held, or stays absent. */
int kfl_material_write_file(const KFL_Material &material, const std::string &path);

/* kfl_material_write_file to the material's own file name. */
int kfl_material_save(const KFL_Material &material);

/* Reads the material file path: the four texts (each kept when its keyword is missing;
 * "no_type", "no_comment", "no_vendor" read as empty), the property table sorted by
 * name (stable; see kgl_stringvector_sort_index) and file name := path.  The table is
 * read as the block's is.  Returns the
 * code of the unit read (0, or 4 when "properties:" is missing: the table is kept as it
 * was, the texts and file name are still read); 2 when the file is
 * not readable; 4 when "NPROP:" is missing (the table is kept as it was, the texts and
 * file name are still read); 6 (KFL_ERROR_FILE_FORMAT) when the count is not an
 * integer from 0 up to half the words that follow "properties:", or the table does not
 * read (as for the block).  On 2 and 6 the material is unchanged. */
int kfl_material_read_file(KFL_Material &material, const std::string &path);

#endif
