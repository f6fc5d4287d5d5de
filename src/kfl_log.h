/*
 * kfl_log.h -- KFL_Log, the message channel: typed and levelled messages to standard
 * output, to a log file, or to both.  A message is printed when its level (0-9) is at
 * most the threshold (default 3).  The log adds no line end: texts carry their "\n".
 * Errors get "ERROR: " and three bell characters on standard output (never in the file),
 * warnings "WARNING: ".  The file is opened and closed around every message.  Type and
 * level are stored state: they stay in force for later messages until set again.
 * Setter warnings go to standard error, one line each.  Each program has one instance,
 * kfl_log_global(), built before main runs; other instances serve tests.  No locking.
 */
#ifndef KFL_LOG_H
#define KFL_LOG_H

#include <cstdint>
#include <fstream>
#include <string>

/* Message types. */
const unsigned int KFL_ERROR = 1;   /* "ERROR: " and three bells on standard output */
const unsigned int KFL_WARNING = 2; /* "WARNING: " */
const unsigned int KFL_MESSAGE = 3; /* text unchanged (the default) */

/* Output selections. */
const int KFL_OUTPUT_SCREEN = 0; /* standard output only */
const int KFL_OUTPUT_FILE = 1;   /* log file only */
const int KFL_OUTPUT_BOTH = 2;   /* standard output and log file */

/* File modes. */
const unsigned int KFL_APPEND = 0;    /* every message is appended to the file */
const unsigned int KFL_OVERWRITE = 1; /* the first message written empties the file first;
                                         the mode then becomes KFL_APPEND */

/* The message channel.  Not copied; it owns its strings and its stream. */
class KFL_Log {
public:
    /* kfl_log_init: screen on, file off, type KFL_MESSAGE, mode KFL_APPEND, level and
     * threshold 3, message "EMPTY", file name "kls_default.out". */
    KFL_Log();
    /* kfl_log_init_typed: the defaults, then the type through kfl_log_set_type (with its
     * warnings) and the message text. */
    KFL_Log(unsigned int type, const char *text);
    KFL_Log(unsigned int type, const std::string &text);
    explicit KFL_Log(const char *text);
    explicit KFL_Log(const std::string &text);
    explicit KFL_Log(unsigned int type);
    /* kfl_log_destroy: closes the file stream if it is open. */
    ~KFL_Log();

    KFL_Log(const KFL_Log &) = delete;
    KFL_Log &operator=(const KFL_Log &) = delete;

    bool screen;          /* write messages to standard output */
    bool to_file;         /* write messages to the log file */
    bool file_open;       /* the stream is open: only while one message is written */
    uint32_t type;        /* type of the current message */
    uint32_t mode;        /* file mode */
    int32_t first_write;  /* a message reached the file since the mode was last set */
    uint32_t level;       /* level of the current message */
    int32_t threshold;    /* highest level that is printed */
    std::string message;  /* text of the current message */
    std::string file_name; /* relative to the working directory unless it holds a path */
    std::ofstream file;
};

/* The constructors as functions (the object is returned in place, never copied). */
KFL_Log kfl_log_init();
KFL_Log kfl_log_init_typed(unsigned int type, const char *text);
KFL_Log kfl_log_init_typed(unsigned int type, const std::string &text);
KFL_Log kfl_log_init_typed(const char *text);
KFL_Log kfl_log_init_typed(const std::string &text);
KFL_Log kfl_log_init_typed(unsigned int type);

/* Closes the file stream if it is open; the destructor does the same. */
void kfl_log_destroy(KFL_Log &log);

/* The program-wide instance: constructed with the defaults during static initialisation
 * and destroyed after main returns. */
KFL_Log &kfl_log_global();

/* 0: screen only; 1: file only; 2: both; any other value changes nothing, silently. */
void kfl_log_set_output(KFL_Log &log, int selection);

/* 0 to 9: stored.  Any other value (a negative one converted included): the lines
 * "WARNING: Level exeeds allowed range" and "WARNING: Switching to level \"3\"" on
 * standard error, and the threshold becomes 3. */
void kfl_log_set_threshold(KFL_Log &log, unsigned int threshold);

/* The level of the current message, under the rule and warnings of the threshold. */
void kfl_log_set_level(KFL_Log &log, unsigned int level);

/* 1 to 3: stored; 0: KFL_MESSAGE without a warning; any other value: the lines
 * "WARNING: No such a type of message as a <value as signed decimal>" and
 * "WARNING: Switching to type \"KFL_MESSAGE\"" on standard error, and KFL_MESSAGE. */
void kfl_log_set_type(KFL_Log &log, unsigned int type);

/* 0 or 1: stored; any other value: "WARNING: No such a type of mode as a <value>" and
 * "WARNING: Switching to type \"KFL_APPEND\"" on standard error, and KFL_APPEND.  Always
 * clears the first-write flag, so KFL_OVERWRITE empties the file at the next written
 * message. */
void kfl_log_set_mode(KFL_Log &log, unsigned int mode);

/* Stores the message text; prints nothing. */
void kfl_log_set_message(KFL_Log &log, const std::string &text);
void kfl_log_set_message_cstr(KFL_Log &log, const char *text);

/* Stores the file name; the file is opened by it at the next message for the file. */
void kfl_log_set_file_name(KFL_Log &log, const std::string &name);
void kfl_log_set_file_name_cstr(KFL_Log &log, const char *name);

/* The current type. */
unsigned int kfl_log_get_type(const KFL_Log &log);

/* The current message text, valid until the message changes. */
const char *kfl_log_get_message(const KFL_Log &log);

/* Stores the level (kfl_log_set_level) and the text, then prints. */
void kfl_log_message(KFL_Log &log, unsigned int level, const char *text);
void kfl_log_message_str(KFL_Log &log, unsigned int level, const std::string &text);

/* Stores the level, then the type (each with its warnings), then the text, then prints. */
void kfl_log_typed_message(KFL_Log &log, unsigned int type, unsigned int level,
                           const char *text);
void kfl_log_typed_message_str(KFL_Log &log, unsigned int type, unsigned int level,
                               const std::string &text);

/* Stores the text only and prints it at the stored level and type. */
void kfl_log_text(KFL_Log &log, const char *text);
void kfl_log_text_str(KFL_Log &log, const std::string &text);

/* Stores the level and prints the stored text again. */
void kfl_log_repeat(KFL_Log &log, unsigned int level);

/* 1 when the file is open (at once when it already was); otherwise opens it, at its end
 * in KFL_APPEND mode, emptied in KFL_OVERWRITE mode (created when missing), and returns
 * 1, or writes "Can't open <file name>" and a line end to standard error and returns 0. */
int kfl_log_open_file(KFL_Log &log);

/* Closes the stream when it is open; always returns 0. */
int kfl_log_close_file(KFL_Log &log);

/* Prints the current message: nothing when the level is above the threshold; else the
 * bells of an error (standard output, whatever the selection), the text to standard
 * output when the screen is on, and to the file when the file is on and opens (the first
 * message written after kfl_log_set_mode sets the first-write flag and KFL_APPEND). */
void kfl_log_print(KFL_Log &log);

#endif
