/*
 * kvfm_bytes.h -- a little-endian byte builder of .kvfm file contents for the tests:
 * 32-bit integers and 64-bit reals appended in order, the bytes in data.  Header-only;
 * it checks nothing, so it also builds the damaged files the readers must refuse.
 */
#ifndef KLS_TEST_KVFM_BYTES_H
#define KLS_TEST_KVFM_BYTES_H

#include <cstdint>
#include <cstring>
#include <string>

struct KvfmBytes {
    std::string data;
    KvfmBytes &i32(int32_t v)
    {
        for (int k = 0; k < 4; k++)
            data += (char)(((uint32_t)v >> (8 * k)) & 0xff);
        return *this;
    }
    KvfmBytes &f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int k = 0; k < 8; k++)
            data += (char)((bits >> (8 * k)) & 0xff);
        return *this;
    }
};

#endif
