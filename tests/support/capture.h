/*
 * capture.h -- test helper that captures standard output and standard error at the
 * file-descriptor level, so C stdio, C++ streams and raw write(2) are all seen.
 * While a capture is active, fd 1 and fd 2 point at temporary files; the texts are
 * read back by stop(), which also restores the original descriptors.  Captures do not
 * nest.  Only for tests: nothing of the programs uses it.
 */
#ifndef KLS_TEST_CAPTURE_H
#define KLS_TEST_CAPTURE_H

#include <string>

class OutputCapture {
public:
    /* Starts capturing both streams at once. */
    OutputCapture();
    /* Restores the streams if stop() was not called. */
    ~OutputCapture();

    /* Flushes stdio and the C++ streams, restores fd 1 and 2 and keeps the texts.
     * Calling it twice does nothing the second time. */
    void stop();

    /* What was written to standard output / standard error; stops first if needed. */
    const std::string &out();
    const std::string &err();

    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

private:
    int saved_out_;
    int saved_err_;
    int file_out_;
    int file_err_;
    bool active_;
    std::string out_;
    std::string err_;
};

/* Replaces every run of decimal digits in text by "#", so times and addresses can be
 * compared by shape. */
std::string mask_digits(const std::string &text);

/* Reads a whole file as bytes; empty when it cannot be opened. */
std::string read_file_bytes(const std::string &path);

/* Writes bytes to a file, replacing it; true on success. */
bool write_file_bytes(const std::string &path, const std::string &bytes);

/* A fresh empty directory under the system's temporary directory, unique per call; it is
 * removed with its contents when the test program exits. */
std::string make_temp_dir();

#endif
