/* How the engine's own objects are written (everything under engine/ except
 * the software GOST library).
 *
 * An object is a pair {operations table, data record}, passed and stored by
 * value:
 *
 *     typedef struct zv_eng_foo_ops zv_eng_foo_ops;    // the table
 *     typedef struct zv_eng_foo_rec zv_eng_foo_rec;    // the data record
 *     typedef struct zv_eng_foo {
 *         const zv_eng_foo_ops *ops;
 *         zv_eng_foo_rec *rec;
 *     } zv_eng_foo;
 *
 * - The table is a struct of function pointers, one per slot, in slot order.
 *   Every slot takes the address of the pair first:
 *       struct zv_eng_foo_ops {
 *           void (*release)(zv_eng_foo *self);          // slot 0, always
 *           int (*bar)(const zv_eng_foo *self, ...);    // slot 1 ...
 *       };
 *   A slot a class leaves empty is NULL; callers test before calling.
 * - The record is allocated per instance with OPENSSL_zalloc/OPENSSL_malloc
 *   (which pass file and line) and freed by slot 0 after it has torn down
 *   the members in the order the class states.
 * - rec == NULL is the empty object of the class. Every release accepts it
 *   and does nothing; a function that has no object to return returns the
 *   empty one ({table, NULL}, usually from zv_eng_foo_null()).
 * - A constructor zv_eng_foo_new(...) returns the pair and has succeeded
 *   exactly when rec != NULL; on failure it has released what it took.
 * - Functions of the tables return 1 for success and 0 for failure unless
 *   their class says otherwise; failures are raised with ZV_ENG_RAISE
 *   (engine/engine_errors.h) or ZV_GOST_RAISE (engine/gost_errors.h).
 *
 * Derivation: the derived table begins with the base table as its first
 * member, and the derived record with the base record:
 *       struct zv_eng_bar_ops { zv_eng_foo_ops base; int (*extra)(...); };
 *       struct zv_eng_bar_rec { zv_eng_foo_rec base; int more; };
 * A derived object is handed to code that knows only the base as the base
 * pair {&ops->base, &rec->base} (same addresses), and that code calls the
 * base slots on it. A derived slot implementation gets the base pair and
 * casts back: (const zv_eng_bar_ops *)self->ops, (zv_eng_bar_rec *)self->rec.
 * The derived filler first runs the base filler on &table->base, then
 * overrides slots (always release) and fills the appended ones; a derived
 * constructor first runs the base initialisation on the same record.
 *
 * Tables are filled lazily, once per process, under the global
 * initialisation lock (engine/crypt_holder.h). Define a getter with
 *
 *     static void foo_fill(zv_eng_foo_ops *t) { t->release = foo_release; ... }
 *     ZV_ENG_TABLE_GETTER(zv_eng_foo_get_ops, zv_eng_foo_ops, foo_fill)
 *
 * which expands to `const zv_eng_foo_ops *zv_eng_foo_get_ops(void)`: it
 * returns the filled table, or NULL when the lock cannot be taken or
 * released, in which case the constructor fails. Filled tables stay filled
 * across engine destruction and re-creation. The lock must exist (the
 * engine is bound, or a test called zv_eng_init_lock_new).
 *
 * Shared records (reference-counted) change their count only with atomic
 * increments and decrements; whoever takes it to zero frees. */
#ifndef ZV_ENGINE_ENGINE_OBJECTS_H
#define ZV_ENGINE_ENGINE_OBJECTS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The filled flag of one lazily filled table. */
typedef struct zv_eng_table_once {
    int filled;
} zv_eng_table_once;

typedef void (*zv_eng_table_filler)(void *table);

/* Returns table once filled: when the flag is clear, takes the global
 * initialisation lock, tests again, zero-fills size bytes, runs filler and
 * sets the flag. NULL when the lock cannot be taken or released. */
const void *zv_eng_table_get(zv_eng_table_once *once, void *table, size_t size, zv_eng_table_filler filler);

#define ZV_ENG_TABLE_GETTER(getter, ops_type, filler)                                           \
    static void getter##_fill_(void *table) { filler((ops_type *)table); }                      \
    const ops_type *getter(void)                                                                 \
    {                                                                                            \
        static ops_type table_;                                                                  \
        static zv_eng_table_once once_;                                                          \
        return (const ops_type *)zv_eng_table_get(&once_, &table_, sizeof table_, getter##_fill_); \
    }

#ifdef __cplusplus
}
#endif

#endif
