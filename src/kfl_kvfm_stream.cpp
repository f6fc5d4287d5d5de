/*
 * kfl_kvfm_stream.cpp -- the .kvfm writer thread: the bytes of kfl_kvfm_write, written
 * while the rows are still being stored, each row read only once published.  A
 * std::bad_alloc on the thread ends its write without the file and is thrown again by
 * the end that keeps it.  From the start to the end, an array the library is refused
 * on the starting thread throws too (KGL_OutOfMemoryThrows), so that the stream is
 * ended, its temporary file removed, before the process ends.
 */
#include "kfl_kvfm.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "kfl_error.h"
#include "kfl_file_replace.h"
#include "kfl_kvfm_parts.h"
#include "kgl_alloc.h"
#include "kgl_signal_hold.h"
#include "kgl_thread.h"
#include "kgl_thread_start.h"

/* What the writer thread and the storing side share, under lock.  The rows published
 * are 0 .. published - 1; of them, rows from filled on are empty.  The writer reads
 * offsets 0 .. filled - 1 and takes the end of row filled - 1 from end: the block's
 * offset there is written again when the next row opens.  The block's arrays are taken
 * at each publication. */
struct KFL_KvfmStreamState {
    std::mutex lock;
    std::condition_variable changed;
    int patch_count;
    std::vector<int> facet_patch;
    int published;
    int filled;
    long long end; /* offsets[filled] as published */
    const long long *offsets;
    const int *columns;
    const double *values;
    int wanted;    /* the writer sleeps until published reaches this */
    int read;      /* rows the writer has copied out of the block */
    bool reading;  /* false once the writer reads no more rows */
    bool decided;  /* kfl_kvfm_stream_end was called */
    bool keep;
    int code;      /* the write's result once the thread ended */
    bool out_of_memory; /* the thread met a std::bad_alloc */
    KGL_Thread thread;
    /* Made and destroyed on the starting thread (kfl_kvfm_stream_start, _end), which
     * starts and ends every stream: the library's refusals there throw meanwhile. */
    KGL_OutOfMemoryThrows starting_thread_throws;
};

/* Rows the writer takes at a time at least (unless the rows end sooner): waking it for
 * every stored row would cost more than its copying. */
static const int STREAM_ROW_BATCH = 32;

/* Under the lock: the writer stops reading rows. */
static void stop_reading(KFL_KvfmStreamState &s)
{
    s.reading = false;
    s.changed.notify_all();
}

/* The rows as they are published, then the face list; the rows published last are
 * copied while the lock is free.  False when the stream was ended before every row came. */
static bool stream_rows(KFL_KvfmStreamState &s, KFL_KvfmOut &out)
{
    std::unique_lock<std::mutex> hold(s.lock);
    int r = 0;
    while (r < s.patch_count) {
        s.wanted = std::min(s.patch_count, r + STREAM_ROW_BATCH);
        s.changed.wait(hold, [&] { return s.published >= s.wanted || s.decided; });
        if (s.published <= r || (s.decided && !s.keep)) {
            stop_reading(s); /* ended before every row came, or dropped */
            return false;
        }
        const int end = s.published, filled = s.filled;
        const long long filled_end = s.end;
        const long long *offsets = s.offsets;
        const int *columns = s.columns;
        const double *values = s.values;
        hold.unlock();
        for (; r < end; r++) {
            if (r >= filled) {
                kfl_kvfm_out_row(out, 0, nullptr, nullptr);
                continue;
            }
            const long long first = offsets[r];
            const long long last = r + 1 < filled ? offsets[r + 1] : filled_end;
            kfl_kvfm_out_row(out, (int)(last - first), columns + first, values + first);
        }
        hold.lock();
        s.read = r;
        s.changed.notify_all();
    }
    stop_reading(s);
    return true;
}

/* The writer thread's whole write into the temporary file; the file is kept only when
 * the end says so. */
static int stream_layout(KFL_KvfmStreamState &s, const std::string &path)
{
    KFL_KvfmOut out;
    if (!kfl_kvfm_out_open(out, path)) {
        std::lock_guard<std::mutex> hold(s.lock);
        stop_reading(s);
        return KFL_ERROR_FILE_WRITE;
    }
    kfl_kvfm_out_int(out, s.patch_count);
    const bool complete = stream_rows(s, out);
    if (complete)
        kfl_kvfm_out_faces(out, (int)s.facet_patch.size(), s.facet_patch.data());
    int code = kfl_kvfm_out_close(out);
    std::unique_lock<std::mutex> hold(s.lock);
    s.changed.wait(hold, [&] { return s.decided; });
    if (!complete || !s.keep)
        code = KFL_ERROR_FILE_WRITE;
    return code;
}

