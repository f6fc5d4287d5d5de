/*
 * kfl_condition.cpp -- type tables applied to a condition, look-ups by variable code,
 * the value part of assignment and the three-line keyword block.
 * Every walk over the variables stops at the shortest of count and the six lists, so a
 * record whose lists were resized below its count is never read past its lists' ends.
 */
#include "kfl_condition.h"

#include "kfl_keyword_read.h"
#include "kfl_keyword_write.h"
#include "kfl_variable_type.h"

/* Number of variable positions that every per-variable list holds. */
static int present_count(const KFL_Condition &c)
{
    int n = c.count;
    const int lengths[] = {c.flags.count, c.include.count, c.variables.count,
                           c.names.count, c.units.count, c.values.count};
    for (int length : lengths)
        if (length < n)
            n = length;
    return n < 0 ? 0 : n;
}

/* Makes the lists those of a row of the table; names, units and values are sized only. */
static void apply_row(KFL_Condition &c, const KFL_ConditionType &row, int type)
{
    int n = row.count;
    c.name = row.name;
    c.count = n;
    kgl_integer_vector_resize(c.flags, n);
    kgl_integer_vector_zero(c.flags);
    kgl_integer_vector_resize(c.include, n);
    kgl_integer_vector_resize(c.variables, n);
    for (int i = 0; i < n; i++) {
        c.include[i] = 1;
        c.variables[i] = row.variables[i];
    }
    kgl_stringvector_resize(c.names, n);
    kgl_stringvector_resize(c.units, n);
    kgl_vector_resize(c.values, n);
    for (int i = 0; i < n; i++)
        if (row.flags[i] != 0)
            c.flags[i] = 1;
    c.type = type;
}

bool kfl_condition_set_type(KFL_Condition &c, const KFL_ConditionType *table,
                            int table_count, int type)
{
    bool known = type >= 0 && type < table_count;
    if (known)
        apply_row(c, table[type], type);
    /* Even an unknown type puts every present variable back to its defaults. */
    int n = present_count(c);
    for (int i = 0; i < n; i++) {
        int code = c.variables[i];
        c.names[i] = kfl_variable_name(code);
        c.units[i] = kfl_variable_unit(code);
        c.values[i] = kfl_variable_default_value(code);
    }
    return known;
}

int kfl_condition_find(const KFL_Condition &c, int code)
{
    int n = present_count(c);
    for (int i = 0; i < n; i++)
        if (c.variables[i] == code)
            return i;
    return -1;
}

double kfl_condition_get_value(const KFL_Condition &c, int code)
{
    int i = kfl_condition_find(c, code);
    return i < 0 ? 0.0 : c.values[i];
}

void kfl_condition_set_value(KFL_Condition &c, int code, double value)
{
    int i = kfl_condition_find(c, code);
    if (i >= 0)
        c.values[i] = value;
}

bool kfl_condition_get_flag(const KFL_Condition &c, int code)
{
    int i = kfl_condition_find(c, code);
    return i >= 0 && c.flags[i] != 0;
}

bool kfl_condition_is_included(const KFL_Condition &c, int code)
{
    int i = kfl_condition_find(c, code);
    return i >= 0 && c.include[i] != 0;
}

void kfl_condition_set_included(KFL_Condition &c, int code, bool included)
{
    int i = kfl_condition_find(c, code);
    if (i >= 0)
        c.include[i] = included ? 1 : 0;
}

std::string kfl_condition_get_variable_name(const KFL_Condition &c, int code)
{
    int i = kfl_condition_find(c, code);
    return i < 0 ? std::string("empty") : c.names[i];
}

std::string kfl_condition_get_unit(const KFL_Condition &c, int code)
{
    int i = kfl_condition_find(c, code);
    return i < 0 ? std::string("empty") : c.units[i];
}

void kfl_condition_resize(KFL_Condition &c, int n)
{
    /* A fresh vector, then assignment: every entry gets its stated value even when n
     * is the current length. */
    KGL_IntegerVector ones(n);
    for (int i = 0; i < ones.count; i++)
        ones[i] = 1;
    c.flags = KGL_IntegerVector(n);
    c.include = ones;
    c.variables = KGL_IntegerVector(n);
    kgl_stringvector_resize(c.names, n);
    kgl_stringvector_resize(c.units, n);
    c.values = KGL_Vector(n);
}

void kfl_condition_take_values(KFL_Condition &c, const KFL_Condition &source)
{
    int n = present_count(source);
    for (int k = 0; k < n; k++) {
        int code = source.variables[k];
        int i = kfl_condition_find(c, code);
        if (i < 0)
            continue;
        /* Both sides are looked up by code: a list that holds a code twice (after a
         * resize) gives and takes at the code's first position only. */
        int j = kfl_condition_find(source, code);
        c.values[i] = source.values[j];
        if (source.flags[j] != 0)
            c.include[i] = source.include[j] != 0 ? 1 : 0;
    }
}

void kfl_condition_write_block(const KFL_Condition &c, const std::string &prefix,
                               const std::string &suffix, char mode,
                               const std::string &file)
{
    kfl_kw_write_int(file, mode, prefix + "TYPE:" + suffix, c.type);
    kfl_kw_write_double_vector(file, 'a', prefix + "values:" + suffix, c.values);
    kfl_kw_write_int_vector(file, 'a', prefix + "includ:" + suffix, c.include);
}

void kfl_condition_read_block_type(KFL_Condition &c, const std::string &prefix,
                                   const std::string &suffix, const std::string &file)
{
    kfl_condition_read_block_type_at(c, prefix, suffix, file, 0);
}

void kfl_condition_read_block_lists(KFL_Condition &c, const std::string &prefix,
                                    const std::string &suffix, const std::string &file)
{
    kfl_condition_read_block_lists_at(c, prefix, suffix, file, 0, 0);
}

/* A keyword known to be absent is not searched: the search from the start would find
 * nothing and leave the target as it is, which skipping does too. */
void kfl_condition_read_block_type_at(KFL_Condition &c, const std::string &prefix,
                                      const std::string &suffix, const std::string &file,
                                      int type_offset)
{
    if (type_offset >= 0)
        kfl_kw_read_int_at(type_offset, file, prefix + "TYPE:" + suffix, c.type);
}

void kfl_condition_read_block_lists_at(KFL_Condition &c, const std::string &prefix,
                                       const std::string &suffix, const std::string &file,
                                       int values_offset, int include_offset)
{
    if (values_offset >= 0)
        kfl_kw_read_double_vector_at(values_offset, file, prefix + "values:" + suffix, c.count,
                                     0, c.values);
    if (include_offset >= 0)
        kfl_kw_read_int_vector_at(include_offset, file, prefix + "includ:" + suffix, c.count,
                                  0, c.include);
}
