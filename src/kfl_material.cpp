/*
 * kfl_material.cpp -- the material record, its block in the problem file and the
 * material file (.kmat).  Readers collect everything into locals first and change the
 * material only when the file holds a valid property count and table, so a failed read
 * leaves it as it was.  The table is read one row a line (kfl_material_read_line), never
 * as three lists of words.  Texts become single words by the rules of encode_word /
 * decode_word.
 */
#include "kfl_material.h"

#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>

#include "kfl_error.h"
#include "kfl_file.h"
#include "kfl_file_replace.h"
#include "kfl_keyword_check.h"
#include "kfl_keyword_read.h"
#include "kfl_keyword_write.h"
#include "kfl_string.h"
#include "kgl_sort.h"

/* Leads a word that is written in escaped form. */
static const char kEscape = '\\';

/* ---- texts as single words -------------------------------------------------------- */

/* The escaped form: the escape character, then the text with blanks as "_" and with
 * "_" and the escape character each preceded by an escape character. */
static std::string escape_text(const std::string &text)
{
    std::string word(1, kEscape);
    for (char ch : text) {
        if (ch == '_' || ch == kEscape)
            word += kEscape;
        word += ch == ' ' ? '_' : ch;
    }
    return word;
}

/* The text of an escaped word (the leading escape character already dropped). */
static std::string unescape_text(const std::string &body)
{
    std::string text;
    for (size_t i = 0; i < body.size(); i++) {
        char ch = body[i];
        if (ch == kEscape && i + 1 < body.size())
            text += body[++i];
        else
            text += ch == '_' ? ' ' : ch;
    }
    return text;
}

/* The word that a name-like text is written as: blanks as "_".  A text that would not
 * read back that way -- empty, starting with "#" (a comment to the readers) or with the
 * escape character, or equal to the placeholder that stands for an empty text -- is
 * written escaped instead.  placeholder may be null. */
static std::string encode_word(const std::string &text, const char *placeholder)
{
    std::string word = kfl_string_replace_char(' ', '_', text);
    bool escape = word.empty() || word[0] == '#' || word[0] == kEscape ||
                  (placeholder != nullptr && word == placeholder);
    return escape ? escape_text(text) : word;
}

/* The text of a word written by encode_word: an escaped word is unescaped, the
 * placeholder (when given) is the empty text, any other word has "_" read as blanks. */
static std::string decode_word(const std::string &word, const char *placeholder)
{
    if (!word.empty() && word[0] == kEscape)
        return unescape_text(word.substr(1));
    if (placeholder != nullptr && word == placeholder)
        return std::string();
    return kfl_string_replace_char('_', ' ', word);
}

/* The word a unit is written as: "NA" when empty, the escaped form when it holds a blank
 * or starts with the escape character or with "#" (a comment to the table's reader), the
 * unit itself otherwise. */
static std::string encode_unit(const std::string &unit)
{
    if (unit.empty())
        return "NA";
    if (unit.find(' ') != std::string::npos || unit[0] == kEscape || unit[0] == '#')
        return escape_text(unit);
    return unit;
}

/* The unit of a word: taken as written unless escaped ("NA" stays "NA"). */
static std::string decode_unit(const std::string &word)
{
    if (!word.empty() && word[0] == kEscape)
        return unescape_text(word.substr(1));
    return word;
}

/* The value part of a property line: the value as "% 8.6e" formats it in the classic
 * locale, two blanks and the unit. */
static std::string property_text(double value, const std::string &unit)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::scientific << std::setprecision(6) << value;
    std::string number = out.str();
    if (number.empty() || number[0] != '-')
        number.insert(0, 1, ' ');
    if (number.size() < 8)
        number.insert(0, 8 - number.size(), ' ');
    return number + "  " + encode_unit(unit);
}

/* ---- record ----------------------------------------------------------------------- */

KFL_Material kfl_material_init()
{
    return KFL_Material();
}

KFL_Material kfl_material_copy(const KFL_Material &other)
{
    return KFL_Material(other);
}

