/*
 * kvfm_count_faults.h -- one table of .kvfm files whose patch, entry or face count is
 * negative, beyond what the file holds or above the faces of a mesh, with the fault the
 * reader names after "<file>: ", for the tests that load them through calmor and ostrel.
 * The files are laid out for a mesh of five faces (one patch each).  Header-only.
 */
#ifndef KLS_TEST_KVFM_COUNT_FAULTS_H
#define KLS_TEST_KVFM_COUNT_FAULTS_H

#include <string>
#include <vector>

#include "kvfm_bytes.h"

struct KvfmCountFault {
    const char *name;
    std::string bytes;
    bool mesh_bound; /* only a reader that knows the mesh's five faces refuses it */
    std::string fault;
};

/* Five empty rows after the patch count 5. */
inline KvfmBytes kvfm_five_empty_rows()
{
    return KvfmBytes().i32(5).i32(0).i32(0).i32(0).i32(0).i32(0);
}

inline std::vector<KvfmCountFault> kvfm_count_faults()
{
    const std::string prefix = "not a view-factor file (or a damaged one): ";
    KvfmBytes more_patches; /* a valid layout of six patches */
    more_patches.i32(6).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    more_patches.i32(5).i32(0).i32(1).i32(2).i32(3).i32(4);
    return {
        {"negative patch count", KvfmBytes().i32(-1).i32(0).data, false,
         prefix + "patch count -1 is negative"},
        {"patch count beyond the file", KvfmBytes().i32(1000).i32(0).i32(0).data, false,
         prefix + "patch count 1000 exceeds what the file holds"},
        {"patch count above the faces of the mesh", more_patches.data, true,
         prefix + "patch count 6 is above the 5 faces of the mesh"},
        {"negative entry count", KvfmBytes().i32(5).i32(0).i32(-3).i32(0).i32(0).i32(0).data,
         false, prefix + "row 1: entry count -3 is negative"},
        {"entry count beyond the file",
         KvfmBytes().i32(5).i32(1000).i32(0).i32(0).i32(0).i32(0).i32(0).data, false,
         prefix + "row 0: entry count 1000 exceeds what the file holds"},
        {"negative face count", kvfm_five_empty_rows().i32(-2).i32(0).data, false,
         prefix + "face count -2 is negative"},
        {"face count beyond the file", kvfm_five_empty_rows().i32(100).i32(0).i32(1).data,
         false, prefix + "face count 100 exceeds what the file holds"},
    };
}

#endif
