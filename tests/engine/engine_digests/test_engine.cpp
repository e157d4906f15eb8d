/*
 * Builds one process-wide ENGINE carrying the engine's digests and gives tests lookups into it. It
 * also offers a reader for the engine's newest error reason and a repeatable byte generator.
 * digestsEngine runs the shared set-up once and caches the ENGINE, or null if any step fails.
 * engineMd reports a missing engine or digest as a test failure.
 */
#include "test_engine.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include "engine/crypt_holder.h"
#include "engine/digests.h"
#include "engine/engine_errors.h"

namespace zv_test {

ENGINE *digestsEngine()
{
    static ENGINE *engine = [] {
        zv_eng_init_lock_new();
        zv_eng_load_error_strings();
        zv_eng_crypt_holder_init();
        ENGINE *e = ENGINE_new();
        if (e == nullptr || !ENGINE_set_id(e, "zv-test-digests") || !create_digests(e) || !ENGINE_init(e))
            return static_cast<ENGINE *>(nullptr);
        return e;
    }();
    return engine;
}

const EVP_MD *engineMd(int nid)
{
    ENGINE *e = digestsEngine();
    EXPECT_NE(e, nullptr);
    const EVP_MD *md = e ? ENGINE_get_digest(e, nid) : nullptr;
    EXPECT_NE(md, nullptr) << "nid " << nid;
    return md;
}

int lastEngineReason()
{
    unsigned long err = ERR_peek_last_error();
    ERR_clear_error();
    if (err == 0 || ERR_GET_LIB(err) != zv_eng_error_lib())
        return -1;
    return ERR_GET_REASON(err);
}

Bytes pattern(size_t len, uint8_t seed)
{
    Bytes out(len);
    uint32_t x = seed;
    for (auto &b : out) {
        // A linear congruential step whose output byte is bits 16 to 23 of the state, so one seed
        // always yields the same bytes.
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

}  // namespace zv_test
