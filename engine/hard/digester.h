/* The on-token digester: collects the data of a digest context and, at
 * final, has every added token compute the digest, which must agree.
 * A digester of engine/digests.h with one slot more. */
#ifndef ZV_ENGINE_HARD_DIGESTER_H
#define ZV_ENGINE_HARD_DIGESTER_H

#include "engine/digests.h"
#include "engine/hard/dealer.h"
#include "engine/util/cow_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zv_eng_hard_digester_rec {
    zv_eng_cow_buffer data;
    zv_eng_p11_dealer *dealers;
    size_t capacity;
    size_t count;
    int nid;
} zv_eng_hard_digester_rec;

typedef struct zv_eng_hard_digester_ops {
    zv_eng_digester_ops base; /* slots 0..3 */
    /* 4 */ int (*add1_p11_sess)(zv_eng_digester *self, const zv_eng_p11_session *sess);
} zv_eng_hard_digester_ops;

const zv_eng_hard_digester_ops *zv_eng_hard_digester_get_ops(void);

/* An empty buffer and no token yet; the empty digester on failure. */
zv_eng_digester zv_eng_hard_digester_new(int nid);
void zv_eng_hard_digester_release(zv_eng_digester *self);
zv_eng_digester zv_eng_hard_digester_copy(const zv_eng_digester *self);
int zv_eng_hard_digester_update(zv_eng_digester *self, const void *data, size_t len);
/* Every token's digest of the data; the first gives out, the others must
 * agree ("wrong_data_from_token"). Without tokens out is left as it is. */
int zv_eng_hard_digester_final(zv_eng_digester *self, unsigned char *out, size_t md_size);
int zv_eng_hard_digester_add1_p11_sess(zv_eng_digester *self, const zv_eng_p11_session *sess);

#ifdef __cplusplus
}
#endif

#endif
