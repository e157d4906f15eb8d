// Set-up and teardown of OpenSSL by the DER parser. OpenSSL's clean-up is
// final, so these run in their own program; the tests are ordered so that
// they also pass one after another in one process.
#include "backend/source/parser/der_parser.h"
#include "backend/source/parser/ossl_handles.h"
#include "engine/engine.h"
#include "tests/backend/log_capture.h"

#include <gtest/gtest.h>

#include <openssl/engine.h>
#include <openssl/objects.h>

#include <cstdlib>
#include <string>

namespace {

using Backend::derParser;
using State = Backend::DerParser::State;

std::string initFailure() {
    try {
        derParser.init();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

TEST(DerParserSetup, DeinitBeforeInitLeavesTheParserNew) {
    derParser.deinit();
    EXPECT_EQ(derParser.state(), State::New);
    EXPECT_FALSE(derParser.isFinalized());
}

TEST(DerParserSetup, InitFailsWhileAnotherEngineExistsAndCanBeRetried) {
    ASSERT_EQ(zv_eng_create(), 1);
    {
        const LogCapture log;
        EXPECT_EQ(initFailure(), "unable to load zvEngine");
        EXPECT_TRUE(log.contains("unable to load zvEngine"));
    }
    EXPECT_EQ(derParser.state(), State::New);

    ASSERT_EQ(zv_eng_unload_engine(), 1);
    derParser.init();
    EXPECT_EQ(derParser.state(), State::Ready);
}

TEST(DerParserSetup, InitSetsUpOpensslOnce) {
    derParser.init();
    ENGINE* engine = zv_eng_get_engine();
    ASSERT_NE(engine, nullptr);
    derParser.init();  // nothing changes
    EXPECT_EQ(derParser.state(), State::Ready);
    EXPECT_EQ(zv_eng_get_engine(), engine);

    const Backend::Asn1ObjectHandle innle(OBJ_txt2obj("1.2.643.100.4", 1));
    const Backend::Asn1ObjectHandle kind(OBJ_txt2obj("1.2.643.100.114", 1));
    EXPECT_EQ(OBJ_sn2nid("INNLE"), OBJ_obj2nid(innle.get()));
    EXPECT_EQ(OBJ_ln2nid("INNLE"), OBJ_obj2nid(innle.get()));
    EXPECT_EQ(OBJ_sn2nid("identificationKind"), OBJ_obj2nid(kind.get()));
    EXPECT_NE(OBJ_sn2nid("identificationKind"), NID_undef);

    // Random numbers stay with OpenSSL's own generator.
    ENGINE* randomEngine = ENGINE_get_default_RAND();
    EXPECT_NE(randomEngine, engine);
    if (randomEngine != nullptr) ENGINE_finish(randomEngine);
}

TEST(DerParserSetup, DeinitIsFinal) {
    derParser.init();
    derParser.deinit();
    EXPECT_TRUE(derParser.isFinalized());
    EXPECT_EQ(zv_eng_get_engine(), nullptr);  // released and destroyed

    derParser.deinit();  // nothing happens
    EXPECT_TRUE(derParser.isFinalized());

    const LogCapture log;
    EXPECT_EQ(initFailure(), "Parser reinitialization");
    EXPECT_TRUE(log.contains("Parser reinitialization"));
    EXPECT_TRUE(derParser.isFinalized());
}

// The object identifiers are registered after the engine is set up; when
// that fails the engine stays, so a second attempt fails at the engine.
TEST(DerParserSetupDeathTest, FailedRegistrationLeavesTheEngineSetUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OBJ_create("1.2.643.100.4", "takenInnle", "takenInnle");
            const std::string first = initFailure();
            const bool engineKept = zv_eng_get_engine() != nullptr;
            const std::string second = initFailure();
            const bool asWritten = first == "Unable to register INNLE object" && engineKept &&
                                   second == "unable to load zvEngine" && derParser.state() == State::New;
            std::exit(asWritten ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
