/*
 * Keeps the one engine pointer in file scope behind a getter and setter.
 */
#include "engine/engine_pointer.h"

#include "engine/engine.h"

static ENGINE *zv_engine = NULL;

ENGINE *zv_eng_get_engine(void)
{
    return zv_engine;
}

void zv_eng_set_engine(ENGINE *e)
{
    zv_engine = e;
}