KFL_Material &kfl_material_assign(KFL_Material &material, const KFL_Material &other)
{
    material = other;
    return material;
}

void kfl_material_destroy(KFL_Material &material)
{
    kfl_material_clear(material);
    material.vendor.clear();
    kgl_stringvector_destroy(material.property_names);
    kgl_vector_destroy(material.property_values);
    kgl_stringvector_destroy(material.property_units);
}

void kfl_material_clear(KFL_Material &material)
{
    kgl_stringvector_clear(material.property_names);
    kgl_vector_clear(material.property_values);
    kgl_stringvector_clear(material.property_units);
    material.name.clear();
    material.type.clear();
    material.comment.clear();
    material.file_name.clear();
}

int kfl_material_get_count(const KFL_Material &material)
{
    return material.property_names.count;
}

std::string kfl_material_get_property_name(const KFL_Material &material, int i)
{
    return material.property_names[i];
}

double kfl_material_get_value(const KFL_Material &material, int i)
{
    return material.property_values[i];
}

std::string kfl_material_get_unit(const KFL_Material &material, int i)
{
    return material.property_units[i];
}

void kfl_material_set_property_name(KFL_Material &material, int i, const std::string &name)
{
    material.property_names[i] = name;
}

void kfl_material_set_value(KFL_Material &material, int i, double value)
{
    material.property_values[i] = value;
}

void kfl_material_set_unit(KFL_Material &material, int i, const std::string &unit)
{
    material.property_units[i] = unit;
}

void kfl_material_add_property(KFL_Material &material, const std::string &name,
                               double value, const std::string &unit)
{
    int n = kfl_material_get_count(material);
    kgl_stringvector_resize_keep(material.property_names, n + 1);
    kgl_vector_resize_keep(material.property_values, n + 1);
    kgl_stringvector_resize_keep(material.property_units, n + 1);
    material.property_names[n] = name;
    material.property_values[n] = value;
    material.property_units[n] = unit;
}

void kfl_material_remove_property(KFL_Material &material, int i)
{
    int n = kfl_material_get_count(material);
    if (i < 0 || i >= n)
        return;
    KFL_Material kept;
    kfl_material_resize(kept, n - 1);
    for (int k = 0, j = 0; k < n; k++) {
        if (k == i)
            continue;
        kept.property_names[j] = material.property_names[k];
        kept.property_values[j] = material.property_values[k];
        kept.property_units[j] = material.property_units[k];
        j++;
    }
    material.property_names = kept.property_names;
    material.property_values = kept.property_values;
    material.property_units = kept.property_units;
}

void kfl_material_resize(KFL_Material &material, int n)
{
    kgl_stringvector_resize(material.property_names, n);
    kgl_vector_resize(material.property_values, n);
    kgl_stringvector_resize(material.property_units, n);
}

std::string kfl_material_get_name(const KFL_Material &material) { return material.name; }
std::string kfl_material_get_type(const KFL_Material &material) { return material.type; }
std::string kfl_material_get_comment(const KFL_Material &material) { return material.comment; }
std::string kfl_material_get_vendor(const KFL_Material &material) { return material.vendor; }
std::string kfl_material_get_file_name(const KFL_Material &material)
{
    return material.file_name;
}

void kfl_material_set_name(KFL_Material &material, const std::string &text)
{
    material.name = text;
}

void kfl_material_set_type(KFL_Material &material, const std::string &text)
{
    material.type = text;
}

void kfl_material_set_comment(KFL_Material &material, const std::string &text)
{
    material.comment = text;
}

void kfl_material_set_vendor(KFL_Material &material, const std::string &text)
{
    material.vendor = text;
}

void kfl_material_set_file_name(KFL_Material &material, const std::string &text)
{
    material.file_name = text;
}

/* ---- shared by the block and the file ---------------------------------------------- */

/* Appends one line per property; returns the code of the last line, or start_code when
 * there are no properties.  failure, when still 0, takes the code of the first line that
 * failed. */
