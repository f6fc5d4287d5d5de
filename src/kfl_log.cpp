/*
 * kfl_log.cpp -- the message channel and the program-wide instance.  Console output goes
 * through the console channel (kfl_console.h), flushed after each write, so it stays in
 * program order with the banners, the progress lines and the C++ standard streams.  A
 * message for the screen while a progress line stands open (kgl_progress.h) ends that
 * line first, so that it starts a line of its own.
 */
#include "kfl_log.h"

#include "kfl_console.h"
#include "kgl_progress.h"

/* The program-wide log, reached through kfl_log_global(). */
static KFL_Log s_global_log;

// Returns the one static object, so a setting made through this reference stays in force for every
// later caller in the program.
KFL_Log &kfl_log_global()
{
    return s_global_log;
}

KFL_Log::KFL_Log()
    : screen(true), to_file(false), file_open(false), type(KFL_MESSAGE), mode(KFL_APPEND),
      first_write(0), level(3), threshold(3), message("EMPTY"), file_name("kls_default.out")
{
}

// Delegates to the default constructor first, so an invalid type goes through kfl_log_set_type
// with its warnings and falls back to KFL_MESSAGE instead of leaving the field unset.
KFL_Log::KFL_Log(unsigned int t, const char *text) : KFL_Log()
{
    kfl_log_set_type(*this, t);
    kfl_log_set_message_cstr(*this, text);
}

KFL_Log::KFL_Log(unsigned int t, const std::string &text) : KFL_Log()
{
    kfl_log_set_type(*this, t);
    kfl_log_set_message(*this, text);
}

KFL_Log::KFL_Log(const char *text) : KFL_Log()
{
    kfl_log_set_message_cstr(*this, text);
}

KFL_Log::KFL_Log(const std::string &text) : KFL_Log()
{
    kfl_log_set_message(*this, text);
}

KFL_Log::KFL_Log(unsigned int t) : KFL_Log()
{
    kfl_log_set_type(*this, t);
}

KFL_Log::~KFL_Log()
{
    kfl_log_close_file(*this);
}

// The copy constructor is deleted, so these factories compile only because returning a prvalue
// builds the object directly in the caller (C++17 guaranteed elision).
KFL_Log kfl_log_init()
{
    return KFL_Log();
}

KFL_Log kfl_log_init_typed(unsigned int type, const char *text)
{
    return KFL_Log(type, text);
}

KFL_Log kfl_log_init_typed(unsigned int type, const std::string &text)
{
    return KFL_Log(type, text);
}

KFL_Log kfl_log_init_typed(const char *text)
{
    return KFL_Log(text);
}

KFL_Log kfl_log_init_typed(const std::string &text)
{
    return KFL_Log(text);
}

KFL_Log kfl_log_init_typed(unsigned int type)
{
    return KFL_Log(type);
}

void kfl_log_destroy(KFL_Log &log)
{
    kfl_log_close_file(log);
}

/* The text on standard output, flushed. */
static void write_out(const std::string &text)
{
    kfl_console_write(text);
    kfl_console_flush();
}

/* One warning line on standard error. */
static void warn(const std::string &line)
{
    kfl_console_error(line + "\n");
}

/* The level rule shared by the threshold and the message level. */
static unsigned int checked_level(unsigned int value)
{
    // The parameter is unsigned, so a negative argument arrives as a huge value and lands in the
    // warning branch, e.g. -1 becomes 4294967295, which is above 9 and yields 3.
    if (value <= 9)
        return value;
    warn("WARNING: Level exeeds allowed range");
    warn("WARNING: Switching to level \"3\"");
    return 3;
}

void kfl_log_set_output(KFL_Log &log, int selection)
{
    if (selection == KFL_OUTPUT_SCREEN) {
        log.screen = true;
        log.to_file = false;
    } else if (selection == KFL_OUTPUT_FILE) {
        log.screen = false;
        log.to_file = true;
    } else if (selection == KFL_OUTPUT_BOTH) {
        log.screen = true;
        log.to_file = true;
    }
}

void kfl_log_set_threshold(KFL_Log &log, unsigned int threshold)
{
    // The checked value is at most 9, so the cast to the signed field cannot change it.
    log.threshold = (int32_t)checked_level(threshold);
}

void kfl_log_set_level(KFL_Log &log, unsigned int level)
{
    log.level = checked_level(level);
}

void kfl_log_set_type(KFL_Log &log, unsigned int type)
{
    // Only 1, 2 and 3 are kept; 0 skips the warnings below but still ends as KFL_MESSAGE.
    if (type >= KFL_ERROR && type <= KFL_MESSAGE) {
        log.type = type;
        return;
    }
    if (type != 0) {
        // Printing the value as int shows a converted negative as it was passed, e.g. 4294967295
        // prints as -1.
        warn("WARNING: No such a type of message as a " + std::to_string((int)type));
        warn("WARNING: Switching to type \"KFL_MESSAGE\"");
    }
    log.type = KFL_MESSAGE;
}

