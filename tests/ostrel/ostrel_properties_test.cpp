/*
 * ostrel_properties_test.cpp -- the viewer's property set: the default file, load and save
 * round trips as a table, what each text field cannot hold, a keyword as a value read as
 * no value, a data directory given on the command line, a failed save that
 * keeps the old file, a file that cannot be read and is left alone, the contrast grey.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "capture.h"
#include "kfl_test_files.h"
#include "ostrel_properties.h"

namespace {

/* A property set whose home is a fresh temporary directory with its .orvix directory. */
OSTREL_Properties properties_in_temp_home()
{
    OSTREL_Properties p;
    p.home_dir = make_temp_dir();
    p.home_dir_given = true;
    ostrel_properties_set_defaults(p);
    mkdir((p.home_dir + "/.orvix").c_str(), 0755);
    return p;
}

/* properties_in_temp_home with the background rgb (each 0 to 65535). */
OSTREL_Properties properties_with_background(const int rgb[3])
{
    OSTREL_Properties p = properties_in_temp_home();
    KGL_IntegerVector background(3);
    for (int k = 0; k < 3; k++)
        background[k] = rgb[k];
    ostrel_properties_set_background(p, background);
    return p;
}

/* The default file of a set whose home is home, with every line whose keyword starts one
 * of the replacements replaced by it. */
std::string expected_file(const std::string &home, const std::vector<std::string> &replacements)
{
    std::vector<std::string> lines = {
        "# Ostrel property file", "LIGHT: 1", "MAXIS: 1", "SAXIS: 1", "EIBOX: 1",
        "DDIR: " + home + "/data", "DFONT: microsoft_sans_serif_8", "BGR: 5140",
        "BGG: 10280", "BGB: 17990", "FBGR: 60000", "FBGG: 60000", "FBGB: 60000"};
    for (const std::string &r : replacements)
        for (std::string &line : lines)
            if (line.substr(0, line.find(' ') + 1) == r.substr(0, r.find(' ') + 1))
                line = r;
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

} /* namespace */

TEST(OstrelProperties, MissingFileIsWrittenWithTheDefaults)
{
    OSTREL_Properties p = properties_in_temp_home();
    EXPECT_FALSE(ostrel_properties_load(p));
    EXPECT_EQ(read_file_bytes(p.file_path), expected_file(p.home_dir, {}));
    EXPECT_TRUE(p.light && p.global_axes && p.orientation_axes && p.info_box);
    EXPECT_EQ(p.font, "microsoft sans serif 8");
    EXPECT_EQ(p.data_dir, p.home_dir + "/data");
    EXPECT_TRUE(ostrel_properties_load(p)); /* now it exists */
    EXPECT_EQ(sorted_entries(p.home_dir + "/.orvix"), (std::vector<std::string>{"ostrel.kprp"}));
}

namespace {

struct RoundTripCase {
    const char *name;
    const char *input;                  /* file text before the load */
    std::vector<std::string> expect;    /* changed lines of the file saved after the load */
    const char *data_dir;               /* data directory after the load; null: default */
    const char *font;                   /* font after the load; null: default */
};

} // namespace