static int write_properties(const KFL_Material &material, const std::string &file,
                            int start_code, int &failure)
{
    int code = start_code;
    for (int i = 0; i < kfl_material_get_count(material); i++) {
        code = kfl_kw_write_string(file, 'a', encode_word(material.property_names[i], nullptr),
                                   property_text(material.property_values[i],
                                                 material.property_units[i]));
        if (failure == KFL_ERROR_NONE)
            failure = code;
    }
    return code;
}

/* True when n property rows, of two words at least each, can follow keyword in the
 * file: words is the number of words behind the keyword's last occurrence, or -1 to count
 * them here.  A cheap refusal of a count the file cannot hold before anything is read. */
static bool count_fits_file(int n, const std::string &file, const std::string &keyword,
                            long long words)
{
    if (n < 0)
        return false;
    if (words >= 0)
        return 2LL * n <= words;
    KGL_StringVector keywords(1);
    keywords[0] = keyword;
    KGL_IntegerVector positions;
    KGL_IntegerVector word_counts;
    if (kfl_kw_find_positions_counted(file, keywords, positions, word_counts) != KFL_ERROR_NONE)
        return false;
    return 2LL * n <= (long long)word_counts[0];
}

/* True for the white space of the classic locale, which separates the words of a line. */
static bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/* The next word of [at, end) into word, at moved behind it; false when none is left or
 * the next one begins with "#" (the rest of the line is a comment). */
static bool next_word(const char *&at, const char *end, std::string &word)
{
    while (at < end && is_white(*at))
        at++;
    const char *begin = at;
    while (at < end && !is_white(*at))
        at++;
    if (at == begin || *begin == '#')
        return false;
    word.assign(begin, at);
    return true;
}

KFL_MaterialLine kfl_material_read_line(const char *begin, const char *end,
                                        KFL_MaterialRow &row)
{
    const char *at = begin;
    if (!next_word(at, end, row.name))
        return KFL_MATERIAL_LINE_BLANK;
    if (row.name.back() == ':')
        return KFL_MATERIAL_LINE_KEYWORD;
    if (!next_word(at, end, row.value_word))
        return KFL_MATERIAL_LINE_NO_VALUE;
    if (!kfl_kw_word_is_number(row.value_word, row.value))
        return KFL_MATERIAL_LINE_NOT_NUMBER;
    if (!next_word(at, end, row.unit))
        row.unit.clear();
    return KFL_MATERIAL_LINE_ROW;
}

namespace {

/* A property table held apart from its material while a reader fills it. */
struct PropertyTable {
    KGL_StringVector names;
    KGL_Vector values;
    KGL_StringVector units;
};

} // namespace

/* Reads the n rows of the table behind keyword, searched from offset (-1 when it is
 * known to be absent: 4 and nothing read), into table, one row a line through
 * kfl_material_read_line.  A keyword the search from the start does not find (4), or a
 * file that does not open (2), leaves table as it was, so its three lists keep one
 * length.  A line that is no row, a keyword missing behind a non-zero offset or a file
 * that ends before the n-th row makes the file invalid: 6, and table is then not to be
 * stored (a property read as 0, or paired with another row's value, would be a wrong
 * answer).  Otherwise 0. */
