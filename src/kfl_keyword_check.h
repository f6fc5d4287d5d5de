/*
 * kfl_keyword_check.h -- the strict check of a keyword text file as a user writes it by
 * hand: where its keywords stand, and whether each value is one whole number of its
 * field's kind.  The readers of kfl_keyword_read.h stay lenient (a value that does not
 * parse keeps the old one); a data-file reader or a program's start runs these checks
 * first, so that a mistake is refused with one line instead of being read as another case.
 * A line is a comment when its first word begins with "#"; blank lines hold no word.
 * Words are separated by the blanks of kfl_kw_is_blank and by line ends, here and in
 * every reader (kfl_keyword_read.h, kfl_stream.h).  Lines are counted from 1; "\r\n" is
 * one line end; a UTF-8 byte-order mark at the start of a file is taken as blanks.
 * Nothing here prints.
 */
#ifndef KFL_KEYWORD_CHECK_H
#define KFL_KEYWORD_CHECK_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

/* True for the white space inside a line: blank, tab, vertical tab, form feed and "\r"
 * (the "\r" of a "\r\n" line end).  "\n" ends a line.  c is a byte value or -1 (none). */
bool kfl_kw_is_blank(int c);

/* True when the line of length bytes (its "\n" not included; a "\n" within ends the
 * look) holds no word, or its first word begins with "#": a blank or comment line, which
 * every check and reader steps over.  A "#" word further on a line starts a comment that
 * ends the line's words. */
bool kfl_kw_line_is_blank_or_comment(const char *line, size_t length);

/* The words of the line of length bytes in front of its first word that begins with "#"
 * (a "\n" within ends the line). */
std::vector<std::string> kfl_kw_line_words(const char *line, size_t length);

/* 3 when bytes start with the UTF-8 byte-order mark (EF BB BF), else 0. */
size_t kfl_kw_bom_length(const char *bytes, size_t length);

/* What a number word that does not read holds beyond ASCII, as a clause to append to
 * its fault, e.g. "; it holds U+00A0 (a no-break space): write a plain blank there"; empty
 * when the word is all ASCII.  U+00A0, U+2212 (a minus sign) and U+FEFF are named with
 * what to write instead, any other byte above 0x7F by its code point (or its byte when
 * it is no UTF-8). */
std::string kfl_kw_non_ascii_note(const std::string &word);

/* True when the whole word is one finite number in the classic locale: an optional sign,
 * digits with at most one decimal point (at least one digit), and an optional exponent
 * ("e" or "E", an optional sign, digits).  "5E2", "5.e2", ".5e3", "+500" and "500." are
 * numbers; "5,0e2", "0x1F4", "5d2", "1_000", "400K", "nan", "inf" and "1e400" are not.
 * value gets the number only on true. */
bool kfl_kw_word_is_number(const std::string &word, double &value);

/* True when the word is a number word that names an integer of the int range exactly,
 * worked out on its decimal digits without rounding ("7", "-3", "+2", "2.0", "7e0",
 * "5E2"); "2.5", "3e9" and "7.0000000000000001" are not.  value gets it only on true. */
bool kfl_kw_word_is_integer(const std::string &word, int &value);

/* The shape of a number word on a span of length bytes (no value, no range): an optional
 * sign, digits with at most one decimal point (at least one digit), an optional exponent
 * ("e" or "E", an optional sign, at least one digit). */
bool kfl_kw_span_is_number_word(const char *word, size_t length);

/* kfl_kw_word_is_integer on a span of length bytes. */
bool kfl_kw_span_is_integer(const char *word, size_t length, int &value);

/* A file under check: its bytes, its name as the user gave it and its role in the run
 * ("problem", "mesh", "results", "restart"), which name it in every fault. */
struct KFL_KwText {
    std::string role;
    std::string name;
    std::string bytes;
};

/* Reads the file's bytes into text (role and name as given); false when it cannot be
 * read.  A byte-order mark at the start of the file becomes three blanks (so offsets
 * and lines stay those of the file). */
bool kfl_kw_text_read(const std::string &role, const std::string &name, KFL_KwText &text);

/* One entry: a non-comment line whose first word the caller takes for a keyword, and the
 * lines behind it up to the next entry's line (or the end of the file). */
struct KFL_KwEntry {
    std::string keyword;    /* the line's first word */
    int line = 0;           /* the keyword's line, from 1 */
    size_t value_begin = 0; /* byte just behind the keyword */
    size_t end = 0;         /* first byte of the next entry's line, or the file's size */
    int end_line = 0;       /* the line number at end (one past the entry's last line) */
};

/* Splits the text into entries: every non-comment line whose first word is accepted by
 * is_keyword starts one, in the order of the file; what stands before the first one is
 * in no entry.  With colon_words_only (the default) is_keyword is asked only for words
 * that end in ":", which spares the call on the rows of large tables.  One pass over the
 * bytes, linear in the file's size. */
void kfl_kw_entries(const KFL_KwText &text,
                    const std::function<bool(const std::string &)> &is_keyword,
                    std::vector<KFL_KwEntry> &entries, bool colon_words_only = true);