static const RoundTripCase kRoundTripCases[] = {
    {"LIGHT 2 counts as on and is written as 1", "LIGHT: 2\n", {}, nullptr, nullptr},
    {"only LIGHT 0: everything else default", "LIGHT: 0\n", {"LIGHT: 0"}, nullptr, nullptr},
    {"switches off in any order", "EIBOX: 0\nSAXIS: 0\nMAXIS: 0\n",
     {"MAXIS: 0", "SAXIS: 0", "EIBOX: 0"}, nullptr, nullptr},
    {"blanks in the data directory travel as %", "DDIR: /my%data%dir\n",
     {"DDIR: /my%data%dir"}, "/my data dir", nullptr},
    {"empty data directory travels as null", "DDIR: null\n", {"DDIR: null"}, "", nullptr},
    {"font blanks travel as _", "DFONT: Sans_Bold_10\n", {"DFONT: Sans_Bold_10"}, nullptr,
     "Sans Bold 10"},
    {"empty font travels as null", "DFONT: null\n", {"DFONT: null"}, nullptr, ""},
    {"colours", "FBGB: 7\nBGR: 1\nBGG: 2\nBGB: 3\n",
     {"BGR: 1", "BGG: 2", "BGB: 3", "FBGB: 7"}, nullptr, nullptr},
    {"a value that is no number keeps the default", "LIGHT: on\nBGR: x\n", {}, nullptr, nullptr},
    {"a keyword without value at the end keeps the default", "# c\nBGB:", {}, nullptr, nullptr},
    {"CRLF line ends", "LIGHT: 0\r\nDDIR: /d\r\nDFONT: F_1\r\n",
     {"LIGHT: 0", "DDIR: /d", "DFONT: F_1"}, "/d", "F 1"},
    /* A value stands on its keyword's line: nothing there is an empty setting, and the
     * next line's keyword keeps its own value. */
    {"empty data directory before a colour", "DDIR:\nBGR: 7\n", {"DDIR: null", "BGR: 7"}, "",
     nullptr},
    {"empty data directory and font padded with blanks", "DDIR:  \t \nDFONT:   \nBGR: 7\n",
     {"DDIR: null", "DFONT: null", "BGR: 7"}, "", ""},
    {"empty values with CRLF line ends", "DDIR:\r\nDFONT:\r\nBGG: 9\r\n",
     {"DDIR: null", "DFONT: null", "BGG: 9"}, "", ""},
    {"a comment behind the keyword is no value", "DDIR: # none\nDFONT: #x\nBGB: 4\n",
     {"DDIR: null", "DFONT: null", "BGB: 4"}, "", ""},
    {"empty font at the end of the file", "BGR: 3\nDFONT:", {"BGR: 3", "DFONT: null"}, nullptr,
     ""},
    {"a word after the value is left out", "DDIR: /a /b\n", {"DDIR: /a"}, "/a", nullptr},
    /* Comment lines (first word "#", whatever blanks before it) and the rest of a line
     * behind a "#" word hold no setting, for the texts as for the switches. */
    {"comment lines that name DDIR: and DFONT: are no settings",
     "# DDIR: /old\n\t# DFONT: Old_1\nDDIR: /new\n  #DFONT: x\nDFONT: New_2\n",
     {"DDIR: /new", "DFONT: New_2"}, "/new", "New 2"},
    {"a DDIR: and DFONT: commented out keep the defaults",
     "#DDIR: /old\n\t# DFONT: Old_1\nLIGHT: 0\n", {"LIGHT: 0"}, nullptr, nullptr},
    {"DDIR: and DFONT: in a comment behind another setting",
     "LIGHT: 0 # DDIR: /old DFONT: Old_1\n", {"LIGHT: 0"}, nullptr, nullptr},
};

TEST(OstrelProperties, RoundTrips)
{
    for (const RoundTripCase &c : kRoundTripCases) {
        SCOPED_TRACE(c.name);
        OSTREL_Properties p = properties_in_temp_home();
        ASSERT_TRUE(write_file_bytes(p.file_path, c.input));
        EXPECT_TRUE(ostrel_properties_load(p));
        EXPECT_TRUE(p.data_dir_given);
        EXPECT_EQ(p.data_dir, c.data_dir != nullptr ? c.data_dir : p.home_dir + "/data");
        EXPECT_EQ(p.font, c.font != nullptr ? c.font : "microsoft sans serif 8");
        EXPECT_TRUE(ostrel_properties_save(p));
        EXPECT_EQ(read_file_bytes(p.file_path), expected_file(p.home_dir, c.expect));
        /* What was saved loads back to the same set. */
        OSTREL_Properties q = properties_in_temp_home();
        q.home_dir = p.home_dir;
        ostrel_properties_set_defaults(q);
        EXPECT_TRUE(ostrel_properties_load(q));
        EXPECT_EQ(q.light, p.light);
        EXPECT_EQ(q.info_box, p.info_box);
        EXPECT_EQ(q.data_dir, p.data_dir);
        EXPECT_EQ(q.font, p.font);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(q.background[k], p.background[k]);
            EXPECT_EQ(q.face_back[k], p.face_back[k]);
        }
    }
}

/* Every setting saved and loaded back, the two texts empty, padded with blanks and
 * beyond ASCII ("%" in the data directory and "_" in the font are left out: the file
 * writes blanks as them, and the dialog refuses them). */