static int read_properties(int offset, const std::string &file, const std::string &keyword,
                           int n, PropertyTable &table)
{
    if (offset < 0)
        return KFL_ERROR_FLAG_NOT_FOUND;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return KFL_ERROR_FILE_READ;
    KFL_KwValuePlace place;
    if (!kfl_kw_locate_int_at(offset, in, keyword, place))
        return offset == 0 ? KFL_ERROR_FLAG_NOT_FOUND : KFL_ERROR_FILE_FORMAT;
    in.clear();
    in.seekg(place.keyword_end);
    PropertyTable read;
    kgl_stringvector_resize(read.names, n);
    read.values = KGL_Vector(n);
    kgl_stringvector_resize(read.units, n);
    std::string line;
    KFL_MaterialRow row;
    /* The first line is the rest of the keyword's own line. */
    for (int i = 0; i < n;) {
        if (!std::getline(in, line))
            return KFL_ERROR_FILE_FORMAT;
        const KFL_MaterialLine kind =
            kfl_material_read_line(line.data(), line.data() + line.size(), row);
        if (kind == KFL_MATERIAL_LINE_BLANK)
            continue;
        if (kind != KFL_MATERIAL_LINE_ROW)
            return KFL_ERROR_FILE_FORMAT;
        read.names[i] = decode_word(row.name, nullptr);
        read.values[i] = row.value;
        read.units[i] = decode_unit(row.unit);
        i++;
    }
    table = read;
    return KFL_ERROR_NONE;
}

/* The material's property table as a PropertyTable. */
static PropertyTable table_of(const KFL_Material &material)
{
    PropertyTable table;
    table.names = material.property_names;
    table.values = material.property_values;
    table.units = material.property_units;
    return table;
}

/* Stores a table into the material. */
static void store_table(KFL_Material &material, const PropertyTable &table)
{
    material.property_names = table.names;
    material.property_values = table.values;
    material.property_units = table.units;
}

/* Reads one text keyword, searched from offset (-1: known to be absent); true with the
 * word when the file holds the keyword and a word after it. */
static bool read_word(int offset, const std::string &file, const std::string &keyword,
                      std::string &word)
{
    std::string read;
    if (offset < 0 || kfl_kw_read_string_at(offset, file, keyword, read) != KFL_ERROR_NONE ||
        read.empty())
        return false;
    word = read;
    return true;
}

/* Reads the integer after keyword, searched from offset; -1 as offset gives 4 without
 * reading, as for a keyword that a search finds nowhere. */
static int read_int(int offset, const std::string &file, const std::string &keyword, int &value)
{
    if (offset < 0)
        return KFL_ERROR_FLAG_NOT_FOUND;
    return kfl_kw_read_int_at(offset, file, keyword, value);
}

/* ---- material block ---------------------------------------------------------------- */

int kfl_material_write_block(const KFL_Material &material, const std::string &suffix,
                             char mode, const std::string &file)
{
    kfl_kw_write_string(file, mode, "KMAT_NAME:" + suffix, encode_word(material.name, nullptr));
    kfl_kw_write_int(file, 'a', "KMAT_NPROP:" + suffix, kfl_material_get_count(material));
    int code = kfl_kw_write_string(file, 'a', "KMAT_properties:" + suffix, "");
    int failure = KFL_ERROR_NONE;
    return write_properties(material, file, code, failure);
}

int kfl_material_read_block(KFL_Material &material, const std::string &suffix,
                            const std::string &file)
{
    static const int kFromStart[3] = {0, 0, 0};
    return kfl_material_read_block_at(material, suffix, file, kFromStart, -1);
}

int kfl_material_read_block_at(KFL_Material &material, const std::string &suffix,
                               const std::string &file, const int offsets[3],
                               long long property_words)
{
    if (!kfl_file_is_readable(file))
        return KFL_ERROR_FILE_READ;
    const std::string properties = "KMAT_properties:" + suffix;
    std::string word;
    bool has_name = read_word(offsets[0], file, "KMAT_NAME:" + suffix, word);
    int n = -1;
    int code = read_int(offsets[1], file, "KMAT_NPROP:" + suffix, n);
    if (code != KFL_ERROR_NONE && code != KFL_ERROR_FLAG_NOT_FOUND)
        return code;
    if (code == KFL_ERROR_NONE && !count_fits_file(n, file, properties, property_words))
        return KFL_ERROR_FILE_FORMAT;
    PropertyTable table = table_of(material);
    if (code == KFL_ERROR_NONE) {
        code = read_properties(offsets[2], file, properties, n, table);
        if (code == KFL_ERROR_FILE_FORMAT)
            return code;
        store_table(material, table);
    }
    if (has_name)
        material.name = decode_word(word, nullptr);
    return code;
}

