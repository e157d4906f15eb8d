/* The generator's nonce source: the instantiate nonce and the reseed
 * additional input. */
/* mrand48 and srand48 are POSIX, not ISO C. */
#define _DEFAULT_SOURCE
#include <pthread.h>
#include <stdlib.h>
#include <time.h>

#include "engine/gostlib/drbg_internal.h"

static pthread_once_t nonce_once = PTHREAD_ONCE_INIT;
static pthread_mutex_t nonce_mutex = PTHREAD_MUTEX_INITIALIZER;

static void seed_nonce(void)
{
    srand48((long)time(NULL));
}

void zv_crypt_nonce_bytes(uint8_t *out, size_t len)
{
    pthread_once(&nonce_once, seed_nonce);
    /* mrand48 keeps one process-wide state; contexts may be created on
     * several threads at once. */
    pthread_mutex_lock(&nonce_mutex);
    while (len > 0) {
        uint32_t draw = (uint32_t)mrand48();
        for (int i = 0; i < 4 && len > 0; i++, len--) {
            *out++ = (uint8_t)draw;
            draw >>= 8;
        }
    }
    pthread_mutex_unlock(&nonce_mutex);
}
