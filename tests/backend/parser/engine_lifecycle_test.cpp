// The GOST engine's identity and lifecycle on the real OpenSSL: one engine at
// a time, its errors on OpenSSL's queue, destruction when the last reference
// goes. Each test leaves no engine behind.
#include "engine/engine.h"
#include "engine/engine_errors.h"

#include <gtest/gtest.h>

#include <openssl/engine.h>
#include <openssl/err.h>

#include <string>

namespace {

int enginesWithOurId() {
    int count = 0;
    for (ENGINE* e = ENGINE_get_first(); e != nullptr; e = ENGINE_get_next(e))
        if (std::string(ENGINE_get_id(e)) == ZV_ENG_ID) ++count;
    return count;
}

// The newest queued error, which must be the engine's: its reason number,
// and its text while the engine's error strings are loaded.
std::string lastEngineReason() {
    const unsigned long error = ERR_peek_last_error();
    EXPECT_EQ(ERR_GET_LIB(error), zv_eng_error_lib());
    const char* text = ERR_reason_error_string(error);
    ERR_clear_error();
    return std::to_string(ERR_GET_REASON(error)) + (text != nullptr ? std::string(" ") + text : "");
}

TEST(EngineLifecycle, CreatesOneEngineAndRefusesASecond) {
    ASSERT_EQ(zv_eng_create(), 1);
    ENGINE* engine = zv_eng_get_engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_STREQ(ENGINE_get_id(engine), "zvengine");
    EXPECT_STREQ(ENGINE_get_name(engine), "Zorvana engine");
    EXPECT_EQ(enginesWithOurId(), 1);

    EXPECT_EQ(zv_eng_create(), 0);
    EXPECT_EQ(lastEngineReason(), "121 engine_has_been_already_created");
    EXPECT_EQ(zv_eng_get_engine(), engine);
    EXPECT_EQ(enginesWithOurId(), 1);

    EXPECT_EQ(zv_eng_unload_engine(), 1);
    EXPECT_EQ(zv_eng_get_engine(), nullptr);
    EXPECT_EQ(enginesWithOurId(), 0);
}

TEST(EngineLifecycle, UnloadWithoutEngineIsRefused) {
    // No engine, so no error texts either: the number alone.
    EXPECT_EQ(zv_eng_unload_engine(), 0);
    EXPECT_EQ(lastEngineReason(), "122");
}

TEST(EngineLifecycle, UnloadWhileReferencesRemainKeepsTheEngineUntilTheLastGoes) {
    ASSERT_EQ(zv_eng_create(), 1);
    ENGINE* engine = zv_eng_get_engine();
    ASSERT_EQ(ENGINE_init(engine), 1);

    EXPECT_EQ(zv_eng_unload_engine(), 0);
    EXPECT_EQ(lastEngineReason(), "226 references_remained");
    EXPECT_EQ(zv_eng_get_engine(), engine);
    EXPECT_EQ(enginesWithOurId(), 0);  // off the list already

    ENGINE_finish(engine);  // the last reference: the engine is destroyed
    EXPECT_EQ(zv_eng_get_engine(), nullptr);

    // A destroyed engine can be made again, with its error texts back.
    ASSERT_EQ(zv_eng_create(), 1);
    EXPECT_EQ(zv_eng_create(), 0);
    EXPECT_EQ(lastEngineReason(), "121 engine_has_been_already_created");
    EXPECT_EQ(zv_eng_unload_engine(), 1);
}

}  // namespace