void kfl_log_set_mode(KFL_Log &log, unsigned int mode)
{
    if (mode == KFL_APPEND || mode == KFL_OVERWRITE) {
        log.mode = mode;
    } else {
        warn("WARNING: No such a type of mode as a " + std::to_string((int)mode));
        warn("WARNING: Switching to type \"KFL_APPEND\"");
        log.mode = KFL_APPEND;
    }
    // Resetting the flag even on an unchanged mode lets KFL_OVERWRITE truncate again at the next
    // message that reaches the file.
    log.first_write = 0;
}

void kfl_log_set_message(KFL_Log &log, const std::string &text)
{
    log.message = text;
}

void kfl_log_set_message_cstr(KFL_Log &log, const char *text)
{
    log.message = text;
}

void kfl_log_set_file_name(KFL_Log &log, const std::string &name)
{
    log.file_name = name;
}

void kfl_log_set_file_name_cstr(KFL_Log &log, const char *name)
{
    log.file_name = name;
}

unsigned int kfl_log_get_type(const KFL_Log &log)
{
    return log.type;
}

const char *kfl_log_get_message(const KFL_Log &log)
{
    return log.message.c_str();
}

void kfl_log_message(KFL_Log &log, unsigned int level, const char *text)
{
    kfl_log_set_level(log, level);
    kfl_log_set_message_cstr(log, text);
    kfl_log_print(log);
}

void kfl_log_message_str(KFL_Log &log, unsigned int level, const std::string &text)
{
    kfl_log_set_level(log, level);
    kfl_log_set_message(log, text);
    kfl_log_print(log);
}

void kfl_log_typed_message(KFL_Log &log, unsigned int type, unsigned int level,
                           const char *text)
{
    kfl_log_set_level(log, level);
    kfl_log_set_type(log, type);
    kfl_log_set_message_cstr(log, text);
    kfl_log_print(log);
}

void kfl_log_typed_message_str(KFL_Log &log, unsigned int type, unsigned int level,
                               const std::string &text)
{
    kfl_log_set_level(log, level);
    kfl_log_set_type(log, type);
    kfl_log_set_message(log, text);
    kfl_log_print(log);
}

void kfl_log_text(KFL_Log &log, const char *text)
{
    kfl_log_set_message_cstr(log, text);
    kfl_log_print(log);
}

void kfl_log_text_str(KFL_Log &log, const std::string &text)
{
    kfl_log_set_message(log, text);
    kfl_log_print(log);
}

void kfl_log_repeat(KFL_Log &log, unsigned int level)
{
    kfl_log_set_level(log, level);
    kfl_log_print(log);
}

int kfl_log_open_file(KFL_Log &log)
{
    if (log.file_open)
        return 1;
    const std::ios_base::openmode how =
        log.mode == KFL_OVERWRITE ? std::ios_base::out | std::ios_base::trunc
                                  : std::ios_base::out | std::ios_base::app;
    // Drops error flags left by an earlier failed open or write, so that this open is judged only
    // by its own outcome.
    log.file.clear();
    log.file.open(log.file_name, how);
    if (!log.file.is_open()) {
        kfl_console_error("Can't open " + log.file_name + "\n");
        log.file_open = false;
        return 0;
    }
    log.file_open = true;
    return 1;
}

int kfl_log_close_file(KFL_Log &log)
{
    if (log.file_open)
        log.file.close();
    log.file_open = false;
    return 0;
}

void kfl_log_print(KFL_Log &log)
{
    // Both sides are widened to a signed type, so the unsigned level and the signed threshold are
    // compared as plain numbers: level 3 against threshold 3 prints, level 4 does not.
    if ((long long)log.level > (long long)log.threshold)
        return;
    // Ends an open progress line only when the text goes to the screen, so a file-only message
    // leaves the progress line as it is.
    if (log.screen && kgl_progress_line_open()) {
        write_out("\n");
        kgl_progress_line_ended();
    }
    std::string text;
    if (log.type == KFL_ERROR) {
        text = "ERROR: " + log.message;
        // The bells go to standard output even when the screen is off, and they never reach the
        // file because they are not part of text.
        write_out("\a\a\a");
    } else if (log.type == KFL_WARNING) {
        text = "WARNING: " + log.message;
    } else {
        text = log.message;
    }
    if (log.screen)
        write_out(text);
    // A failed open has already been reported on standard error; the message is then skipped for
    // the file and first_write is left unset, so an overwrite is still pending.
    if (!log.to_file || kfl_log_open_file(log) != 1)
        return;
    log.file.write(text.data(), (std::streamsize)text.size());
    // Closing after each message keeps the stream closed between messages, which is what lets
    // kfl_log_open_file reopen it with the mode in force.
    kfl_log_close_file(log);
    // After the first written message the mode turns to KFL_APPEND: in KFL_OVERWRITE, the first
    // message truncates the file and the second is appended behind it.
    if (log.first_write == 0) {
        log.first_write = 1;
        log.mode = KFL_APPEND;
    }
}