TEST(OstrelProperties, EverySettingRoundTrips)
{
    struct TextCase { const char *name; const char *data_dir, *font; };
    static const TextCase kTextCases[] = {
        {"empty", "", ""},
        {"blanks only", " ", "   "},
        {"padded with blanks", "  /my data  ", "  Sans Bold 10  "},
        {"UTF-8", "/home/j\u00fcrgen/Gr\u00f6\u00dfe", "DejaVu S\u00e4ns 9"},
        {"Latin-1 bytes", "/d/Gr\xf6\xdf" "e", "F\xfcnf 5"},
        {"a hash after the first character", "/x/#1", " #sans"},
        {"a keyword inside a word", "/x/BGR:", "aBGR:"},
    };
    for (const TextCase &c : kTextCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ostrel_properties_data_dir_storable(c.data_dir));
        ASSERT_TRUE(ostrel_properties_font_storable(c.font));
        OSTREL_Properties p = properties_in_temp_home();
        ostrel_properties_set_light(p, false);
        ostrel_properties_set_global_axes(p, false);
        ostrel_properties_set_orientation_axes(p, false);
        ostrel_properties_set_info_box(p, false);
        KGL_IntegerVector background(3), face_back(3);
        for (int k = 0; k < 3; k++) {
            background[k] = 11 + k;
            face_back[k] = 65535 - k;
        }
        ostrel_properties_set_background(p, background);
        ostrel_properties_set_face_back(p, face_back);
        ostrel_properties_set_data_dir(p, c.data_dir);
        ostrel_properties_set_font(p, c.font);
        ASSERT_TRUE(ostrel_properties_save(p));

        OSTREL_Properties q = properties_in_temp_home();
        q.home_dir = p.home_dir;
        ostrel_properties_set_defaults(q);
        EXPECT_TRUE(ostrel_properties_load(q));
        EXPECT_FALSE(q.light || q.global_axes || q.orientation_axes || q.info_box);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(q.background[k], 11 + k);
            EXPECT_EQ(q.face_back[k], 65535 - k);
        }
        EXPECT_EQ(q.data_dir, c.data_dir);
        EXPECT_EQ(q.font, c.font);
    }
}

/* What the file cannot hold so that it reads back; no escape exists for it. */
TEST(OstrelProperties, ValuesTheFileCannotHold)
{
    struct ValueCase { const char *name; const char *value; };
    static const ValueCase kRefused[] = {
        {"a hash", "#"},
        {"a leading hash", "#data"},
        {"a line break", "/a\nb"},
        {"a trailing line break", "/a\n"},
        {"a carriage return", "/a\rb"},
        {"a tab", "Sans\t9"},
        {"a vertical tab", "/a\vb"},
        {"a form feed", "/a\fb"},
        {"the word of the empty text", "null"},
        {"a keyword", "BGR:"},
        {"the own keyword", "DDIR:"},
    };
    for (const ValueCase &c : kRefused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ostrel_properties_value_storable(c.value));
    }
    for (const char *kept : {"", " ", " #", "/x/50%", "a_b", "nulls", "/null", "LIGHT"})
        EXPECT_TRUE(ostrel_properties_value_storable(kept)) << kept;
}

/* Each text field holds, besides, no character the file writes for its blanks: "%" in
 * the data directory, "_" in the font.  What every field refuses, both refuse. */
TEST(OstrelProperties, EachFieldRefusesTheSignOfItsBlanks)
{
    struct FieldCase { const char *name; const char *value; bool data_dir, font; };
    static const FieldCase kCases[] = {
        {"a percent sign", "/x/100%done", false, true},
        {"a lone percent sign", "%", false, true},
        {"an underscore", "Under_Score 9", true, false},
        {"a trailing underscore", "Sans_", true, false},
        {"a blank", "/my data", true, true},
        {"a leading hash", "#x", false, false},
        {"a keyword", "DFONT:", false, false},
    };
    for (const FieldCase &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ostrel_properties_data_dir_storable(c.value), c.data_dir);
        EXPECT_EQ(ostrel_properties_font_storable(c.value), c.font);
    }
}

