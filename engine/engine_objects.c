/*
 * Fills a lazily built table once per process, using double-checked locking under the global
 * initialisation lock.
 */
#include "engine/engine_objects.h"

#include <string.h>

#include "engine/crypt_holder.h"

const void *zv_eng_table_get(zv_eng_table_once *once, void *table, size_t size, zv_eng_table_filler filler)
{
    if (__atomic_load_n(&once->filled, __ATOMIC_ACQUIRE))
        return table;
    if (!zv_eng_init_lock())
        return NULL;
    /* Retested under the lock so a racing caller does not fill the table twice; the release store
       below pairs with the acquire load above. */
    if (!__atomic_load_n(&once->filled, __ATOMIC_RELAXED)) {
        memset(table, 0, size);
        filler(table);
        __atomic_store_n(&once->filled, 1, __ATOMIC_RELEASE);
    }
    if (!zv_eng_init_unlock())
        return NULL;
    return table;
}