/* ---- material file ----------------------------------------------------------------- */

/* Writes every line of the material file into file.  Returns the code of the last line,
 * or that of an earlier line that failed, so a file with a line missing is never
 * reported as written. */
static int write_material_lines(const KFL_Material &material, const std::string &file)
{
    const std::string type = material.type.empty() ? std::string("no_type")
                                                   : encode_word(material.type, "no_type");
    const std::string comment = material.comment.empty()
                                    ? std::string("no_comment")
                                    : encode_word(material.comment, "no_comment");
    const std::string vendor = material.vendor.empty()
                                   ? std::string("no_vendor")
                                   : encode_word(material.vendor, "no_vendor");
    int codes[7];
    codes[0] = kfl_kw_write_string(file, 'w', "!VERSION:", "1.0.0");
    codes[1] = kfl_kw_write_string(file, 'a', "NAME:", encode_word(material.name, nullptr));
    codes[2] = kfl_kw_write_string(file, 'a', "TYPE:", type);
    codes[3] = kfl_kw_write_string(file, 'a', "COMMENT:", comment);
    codes[4] = kfl_kw_write_string(file, 'a', "VENDOR:", vendor);
    codes[5] = kfl_kw_write_int(file, 'a', "NPROP:", kfl_material_get_count(material));
    codes[6] = kfl_kw_write_string(file, 'a', "properties:", "");
    int failure = KFL_ERROR_NONE;
    for (int code : codes)
        if (failure == KFL_ERROR_NONE)
            failure = code;
    int last = write_properties(material, file, codes[6], failure);
    return failure != KFL_ERROR_NONE ? failure : last;
}

int kfl_material_write_file(const KFL_Material &material, const std::string &path)
{
    return kfl_file_write_safely(path, [&material](const std::string &file) {
        return write_material_lines(material, file);
    });
}

int kfl_material_save(const KFL_Material &material)
{
    return kfl_material_write_file(material, material.file_name);
}

/* Sorts the table by name, stably; values and units move with their names. */
static void sort_table(PropertyTable &table)
{
    KGL_IntegerVector index;
    kgl_stringvector_sort_index(table.names, index);
    KGL_Vector values(index.count);
    KGL_StringVector units(index.count);
    for (int k = 0; k < index.count; k++) {
        values[k] = table.values[index[k]];
        units[k] = table.units[index[k]];
    }
    table.values = values;
    table.units = units;
}

int kfl_material_read_file(KFL_Material &material, const std::string &path)
{
    if (!kfl_file_is_readable(path))
        return KFL_ERROR_FILE_READ;
    std::string words[4];
    bool found[4];
    static const char *const keywords[4] = {"NAME:", "TYPE:", "COMMENT:", "VENDOR:"};
    for (int k = 0; k < 4; k++)
        found[k] = read_word(0, path, keywords[k], words[k]);
    int n = -1;
    int code = kfl_kw_read_int(path, "NPROP:", n);
    if (code != KFL_ERROR_NONE && code != KFL_ERROR_FLAG_NOT_FOUND)
        return code;
    if (code == KFL_ERROR_NONE && !count_fits_file(n, path, "properties:", -1))
        return KFL_ERROR_FILE_FORMAT;
    PropertyTable table = table_of(material);
    if (code == KFL_ERROR_NONE) {
        code = read_properties(0, path, "properties:", n, table);
        if (code == KFL_ERROR_FILE_FORMAT)
            return code;
        if (code == KFL_ERROR_NONE)
            sort_table(table);
    }
    if (found[0])
        material.name = decode_word(words[0], nullptr);
    if (found[1])
        material.type = decode_word(words[1], "no_type");
    if (found[2])
        material.comment = decode_word(words[2], "no_comment");
    if (found[3])
        material.vendor = decode_word(words[3], "no_vendor");
    store_table(material, table);
    material.file_name = path;
    return code;
}
