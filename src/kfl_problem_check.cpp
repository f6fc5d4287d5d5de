/*
 * kfl_problem_check.cpp -- the check of a problem file for a run.  The file is split into
 * entries at every non-comment line whose first word ends in ":" or begins like a group
 * block ("KCND_", "KMAT_"); each entry is checked by what its keyword is: a setting, a
 * group block, or a word the file does not know (a warning).  The group counts are
 * checked first, since the blocks and the per-face-group lists depend on them.
 */
#include "kfl_problem_check.h"

#include <unordered_map>
#include <utility>

#include "kfl_boundary_condition.h"
#include "kfl_initial_condition.h"
#include "kfl_keyword_check.h"
#include "kfl_material.h"

namespace {

enum SettingKind {
    S_IGNORED,        /* the version line: never read */
    S_STRING,         /* one word, read as it stands */
    S_INTEGER,        /* one integer */
    S_NUMBER,         /* one number */
    S_INTEGER_PER_FACE, /* a list of integers, one per face group */
    S_NUMBER_PER_FACE,  /* a list of numbers, one per face group */
    S_GRAVITY         /* a list of three numbers */
};

struct Setting {
    const char *keyword;
    SettingKind kind;
};

const Setting kSettings[] = {
    {"!VERSION:", S_IGNORED},         {"PROBLEM_NAME:", S_STRING},
    {"PROBLEM_TYPE:", S_INTEGER},     {"NP:", S_INTEGER},
    {"NL:", S_INTEGER},               {"NF:", S_INTEGER},
    {"NB:", S_INTEGER},               {"TIME_SOLVER:", S_INTEGER},
    {"NTS:", S_INTEGER},              {"TSSIZE:", S_NUMBER},
    {"START_TIME:", S_NUMBER},        {"RESTART:", S_INTEGER},
    {"RESTART_FILE:", S_STRING},      {"WFREQ:", S_INTEGER},
    {"OFREQ_SOLVER:", S_INTEGER},     {"MATRIX_SOLVER:", S_INTEGER},
    {"NINNER:", S_INTEGER},           {"NOUTER:", S_INTEGER},
    {"NLINER:", S_INTEGER},           {"CVAL:", S_NUMBER},
    {"LOG_WRITE:", S_INTEGER},        {"RADIATION:", S_INTEGER},
    {"VISIBILITY:", S_INTEGER},       {"HC_RESOLUTION:", S_INTEGER},
    {"VF_FILE:", S_STRING},
    {"emitters:", S_INTEGER_PER_FACE}, {"receivers:", S_INTEGER_PER_FACE},
    {"patch_size:", S_NUMBER_PER_FACE}, {"patch_angle:", S_NUMBER_PER_FACE},
    {"ATEMP:", S_NUMBER},             {"gravity:", S_GRAVITY}};

enum Block {
    B_BC_TYPE, B_BC_VALUES, B_BC_INCLUD, B_IC_TYPE, B_IC_VALUES, B_IC_INCLUD, B_MAT_NAME,
    B_MAT_NPROP, B_MAT_PROPERTIES, B_COUNT
};

const char *const kBlockKeywords[B_COUNT] = {
    "KCND_BC_TYPE:", "KCND_BC_values:", "KCND_BC_includ:", "KCND_IC_TYPE:", "KCND_IC_values:",
    "KCND_IC_includ:", "KMAT_NAME:", "KMAT_NPROP:", "KMAT_properties:"};

/* The group kinds in file order: suffix word, count keyword, name. */
const char *const kKindWords[4] = {"POINT", "LINE", "FACE", "BODY"};
const char *const kCountKeywords[4] = {"NP:", "NL:", "NF:", "NB:"};
const char *const kKindNames[4] = {"point", "line", "face", "body"};

/* The codes of the condition tables. */
const int LAST_BC_TYPE = 13;
const int LAST_IC_TYPE = 5;

/* What an entry's keyword is. */
struct Key {
    int setting = -1; /* index into kSettings */
    int block = -1;   /* a Block of a group block keyword */
    int kind = -1;    /* the group's kind and number, for a block */
    int group = -1;
};

bool begins_with(const std::string &word, const char *prefix)
{
    return word.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool is_block_word(const std::string &word)
{
    return begins_with(word, "KCND_") || begins_with(word, "KMAT_");
}

/* Reads "KIND_i:" of a block suffix: a kind word, "_", i in decimal without a leading
 * zero, ":" and nothing else. */
bool parse_suffix(const std::string &suffix, int &kind, int &group)
{
    for (int k = 0; k < 4; k++) {
        const std::string head = std::string(kKindWords[k]) + "_";
        if (!begins_with(suffix, head.c_str()))
            continue;
        const std::string digits = suffix.substr(head.size());
        if (digits.size() < 2 || digits.back() != ':')
            return false;
        const std::string number = digits.substr(0, digits.size() - 1);
        if (number.size() > 9 || (number.size() > 1 && number[0] == '0'))
            return false;
        for (char c : number)
            if (c < '0' || c > '9')
                return false;
        kind = k;
        group = std::stoi(number);
        return true;
    }
    return false;
}

struct ProblemCheck {
    KFL_KwText text;
    std::vector<KFL_KwEntry> entries;
    std::vector<Key> keys;
    std::unordered_map<std::string, size_t> first; /* keyword -> its entry */
    std::vector<long long> takes; /* per entry: the value lines it takes, -1 not read */
    int counts[4] = {0, 0, 0, 0};
    std::string fault;
    std::vector<std::string> warnings;
};

std::string at(const ProblemCheck &c, const KFL_KwEntry &e, const std::string &what)
{
    return kfl_kw_fault(c.text, e.line, what);
}

/* The groups the file's counts hold, such as "FACE_0: to FACE_1: and BODY_0:". */
std::string groups_that_exist(const ProblemCheck &c)
{
    std::vector<std::string> parts;
    for (int k = 0; k < 4; k++) {
        const std::string word = kKindWords[k];
        if (c.counts[k] == 1)
            parts.push_back(word + "_0:");
        else if (c.counts[k] > 1)
            parts.push_back(word + "_0: to " + word + "_" + std::to_string(c.counts[k] - 1) +
                            ":");
    }
    if (parts.empty())
        return "no groups (NP, NL, NF and NB are 0)";
    std::string text;
    for (size_t i = 0; i < parts.size(); i++)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return "the groups " + text;
}

/* Fills the entry's key; false with the fault of a block keyword that is malformed or
 * names a group the counts do not hold. */
bool classify(ProblemCheck &c, const KFL_KwEntry &e, Key &key)
{
    for (size_t s = 0; s < sizeof kSettings / sizeof kSettings[0]; s++)
        if (e.keyword == kSettings[s].keyword) {
            key.setting = (int)s;
            return true;
        }
    if (!is_block_word(e.keyword))
        return true;
    for (int b = 0; b < B_COUNT; b++) {
        if (!begins_with(e.keyword, kBlockKeywords[b]))
            continue;
        const std::string suffix = e.keyword.substr(std::char_traits<char>::length(kBlockKeywords[b]));
        if (!parse_suffix(suffix, key.kind, key.group)) {
            c.fault = at(c, e, "\"" + e.keyword + "\" does not name a group: write " +
                                   kBlockKeywords[b] + " and the group as one word, " +
                                   kBlockKeywords[b] + "FACE_0: say (POINT_i:, LINE_i:, "
                                   "FACE_i:, BODY_i:, i counted from 0); this file has " +
                                   groups_that_exist(c));
            return false;
        }
        if (key.group >= c.counts[key.kind]) {
            c.fault = at(c, e, e.keyword + " names " + kKindNames[key.kind] + " group " +
                                   std::to_string(key.group) + ", which the file does not "
                                   "have (" + kCountKeywords[key.kind] + " " +
                                   std::to_string(c.counts[key.kind]) + "; groups are counted "
                                   "from 0); this file has " + groups_that_exist(c));
            return false;
        }
        key.block = b;
        return true;
    }
    c.fault = at(c, e, "\"" + e.keyword + "\" is no keyword of a problem file; the group "
                       "blocks are KCND_BC_TYPE:, KCND_BC_values:, KCND_BC_includ:, "
                       "KCND_IC_TYPE:, KCND_IC_values:, KCND_IC_includ:, KMAT_NAME:, "
                       "KMAT_NPROP: and KMAT_properties:, each joined to its group "
                       "(keywords are case-sensitive)");
    return false;
}

/* The entry of a keyword, or null when the file lacks it. */
const KFL_KwEntry *entry_of(const ProblemCheck &c, const std::string &keyword)
{
    const auto found = c.first.find(keyword);
    return found == c.first.end() ? nullptr : &c.entries[found->second];
}

/* An integer setting's value, or fallback when the file lacks it (checked already). */
int integer_of(const ProblemCheck &c, const std::string &keyword, int fallback)
{
    const KFL_KwEntry *e = entry_of(c, keyword);
    double value = 0.0;
    std::string ignored;
    if (e && kfl_kw_check_scalar(c.text, *e, KFL_KW_INTEGER, value, ignored))
        return (int)value;
    return fallback;
}

bool check_counts(ProblemCheck &c)
{
    for (int k = 0; k < 4; k++) {
        const KFL_KwEntry *e = entry_of(c, kCountKeywords[k]);
        if (!e)
            continue;
        double value = 0.0;
        if (!kfl_kw_check_scalar(c.text, *e, KFL_KW_INTEGER, value, c.fault))
            return false;
        if (value < 0) {
            c.fault = at(c, *e, std::string(kCountKeywords[k]) + " " +
                                    std::to_string((int)value) + " is no group count; it is "
                                    "0 or more");
            return false;
        }
        c.counts[k] = (int)value;
    }
    return true;
}

/* The value lines a setting takes: VF_FILE only the word on its keyword's line. */
long long setting_takes(const ProblemCheck &c, const KFL_KwEntry &e, SettingKind kind)
{
    switch (kind) {
    case S_INTEGER_PER_FACE:
    case S_NUMBER_PER_FACE:
        return c.counts[2];
    case S_GRAVITY:
        return 3;
    case S_STRING:
        if (e.keyword == "VF_FILE:")
            return kfl_kw_word_on_line(c.text, e).empty() ? 0 : 1;
        return 1;
    default:
        return 1;
    }
}

bool check_setting(ProblemCheck &c, const KFL_KwEntry &e, SettingKind kind)
{
    double value = 0.0;
    std::vector<double> values;
    switch (kind) {
    case S_IGNORED:
    case S_STRING:
        return true;
    case S_INTEGER:
        return kfl_kw_check_scalar(c.text, e, KFL_KW_INTEGER, value, c.fault);
    case S_NUMBER:
        return kfl_kw_check_scalar(c.text, e, KFL_KW_NUMBER, value, c.fault);
    case S_INTEGER_PER_FACE:
        return kfl_kw_check_list(c.text, e, KFL_KW_INTEGER, c.counts[2], values, c.fault);
    case S_NUMBER_PER_FACE:
        return kfl_kw_check_list(c.text, e, KFL_KW_NUMBER, c.counts[2], values, c.fault);
    case S_GRAVITY:
        return kfl_kw_check_list(c.text, e, KFL_KW_NUMBER, 3, values, c.fault);
    }
    return true;
}

/* Notes the value lines that the entry of keyword takes, when the file has it. */
void set_takes(ProblemCheck &c, const std::string &keyword, long long lines)
{
    const auto found = c.first.find(keyword);
    if (found != c.first.end())
        c.takes[found->second] = lines;
}

/* The group suffix of a key, such as "FACE_1:". */
std::string suffix_of(const Key &key)
{
    return std::string(kKindWords[key.kind]) + "_" + std::to_string(key.group) + ":";
}

/* A condition type of its table: 0 when the file leaves it out. */
bool check_type(ProblemCheck &c, const Key &key, bool boundary, int &type)
{
    const char *keyword = boundary ? "KCND_BC_TYPE:" : "KCND_IC_TYPE:";
    const int last = boundary ? LAST_BC_TYPE : LAST_IC_TYPE;
    const char *table = boundary ? "boundary-condition" : "initial-condition";
    type = 0;
    set_takes(c, keyword + suffix_of(key), 1);
    const KFL_KwEntry *e = entry_of(c, keyword + suffix_of(key));
    if (!e)
        return true;
    double value = 0.0;
    if (!kfl_kw_check_scalar(c.text, *e, KFL_KW_INTEGER, value, c.fault)) {
        c.fault += std::string("; the ") + table + " types are the codes 0 to " +
                   std::to_string(last);
        return false;
    }
    if (value < 0 || value > last) {
        c.fault = at(c, *e, e->keyword + " " + std::to_string((int)value) + " is no " + table +
                                " type; the types are the codes 0 to " + std::to_string(last));
        return false;
    }
    type = (int)value;
    return true;
}

/* The values and flags of a condition: as many as its type takes. */
bool check_condition_lists(ProblemCheck &c, const Key &key, bool boundary, int count)
{
    const std::string suffix = suffix_of(key);
    const char *values_keyword = boundary ? "KCND_BC_values:" : "KCND_IC_values:";
    const char *flags_keyword = boundary ? "KCND_BC_includ:" : "KCND_IC_includ:";
    std::vector<double> read;
    set_takes(c, values_keyword + suffix, count);
    set_takes(c, flags_keyword + suffix, count);
    const KFL_KwEntry *values = entry_of(c, values_keyword + suffix);
    if (values && !kfl_kw_check_list(c.text, *values, KFL_KW_NUMBER, count, read, c.fault))
        return false;
    const KFL_KwEntry *flags = entry_of(c, flags_keyword + suffix);
    return !flags || kfl_kw_check_list(c.text, *flags, KFL_KW_INTEGER, count, read, c.fault);
}

int value_count(bool boundary, int type)
{
    if (boundary) {
        KFL_BoundaryCondition bc;
        kfl_bc_set_type(bc, type);
        return kfl_bc_get_count(bc);
    }
    KFL_InitialCondition ic;
    kfl_ic_set_type(ic, type);
    return kfl_ic_get_count(ic);
}

/* The property rows of a material block: n rows of a name, a value and an optional
 * unit, one a line, read by the material reader's own line function, so that what
 * passes here is what the reader reads.  Blank and comment lines before and between the
 * rows are stepped over; lines behind the n-th row are not looked at. */
bool check_properties(ProblemCheck &c, const KFL_KwEntry &e, int n)
{
    const char *bytes = c.text.bytes.data();
    size_t at_byte = e.value_begin;
    int line = e.line;
    int rows = 0;
    KFL_MaterialRow row;
    while (rows < n && at_byte < e.end) {
        size_t eol = c.text.bytes.find('\n', at_byte);
        if (eol == std::string::npos || eol > e.end)
            eol = e.end;
        switch (kfl_material_read_line(bytes + at_byte, bytes + eol, row)) {
        case KFL_MATERIAL_LINE_BLANK:
            break;
        case KFL_MATERIAL_LINE_ROW:
            rows++;
            break;
        case KFL_MATERIAL_LINE_NOT_NUMBER:
            c.fault = kfl_kw_fault(c.text, line, e.keyword + " " + row.name + " \"" +
                                                     row.value_word + "\" is not a number" +
                                                     kfl_kw_non_ascii_note(row.value_word));
            return false;
        default: /* a name alone; a keyword cannot stand inside the entry */
            c.fault = kfl_kw_fault(c.text, line, e.keyword + " property \"" + row.name +
                                                     "\" has no value on its line");
            return false;
        }
        at_byte = eol + 1;
        line++;
    }
    if (rows < n) {
        c.fault = at(c, e, e.keyword + " holds " + std::to_string(rows) + " property rows; its " +
                               "KMAT_NPROP: asks for " + std::to_string(n));
        return false;
    }
    return true;
}

bool check_material(ProblemCheck &c, const Key &key)
{
    const std::string suffix = suffix_of(key);
    const KFL_KwEntry *count = entry_of(c, "KMAT_NPROP:" + suffix);
    if (!count) {
        for (const char *keyword : {"KMAT_NAME:", "KMAT_properties:"}) {
            const KFL_KwEntry *e = entry_of(c, keyword + suffix);
            if (e) {
                c.fault = at(c, *e, e->keyword + " stands without KMAT_NPROP:" + suffix +
                                        "; give the number of property lines, or the group "
                                        "takes the default material");
                return false;
            }
        }
        return true;
    }
    double n = 0.0;
    if (!kfl_kw_check_scalar(c.text, *count, KFL_KW_INTEGER, n, c.fault))
        return false;
    if (n < 0) {
        c.fault = at(c, *count, count->keyword + " " + std::to_string((int)n) +
                                    " is no property count; it is 0 or more");
        return false;
    }
    set_takes(c, "KMAT_NAME:" + suffix, 1);
    set_takes(c, "KMAT_NPROP:" + suffix, 1);
    set_takes(c, "KMAT_properties:" + suffix, (long long)n);
    const KFL_KwEntry *rows = entry_of(c, "KMAT_properties:" + suffix);
    return n == 0 || !rows || check_properties(c, *rows, (int)n);
}

/* Each group's blocks, once per group that has any. */
bool check_group(ProblemCheck &c, const Key &key)
{
    int type = 0;
    if (!check_type(c, key, true, type) ||
        !check_condition_lists(c, key, true, value_count(true, type)))
        return false;
    if (!check_type(c, key, false, type) ||
        !check_condition_lists(c, key, false, value_count(false, type)))
        return false;
    return check_material(c, key);
}

/* A file name the run uses stands on its keyword's line. */
bool check_file_name(ProblemCheck &c, const char *keyword, const char *flag, const char *use)
{
    const KFL_KwEntry *e = entry_of(c, keyword);
    if (!e || integer_of(c, flag, 0) != 1 || !kfl_kw_word_on_line(c.text, *e).empty())
        return true;
    c.fault = at(c, *e, std::string(keyword) + " holds no file name on its line, and " + flag +
                            " 1 " + use + "; write the name on the keyword's line");
    return false;
}

/* True when the word is a setting keyword or a group block keyword of the shape
 * "KCND_BC_TYPE:FACE_0:" (whether the file has that group or not). */
bool is_problem_keyword(const std::string &word)
{
    for (const Setting &setting : kSettings)
        if (word == setting.keyword)
            return true;
    for (const char *block : kBlockKeywords) {
        int kind = 0, group = 0;
        if (begins_with(word, block) &&
            parse_suffix(word.substr(std::char_traits<char>::length(block)), kind, group))
            return true;
    }
    return false;
}

/* A line of a keyword written apart from its colon or joined to its value is refused,
 * with the line as it should stand, before anything is read from the entries.  The rows
 * of a property table are names of the user's choice and are not looked at. */
bool check_keyword_shapes(ProblemCheck &c)
{
    const std::string &bytes = c.text.bytes;
    size_t at_byte = 0, next_entry = 0;
    bool rows = false;
    for (int line = 1; at_byte < bytes.size(); line++) {
        size_t eol = bytes.find('\n', at_byte);
        if (eol == std::string::npos)
            eol = bytes.size();
        for (; next_entry < c.entries.size() && c.entries[next_entry].line <= line; next_entry++)
            rows = begins_with(c.entries[next_entry].keyword, "KMAT_properties:");
        const std::vector<std::string> words =
            rows && c.entries[next_entry - 1].line < line
                ? std::vector<std::string>()
                : kfl_kw_line_words(bytes.data() + at_byte, eol - at_byte);
        const std::string advice = kfl_kw_keyword_advice(words, is_problem_keyword);
        if (!advice.empty()) {
            c.fault = kfl_kw_fault(c.text, line, "\"" + words[0] + "\" is no keyword; write \"" +
                                                     advice + "\", the colon right behind the "
                                                     "keyword and a blank behind the colon");
            return false;
        }
        at_byte = eol + 1;
    }
    return true;
}

/* The keywords of a mesh file that no problem file holds. */
const char *const kMeshKeywords[] = {"NODES:", "nodes:", "BODIES_A:", "FACES_A:", "LINES_A:",
                                     "POINTS_A:", "bodies_all:", "faces_all:", "bodies:",
                                     "faces:"};

/* A file of a mesh's keywords and none of a problem file's is refused as a whole. */
bool check_not_a_mesh(ProblemCheck &c)
{
    std::string mesh_words;
    int mesh = 0;
    for (const KFL_KwEntry &e : c.entries) {
        /* "!VERSION:" opens both kinds of file. */
        if ((is_problem_keyword(e.keyword) && e.keyword != "!VERSION:") ||
            is_block_word(e.keyword))
            return true;
        for (const char *keyword : kMeshKeywords)
            if (e.keyword == keyword && mesh++ < 3)
                mesh_words += (mesh_words.empty() ? "" : ", ") + e.keyword;
    }
    if (mesh == 0)
        return true;
    c.fault = "the problem file \"" + c.text.name + "\" holds the keywords of a mesh file (" +
              mesh_words + ") and none of a problem file; give the mesh with --kmsh and the "
              "problem file (.kprb) with --kprb";
    return false;
}

/* The fault of a line that is no keyword's, no value the keyword above takes and no
 * comment. */
std::string stray_line(const ProblemCheck &c, const KFL_KwLine &line, const std::string &where)
{
    return kfl_kw_stray_line(c.text, line, where, is_problem_keyword);
}

/* What a keyword takes, as "its 2 values" or "no value". */
std::string takes_text(long long n)
{
    if (n == 0)
        return "no value";
    if (n == 1)
        return "one value";
    return std::to_string(n) + " values, one a line";
}

/* Every line holds a keyword, a value its keyword takes or a comment: lines in front of
 * the first keyword and behind an entry's values are refused. */
bool check_every_line_read(ProblemCheck &c)
{
    KFL_KwLine line;
    if (kfl_kw_line_before(c.text, c.entries, line)) {
        c.fault = stray_line(c, line, "stands in front of the first keyword");
        return false;
    }
    for (size_t i = 0; i < c.entries.size(); i++) {
        const KFL_KwEntry &e = c.entries[i];
        if (c.takes[i] < 0 || !kfl_kw_line_beyond(c.text, e, c.takes[i], line))
            continue;
        c.fault = stray_line(c, line, "no value of " + e.keyword + " (line " +
                                          std::to_string(e.line) + "), which takes " +
                                          takes_text(c.takes[i]));
        return false;
    }
    return true;
}

bool check(ProblemCheck &c)
{
    KFL_KwLine mark;
    if (kfl_kw_find_bom(c.text, mark)) {
        c.fault = kfl_kw_fault(c.text, mark.line, "a byte-order mark (U+FEFF, the bytes EF BB "
                                                  "BF) stands in the line; remove it (a file "
                                                  "may begin with one, nowhere else)");
        return false;
    }
    kfl_kw_entries(
        c.text,
        [](const std::string &word) { return word.back() == ':' || is_block_word(word); },
        c.entries, false);
    c.takes.assign(c.entries.size(), -1);
    if (!check_not_a_mesh(c) || !check_keyword_shapes(c))
        return false;
    /* Known keywords first: the counts decide which groups a block may name. */
    std::vector<KFL_KwEntry> known;
    for (size_t i = 0; i < c.entries.size(); i++) {
        const std::string &word = c.entries[i].keyword;
        bool setting = false;
        for (const Setting &s : kSettings)
            setting = setting || word == s.keyword;
        if (setting || is_block_word(word)) {
            known.push_back(c.entries[i]);
            c.first.emplace(word, i);
        }
    }
    c.fault = kfl_kw_twice(c.text, known);
    if (!c.fault.empty() || !check_counts(c))
        return false;
    c.keys.resize(c.entries.size());
    for (size_t i = 0; i < c.entries.size(); i++) {
        const KFL_KwEntry &e = c.entries[i];
        Key &key = c.keys[i];
        if (!classify(c, e, key))
            return false;
        if (key.setting >= 0) {
            if (!check_setting(c, e, kSettings[key.setting].kind))
                return false;
            c.takes[i] = setting_takes(c, e, kSettings[key.setting].kind);
        } else if (key.block < 0) {
            c.warnings.push_back(at(c, e, "\"" + e.keyword + "\" is no keyword of a problem "
                                                 "file and is not read (keywords are "
                                                 "case-sensitive)"));
        }
    }
    std::unordered_map<std::string, bool> checked;
    for (const Key &key : c.keys) {
        if (key.block < 0 || !checked.emplace(suffix_of(key), true).second)
            continue;
        if (!check_group(c, key))
            return false;
    }
    return check_file_name(c, "VF_FILE:", "RADIATION:", "stores or loads the view factors there") &&
           check_file_name(c, "RESTART_FILE:", "RESTART:", "starts the run from it") &&
           check_every_line_read(c);
}

} // namespace

bool kfl_problem_check_file(const std::string &file_name, std::string &fault,
                            std::vector<std::string> &warnings)
{
    ProblemCheck c;
    fault.clear();
    warnings.clear();
    if (!kfl_kw_text_read("problem", file_name, c.text))
        return true;
    const bool ok = check(c);
    fault = ok ? std::string() : c.fault;
    warnings = std::move(c.warnings);
    return ok;
}