/* The line of a fault, "the <role> file \"<name>\", line <n>: " followed by what; with
 * an empty role "line <n>: " and what (for a reader whose caller names the file). */
std::string kfl_kw_fault(const KFL_KwText &text, int line, const std::string &what);

/* The kinds of a value a field takes. */
enum KFL_KwKind { KFL_KW_INTEGER, KFL_KW_NUMBER };

/* A scalar number: its value is the first word behind the keyword, on the keyword's line
 * or on a later line behind blank and comment lines, within the entry.  The word must be
 * a whole number of the kind (kfl_kw_word_is_integer or kfl_kw_word_is_number), and no
 * further word of the value's line may be a number (a unit word may follow).  True with
 * value set; false with fault, one line naming file, line, keyword and word, e.g.
 * the problem file "bar.kprb", line 12: TSSIZE: "1ms" is not a number
 * An entry without a value is a fault too ("... TSSIZE: has no value"). */
bool kfl_kw_check_scalar(const KFL_KwText &text, const KFL_KwEntry &entry, KFL_KwKind kind,
                         double &value, std::string &fault);

/* A list of count numbers, one a line: the first may stand on the keyword's line; blank
 * and comment lines anywhere are stepped over; the first word of each value line must be
 * a whole number of the kind and no further word of its line a number.  A list that the
 * entry ends before count values is valid (the rest keeps its defaults): given says how
 * many came.  Lines after the count-th value are not looked at.  values gets the values
 * read.  False with fault naming file, line, keyword and word. */
bool kfl_kw_check_list(const KFL_KwText &text, const KFL_KwEntry &entry, KFL_KwKind kind,
                       int count, std::vector<double> &values, std::string &fault);

/* A line of the text: its number (from 1), its bytes [begin, end) without the "\n" and
 * the first byte of the word that a check names on it. */
struct KFL_KwLine {
    int line = 0;
    size_t begin = 0;
    size_t end = 0;
    size_t word = 0;
};

/* How to write a line whose first word is a keyword (as is_keyword tells) with a blank
 * in front of its colon ("TIME_SOLVER : 1"), joined to its value ("TIME_SOLVER:1") or
 * without its colon ("TIME_SOLVER 1"): the line as it should stand ("TIME_SOLVER: 1"),
 * from the line's words (kfl_kw_line_words); empty when the line is none of these. */
std::string kfl_kw_keyword_advice(const std::vector<std::string> &words,
                                  const std::function<bool(const std::string &)> &is_keyword);

/* The fault of a line that a check refuses: no keyword's, no value that the keyword above
 * takes and no comment.  It names the file, the line and the word at line.word, with
 * where (such as "stands in front of the first keyword"); a line that kfl_kw_keyword_advice
 * can mend gets "write ..." instead. */
std::string kfl_kw_stray_line(const KFL_KwText &text, const KFL_KwLine &line,
                              const std::string &where,
                              const std::function<bool(const std::string &)> &is_keyword);

/* The first non-blank, non-comment line of the entry behind the count value lines that
 * its keyword takes (one value a line, the keyword's own line counted as one when a word
 * follows the keyword there; blank and comment lines stepped over).  True with line set
 * when there is such a line; false when the entry holds no more than count value lines. */
bool kfl_kw_line_beyond(const KFL_KwText &text, const KFL_KwEntry &entry, long long count,
                        KFL_KwLine &line);

/* As kfl_kw_line_beyond for an entry whose values are count words in rows that may take
 * several lines: the first non-blank, non-comment line behind the line of its count-th
 * word (behind the keyword's line for count 0). */
bool kfl_kw_line_beyond_words(const KFL_KwText &text, const KFL_KwEntry &entry,
                              long long count, KFL_KwLine &line);

/* The first non-blank, non-comment line in front of the first entry (of the whole text
 * when there is none).  True with line set when there is one. */
bool kfl_kw_line_before(const KFL_KwText &text, const std::vector<KFL_KwEntry> &entries,
                        KFL_KwLine &line);

/* The first byte-order mark (EF BB BF) of the text behind its start: true with line
 * set to its line. */
bool kfl_kw_find_bom(const KFL_KwText &text, KFL_KwLine &line);

/* The first word behind the keyword on the keyword's own line, or empty (also when that
 * word begins with "#", a comment). */
std::string kfl_kw_word_on_line(const KFL_KwText &text, const KFL_KwEntry &entry);

/* The number of non-blank, non-comment lines of the entry behind the keyword's line, the
 * keyword's own line counted as one when a word follows the keyword there. */
long long kfl_kw_value_lines(const KFL_KwText &text, const KFL_KwEntry &entry);

/* The first keyword that stands first on two entries' lines, as a fault naming both lines,
 * e.g. the mesh file "bar.kmsh", lines 20 and 41: nodes: is given twice
 * Empty when every keyword stands once. */
std::string kfl_kw_twice(const KFL_KwText &text, const std::vector<KFL_KwEntry> &entries);

#endif
