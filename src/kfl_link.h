/*
 * kfl_link.h -- KFL_Link, nodal values exchanged with another analysis through a link
 * file: for one node count, a list of variable codes (kfl_variable_type.h) and one
 * value per variable and node.  Only a complete read makes the record valid; while it
 * is not, kfl_link_get_values delivers nothing.  The file operations print their
 * faults as one line each on standard error, never through the log.
 */
#ifndef KFL_LINK_H
#define KFL_LINK_H

#include <string>

#include "kgl_matrix.h"
#include "kgl_vector.h"

struct KFL_Link {
    bool valid;                   /* the link file was last read completely */
    int nnodes;                   /* number of nodes ("NNODES:") */
    int nvars;                    /* number of variables ("NVARS:") */
    KGL_IntegerVector variables;  /* nvars codes, in the order read or added */
    KGL_Matrix values;            /* nvars x nnodes, dense: row i holds variables[i] */

    /* See kfl_link_init. */
    KFL_Link();
};

/* A new record: not valid, no nodes, no variables. */
KFL_Link kfl_link_init();

/* Empties the record: not valid, no nodes, no variables. */
void kfl_link_destroy(KFL_Link &link);

/* nnodes := n; the variables and their values are dropped (nvars 0), so the record
 * stays consistent for the new node count.  valid is not changed. */
void kfl_link_set_nnodes(KFL_Link &link, int n);

/* Stores the first nnodes values of v (v must hold that many) as the values of code:
 * into its row when the code is in the list, else the code is appended as the last
 * variable with a new row.  Works whether or not the record is valid. */
void kfl_link_set_values(KFL_Link &link, int code, const KGL_Vector &v);

/* Not valid: false, out untouched.  Valid without variables (a file with "NVARS: 0",
 * whatever its node count): false and out empty.  Otherwise out gets nnodes entries: the
 * code's row and true when the code is in the list, else the code's default value
 * (kfl_variable_default_value) everywhere and false. */
bool kfl_link_get_values(const KFL_Link &link, int code, KGL_Vector &out);

/* Writes the link file: "!VERSION:" "1.0.0", "NNODES:", "NVARS:", "variables:" and
 * "values:" (one row per variable), through kfl_file_write_safely (kfl_file_replace.h).
 * True when the file was replaced.  On a failure the text of its code
 * (kfl_error_message, "KFL: ERROR: FILE CAN NOT BE OPPENED FOR WRITING") is printed on
 * standard error, false is returned and the file named is as it was. */
bool kfl_link_write(const KFL_Link &link, const std::string &file);

/* Reads the link file.  True after a complete read: node count, variables and values
 * from the file, valid.  False on any fault, each printed as one line on standard
 * error: "Link: " and the error text when the file cannot be read (code 2), has no
 * "NNODES:" (4), or its node count is negative, does not parse or differs from a
 * positive node count of the record (6, followed by the file and the fault in
 * brackets); the error text alone for a missing "NVARS:", "variables:" or "values:"
 * (4) and for a bad count, a value that does not parse or a list or matrix shorter than
 * its counts (6, with the file and the fault).  A file without variables ("NVARS: 0")
 * reads with any node count and allocates nothing by it.  After a failed read the record
 * is not valid and otherwise as it was before the read. */
bool kfl_link_read(KFL_Link &link, const std::string &file);

#endif