/* Under the lock: the thread ran out of memory; it reads no more rows. */
static void fail_writer(KFL_KvfmStreamState &s)
{
    s.out_of_memory = true;
    stop_reading(s);
}

static void stream_thread(KFL_KvfmStreamState *s, std::string path)
{
    const KGL_OutOfMemoryThrows throws; /* a thread of the project's */
    int code = KFL_ERROR_FILE_WRITE;
    try {
        kgl_thread_alloc_check(KGL_THREAD_KVFM_WRITER);
        code = kfl_file_write_safely(path, [&](const std::string &file) {
            /* Caught inside the safe write, so that its way back removes the file. */
            try {
                return stream_layout(*s, file);
            } catch (const std::bad_alloc &) {
                std::lock_guard<std::mutex> hold(s->lock);
                fail_writer(*s);
                return KFL_ERROR_FILE_WRITE;
            }
        });
    } catch (const std::bad_alloc &) {
        std::lock_guard<std::mutex> hold(s->lock);
        fail_writer(*s);
    }
    std::lock_guard<std::mutex> hold(s->lock);
    stop_reading(*s); /* also when no temporary file could be made */
    s->code = code == KFL_ERROR_NONE && !s->out_of_memory ? KFL_ERROR_NONE
                                                          : KFL_ERROR_FILE_WRITE;
}

KFL_KvfmStream::KFL_KvfmStream(const std::string &path) : path(path), state(nullptr) {}

KFL_KvfmStream::~KFL_KvfmStream()
{
    if (state)
        (void)kfl_kvfm_stream_end(*this, false); /* throws only when keeping */
}

bool kfl_kvfm_stream_started(const KFL_KvfmStream &stream)
{
    return stream.state != nullptr;
}

bool kfl_kvfm_stream_start(KFL_KvfmStream &stream, int patch_count, const KFL_KvfmRows &rows,
                           int facet_count, const KGL_IntegerVector &facet_patch)
{
    if (stream.state)
        return false;
    std::unique_ptr<KFL_KvfmStreamState> owned(new KFL_KvfmStreamState);
    KFL_KvfmStreamState *s = owned.get();
    s->patch_count = std::max(patch_count, 0);
    s->facet_patch.assign(facet_patch.elements, facet_patch.elements + std::max(facet_count, 0));
    s->published = s->filled = s->wanted = s->read = 0;
    s->end = 0;
    s->offsets = rows.offsets;
    s->columns = rows.columns;
    s->values = rows.values;
    s->reading = true;
    s->decided = s->keep = false;
    s->code = KFL_ERROR_FILE_WRITE;
    s->out_of_memory = false;
    try {
        kgl_thread_start_check(KGL_THREAD_KVFM_WRITER);
        const KGL_SignalHold hold; /* the thread inherits the hold, kgl_signal_hold.h */
        s->thread = KGL_Thread(stream_thread, s, stream.path);
    } catch (const std::system_error &) {
        return false;
    }
    stream.state = owned.release();
    return true;
}

/* Under the lock: rows 0 .. published - 1 may be read from the block as it now is. */
static void publish(KFL_KvfmStreamState &s, const KFL_KvfmRows &rows, int published)
{
    s.published = std::min(published, s.patch_count);
    s.filled = std::min(rows.filled, s.published);
    s.end = s.filled > 0 ? rows.offsets[s.filled] : 0;
    s.offsets = rows.offsets;
    s.columns = rows.columns;
    s.values = rows.values;
}

void kfl_kvfm_stream_rows(KFL_KvfmStream &stream, const KFL_KvfmRows &rows)
{
    KFL_KvfmStreamState *s = stream.state;
    if (!s)
        return;
    std::lock_guard<std::mutex> hold(s->lock);
    publish(*s, rows, rows.filled);
    if (s->published >= s->wanted)
        s->changed.notify_all();
}

void kfl_kvfm_stream_rows_done(KFL_KvfmStream &stream, const KFL_KvfmRows &rows)
{
    KFL_KvfmStreamState *s = stream.state;
    if (!s)
        return;
    std::unique_lock<std::mutex> hold(s->lock);
    publish(*s, rows, s->patch_count);
    s->changed.notify_all();
    s->changed.wait(hold, [&] { return !s->reading || s->read >= s->patch_count; });
}

int kfl_kvfm_stream_end(KFL_KvfmStream &stream, bool keep)
{
    KFL_KvfmStreamState *s = stream.state;
    if (!s)
        return KFL_ERROR_FILE_WRITE;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        s->decided = true;
        s->keep = keep;
        s->changed.notify_all();
    }
    s->thread.join();
    const int code = s->code;
    const bool out_of_memory = s->out_of_memory;
    delete s;
    stream.state = nullptr;
    if (keep && out_of_memory)
        throw std::bad_alloc();
    return code;
}