TEST(OstrelProperties, PercentInTheDataDirectoryComesBackAsABlank)
{
    OSTREL_Properties p = properties_in_temp_home();
    ostrel_properties_set_data_dir(p, "/x/50%");
    ostrel_properties_set_font(p, "Mono_Wide 9");
    ASSERT_TRUE(ostrel_properties_save(p));
    EXPECT_EQ(read_file_bytes(p.file_path),
              expected_file(p.home_dir, {"DDIR: /x/50%", "DFONT: Mono_Wide_9"}));
    OSTREL_Properties q = properties_in_temp_home();
    q.home_dir = p.home_dir;
    ASSERT_TRUE(ostrel_properties_load(q));
    EXPECT_EQ(q.data_dir, "/x/50 ");
    EXPECT_EQ(q.font, "Mono Wide 9");
}

/* A value that is one of the file's keywords is no value: that setting keeps its default,
 * with one warning line naming it.  The keyword behind a line's first word is no keyword
 * either (a keyword counts only first on its line), so its value is not read.  What the
 * load leaves, saved, loads back the same. */
TEST(OstrelProperties, KeywordAsAValueIsNoValue)
{
    struct KeywordCase {
        const char *name;
        const char *input;
        std::vector<std::string> expect; /* changed lines of the file saved after the load */
        const char *setting;             /* the setting warned of */
        const char *value;               /* the keyword it held */
    };
    static const KeywordCase kCases[] = {
        {"the data directory holds a colour and its value", "DDIR: BGB: 0\n", {}, "DDIR:",
         "BGB:"},
        {"a colour holds another colour and its value", "BGR: FBGG: 9\n", {}, "BGR:", "FBGG:"},
        {"the font holds a colour and its value", "DFONT: FBGR: 7\r\nLIGHT: 0\r\n",
         {"LIGHT: 0"}, "DFONT:", "FBGR:"},
        {"a switch holds the font and its value", "SAXIS: DFONT: Mono_9\n",
         {"DFONT: Mono_9"}, "SAXIS:", "DFONT:"},
        {"the data directory holds its own keyword", "DDIR: DDIR: /x\n", {}, "DDIR:", "DDIR:"},
    };
    for (const KeywordCase &c : kCases) {
        SCOPED_TRACE(c.name);
        OSTREL_Properties p = properties_in_temp_home();
        ASSERT_TRUE(write_file_bytes(p.file_path, c.input));
        OutputCapture capture;
        const bool loaded = ostrel_properties_load(p);
        capture.stop();
        EXPECT_TRUE(loaded);
        EXPECT_EQ(capture.out(), "");
        EXPECT_EQ(capture.err(), "WARNING: \"" + p.file_path + "\": " + c.setting +
                                     " holds the keyword " + c.value +
                                     " as its value; its default is used\n");
        ASSERT_TRUE(ostrel_properties_save(p));
        const std::string saved = read_file_bytes(p.file_path);
        EXPECT_EQ(saved, expected_file(p.home_dir, c.expect));
        /* One more load and save gives the same file, without a warning. */
        OutputCapture again;
        OSTREL_Properties q = properties_in_temp_home();
        q.home_dir = p.home_dir;
        ostrel_properties_set_defaults(q);
        EXPECT_TRUE(ostrel_properties_load(q));
        EXPECT_TRUE(ostrel_properties_save(q));
        again.stop();
        EXPECT_EQ(again.err(), "");
        EXPECT_EQ(read_file_bytes(q.file_path), saved);
    }
}

TEST(OstrelProperties, GivenDataDirectoryIsKept)
{
    OSTREL_Properties p = properties_in_temp_home();
    ASSERT_TRUE(write_file_bytes(p.file_path, "DDIR: /from/file\nLIGHT: 0\n"));
    ostrel_properties_set_data_dir(p, "/given dir");
    p.data_dir_given = true;
    ostrel_properties_set_defaults(p);
    EXPECT_EQ(p.data_dir, "/given dir");
    EXPECT_TRUE(ostrel_properties_load(p));
    EXPECT_EQ(p.data_dir, "/given dir");
    EXPECT_FALSE(p.light);
    ASSERT_TRUE(ostrel_properties_save(p));
    EXPECT_EQ(read_file_bytes(p.file_path),
              expected_file(p.home_dir, {"LIGHT: 0", "DDIR: /given%dir"}));
}

TEST(OstrelProperties, FailedSaveKeepsTheOldFile)
{
    OSTREL_Properties p = properties_in_temp_home();
    const std::string old_text = "LIGHT: 0\nDDIR: /kept\n";
    ASSERT_TRUE(write_file_bytes(p.file_path, old_text));
    ostrel_properties_set_light(p, true);
    bool saved = true;
    OutputCapture capture;
    {
        FileSizeLimit full_disk(150); /* room for the message, not the file */
        saved = ostrel_properties_save(p);
    }
    capture.stop();
    EXPECT_FALSE(saved);
    EXPECT_EQ(capture.err(), "ERROR: Can not write to file \"" + p.file_path + "\" !!!\n");
    EXPECT_EQ(read_file_bytes(p.file_path), old_text);
    EXPECT_EQ(sorted_entries(p.home_dir + "/.orvix"), (std::vector<std::string>{"ostrel.kprp"}));

    /* No directory to write into. */
    OSTREL_Properties q = properties_in_temp_home();
    q.file_path = q.home_dir + "/missing/ostrel.kprp";
    OutputCapture capture2;
    EXPECT_FALSE(ostrel_properties_save(q));
    capture2.stop();
    EXPECT_EQ(capture2.err(), "ERROR: Can not write to file \"" + q.file_path + "\" !!!\n");
}

TEST(OstrelProperties, UnreadableFileIsNotOverwritten)
{
    /* A directory in the file's place. */
    OSTREL_Properties p = properties_in_temp_home();
    ASSERT_EQ(mkdir(p.file_path.c_str(), 0755), 0);
    ostrel_properties_set_light(p, false);
    EXPECT_FALSE(ostrel_properties_load(p));
    EXPECT_TRUE(p.light); /* the defaults */
    struct stat st;
    ASSERT_EQ(stat(p.file_path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    if (geteuid() != 0) { /* permission bits do not stop root */
        OSTREL_Properties q = properties_in_temp_home();
        ASSERT_TRUE(write_file_bytes(q.file_path, "LIGHT: 0\n"));
        chmod(q.file_path.c_str(), 0);
        EXPECT_FALSE(ostrel_properties_load(q));
        EXPECT_TRUE(q.light);
        chmod(q.file_path.c_str(), 0644);
        EXPECT_EQ(read_file_bytes(q.file_path), "LIGHT: 0\n");
    }
}

TEST(OstrelProperties, ContrastGrey)
{
    struct GreyCase { const char *name; int rgb[3]; int grey; };
    static const GreyCase kGreyCases[] = {
        {"default background", {5140, 10280, 17990}, 65535 - 11136},
        {"black", {0, 0, 0}, 65535},
        {"white", {65535, 65535, 65535}, 0},
        {"sum rounded down", {3, 6, 10}, 65535 - 6},
    };
    for (const GreyCase &c : kGreyCases) {
        SCOPED_TRACE(c.name);
        OSTREL_Properties p = properties_with_background(c.rgb);
        const KGL_IntegerVector grey = ostrel_properties_contrast_grey(p);
        ASSERT_EQ(grey.count, 3);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(grey[k], c.grey);
    }
}

TEST(OstrelProperties, OutlineInkIsTheBackgroundsComplement)
{
    struct InkCase { const char *name; int rgb[3]; float ink[3]; };
    static const InkCase kInkCases[] = {
        {"default background", {5140, 10280, 17990},
         {60395 / 65535.0f, 55255 / 65535.0f, 47545 / 65535.0f}},
        {"black", {0, 0, 0}, {1.0f, 1.0f, 1.0f}},
        {"white", {65535, 65535, 65535}, {0.0f, 0.0f, 0.0f}},
        {"red", {65535, 0, 0}, {0.0f, 1.0f, 1.0f}},
    };
    for (const InkCase &c : kInkCases) {
        SCOPED_TRACE(c.name);
        OSTREL_Properties p = properties_with_background(c.rgb);
        float ink[3] = {-1.0f, -1.0f, -1.0f};
        ostrel_properties_outline_ink(p, ink);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(ink[k], c.ink[k]) << k;
    }
}
