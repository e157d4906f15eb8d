// Standalone mode against the token-module stand-in loaded by path: control
// commands, "pkcs11:" URI parsing, random bytes from a token and the key
// loader's token and PIN handling.
#include <gtest/gtest.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/crypt_holder.h"
#include "engine/engine_errors.h"
#include "engine/rand.h"
#include "engine/standalone/standalone.h"
#include "engine/standalone/uri.h"
#include "test_engine.h"
#include "tests/support/softtoken_tool.h"

namespace {

namespace fs = std::filesystem;

// Masked the way ERR_GET_REASON masks a packed code, so it equals what lastEngineReason returns.
const int kInvalidArgument = ERR_R_PASSED_INVALID_ARGUMENT & ERR_REASON_MASK;

// Holds the engine, its temporary directory and the results of calls that can be made only once
// per process. They are recorded at set-up so later tests can check them, and each result stays -1
// if set-up stopped before its call.
struct Standalone {
    ENGINE *engine = nullptr;
    fs::path dir;
    // Results of the first "pkcs11_path" commands, in order.
    int badPath = -1, badPathReason = -1, goodPath = -1, secondPath = -1, secondPathReason = -1;
    int randBeforeToken = -1, randBeforeTokenReason = -1;
};

// One engine per process: the library is loaded at most once.
Standalone &standalone()
{
    // Set up once, on first use. Each failing step returns early, leaving engine null or the later
    // results at -1, which the tests' assertions catch.
    static Standalone s = [] {
        Standalone r;
        // mkdtemp rewrites the Xs in place, so pattern afterwards holds the created directory's
        // name.
        char pattern[] = "/tmp/zv-engine-standalone.XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return r;
        r.dir = pattern;
        // A function-static object, destroyed at exit, removes the directory. The error_code
        // overload keeps a failed removal from throwing out of a destructor.
        static struct RemoveAtExit {
            fs::path dir;
            ~RemoveAtExit()
            {
                std::error_code ignored;
                fs::remove_all(dir, ignored);
            }
        } removeAtExit{r.dir};
        ::setenv("ZV_SOFTTOKEN_DIR", pattern, 1);
        // The directory is exported before the tool runs; a non-zero exit leaves engine null.
        if (zv_support::runSofttokenTool({"demo"}) != 0)
            return r;
        // The same set-up steps, in the same order, as digestsEngine.
        zv_eng_init_lock_new();
        zv_eng_load_error_strings();
        zv_eng_crypt_holder_init();
        r.engine = ENGINE_new();
        if (!ENGINE_set_id(r.engine, "zv-test-standalone") || !zv_eng_standalone_init(r.engine) ||
            !ENGINE_init(r.engine) || !zv_eng_rand_init() || !zv_eng_rand_enable(r.engine, true))
            return r;
        unsigned char b[4];
        // Random bytes are drawn before any module is loaded; the expected outcome is 0 with
        // SESSION_NOT_SET.
        r.randBeforeToken = ENGINE_get_RAND(r.engine)->bytes(b, sizeof b);
        r.randBeforeTokenReason = zv_test::lastEngineReason();
        // A missing library is tried first, so the next call shows that a failed load leaves the
        // path unset.
        r.badPath = ENGINE_ctrl_cmd_string(r.engine, "pkcs11_path", (r.dir / "missing.so").c_str(), 0);
        r.badPathReason = zv_test::lastEngineReason();
        r.goodPath = ENGINE_ctrl_cmd_string(r.engine, "pkcs11_path", ZV_TEST_MODULE_PATH, 0);
        // A second path, even the same one, is refused as already set, which is why these results
        // are taken once here.
        r.secondPath = ENGINE_ctrl_cmd_string(r.engine, "pkcs11_path", ZV_TEST_MODULE_PATH, 0);
        r.secondPathReason = zv_test::lastEngineReason();
        return r;
    }();
    return s;
}

// Attributes a URI yields, as "kind=value" strings.
struct Recorder {
    std::vector<std::string> seen;
    // Records each attribute as its kind number, '=' and the value taken with its length, so bytes
    // such as 0x01 survive.
    static int record(void *ctx, const zv_eng_p11_uri_attr *attr)
    {
        static_cast<Recorder *>(ctx)->seen.push_back(std::to_string(attr->kind) + "=" +
                                                     std::string(attr->value.data, attr->value.length));
        return 1;
    }
};

}  // namespace

TEST(EngineStandalone, UriParsing)
{
    // Called only for its one-time set-up; the result is unused.
    zv_test::digestsEngine();
    const struct {
        const char *uri;
        int result;
        std::vector<std::string> attrs;
    } cases[] = {
        {"pkcs11:", 1, {}},
        {"pkcs11:token=Flash%20Key;object=k%41y?pin-value=1%2f3&pin-source=file:/p",
         1, {"4=Flash Key", "6=kAy", "7=1/3", "8=file:/p"}},
        {"pkcs11:manufacturer=M;serial=S;model=X;id=%01%02", 1, {"1=M", "2=S", "3=X", std::string("5=\x01\x02")}},
        {"pkcs11:token=", 1, {"4="}},
        {"pkcs11:token=a%2", 0, {}},        // '%' with one character after it
        {"pkcs11:token=a%zz", 0, {}},       // not hexadecimal
        {"pkcs11:token=%%%", 0, {}},        // more '%' than the length allows
        {"pkcs11:colour=red", 0, {}},       // attribute outside the table
        {"pkcs11:pin-value=1", 0, {}},      // query attribute in the path
        {"pkcs11:token=a?token=b", 0, {"4=a"}},
        {"pkcs12:token=a", 0, {}},
    };
    for (const auto &c : cases) {
        Recorder r;
        // Example: token=Flash%20Key gives kind 4 with "Flash Key", k%41y decodes to kAy and 1%2f3
        // to 1/3.
        EXPECT_EQ(zv_eng_p11_uri_parse(Recorder::record, &r, zv_eng_string_view_from_cstr(c.uri)), c.result) << c.uri;
        // Attributes reach the callback as they are parsed, so a failing URI can still leave some
        // recorded, as "4=a" in token=a?token=b.
        EXPECT_EQ(r.seen, c.attrs) << c.uri;
        // Only failures are checked for a reason, and each failing case must give WRONG_URI.
        if (c.result == 0) {
            EXPECT_EQ(zv_test::lastEngineReason(), ZV_ENG_R_WRONG_URI) << c.uri;
        }
    }
}

TEST(EngineStandalone, ControlCommands)
{
    Standalone &s = standalone();
    ASSERT_NE(s.engine, nullptr);
    EXPECT_EQ(s.randBeforeToken, 0);
    EXPECT_EQ(s.randBeforeTokenReason, ZV_ENG_R_SESSION_NOT_SET);
    EXPECT_EQ(s.badPath, 0);
    EXPECT_EQ(s.badPathReason, ZV_ENG_R_COULD_NOT_LOAD_LIBRARY);
    EXPECT_EQ(s.goodPath, 1) << "a failed path leaves nothing loaded";
    EXPECT_EQ(s.secondPath, 0);
    EXPECT_EQ(s.secondPathReason, ZV_ENG_R_VALUE_HAS_BEEN_ALREADY_SET);

    // Only lower-case "yes" and "no" are taken; upper or mixed case, empty and a trailing space
    // are refused.
    for (const char *arg : {"YES", "No", "", "yes "}) {
        EXPECT_EQ(ENGINE_ctrl_cmd_string(s.engine, "enable_rand", arg, 0), 0) << arg;
        EXPECT_EQ(zv_test::lastEngineReason(), kInvalidArgument) << arg;
    }
    EXPECT_EQ(ENGINE_ctrl(s.engine, 203, 0, const_cast<char *>("yes"), nullptr), 0);
    EXPECT_EQ(zv_test::lastEngineReason(), ZV_ENG_R_WRONG_CTRL);
    // "no" removes the engine's RAND method and "yes" puts it back.
    EXPECT_EQ(ENGINE_ctrl_cmd_string(s.engine, "enable_rand", "no", 0), 1);
    EXPECT_EQ(ENGINE_get_RAND(s.engine), nullptr);
    EXPECT_EQ(ENGINE_ctrl_cmd_string(s.engine, "enable_rand", "yes", 0), 1);
    EXPECT_NE(ENGINE_get_RAND(s.engine), nullptr);
}

TEST(EngineStandalone, RandTokenByUri)
{
    Standalone &s = standalone();
    ASSERT_EQ(s.goodPath, 1);
    const struct {
        const char *uri;
        int reason; // 0: accepted
    } cases[] = {
        {"pkcs11:token=Nowhere", ZV_ENG_R_COULD_NOT_FIND_TOKEN},
        {"pkcs11:token=Flash%20Key%20", ZV_ENG_R_COULD_NOT_FIND_TOKEN}, // padding is not part of the label
        {"pkcs11:token=Flash%20Key;id=01", ZV_ENG_R_UNSUPPORTED_ATTR_TYPE},
        {"pkcs11:token=Flash%20Key;serial=3A5F0001", 0},
        {"pkcs11:model=ZV%20Key%20Touch", 0},
    };
    for (const auto &c : cases) {
        // The control returns 1 exactly for the accepted cases, and those leave no engine error,
        // so the reason reads -1.
        EXPECT_EQ(ENGINE_ctrl_cmd_string(s.engine, "rand_token", c.uri, 0), c.reason == 0) << c.uri;
        EXPECT_EQ(zv_test::lastEngineReason(), c.reason == 0 ? -1 : c.reason) << c.uri;
    }
    std::vector<unsigned char> a(64), b(64);
    const RAND_METHOD *m = ENGINE_get_RAND(s.engine);
    ASSERT_NE(m, nullptr);
    // Once a token is chosen, draws succeed, and two 64-byte draws must differ.
    ASSERT_EQ(m->bytes(a.data(), 64), 1);
    ASSERT_EQ(m->bytes(b.data(), 64), 1);
    EXPECT_NE(a, b);
}

TEST(EngineStandalone, KeyLoadingFindsOneTokenAndItsPin)
{
    Standalone &s = standalone();
    ASSERT_EQ(s.goodPath, 1);
    const fs::path pinFile = s.dir / "pin.txt";
    // The PIN sits on the second line, after an empty first one.
    std::ofstream(pinFile) << "\n12345678\n";
    const std::string fromFile = "pkcs11:token=Flash%20Key?pin-source=file:" + pinFile.string();
    const struct {
        std::string uri;
        int reason;
    } cases[] = {
        {"pkcs11:", ZV_ENG_R_AMBIGUOUS_P11_URI},
        {"pkcs11:token=Nowhere?pin-value=12345678", ZV_ENG_R_COULD_NOT_FIND_TOKEN},
        {"pkcs11:token=Flash%20Key?pin-value=1&pin-source=file:/x", ZV_ENG_R_AMBIGUOUS_P11_URI},
        {"pkcs11:token=Flash%20Key?pin-value=0000%30000", ZV_ENG_R_PKCS11_PIN_INCORRECT},
        {"pkcs11:token=Flash%20Key?pin-value=", ZV_ENG_R_PKCS11_PIN_INCORRECT},
        {fromFile, ZV_ENG_R_PKCS11_PIN_INCORRECT}, // the first line is empty
        {"pkcs11:token=Flash%20Key?pin-source=/no/scheme", ZV_ENG_R_WRONG_URI},
        // The right PIN ("1234%35678" decodes to it), but no GOST key pair on the token.
        {"pkcs11:token=Flash%20Key;object=none?pin-value=1234%35678", ZV_ENG_R_COULD_NOT_FIND_PUBLIC_KEY},
        // An empty label is a label to match, not no condition at all.
        {"pkcs11:token=Flash%20Key;object=?pin-value=12345678", ZV_ENG_R_COULD_NOT_FIND_PUBLIC_KEY},
    };
    for (const auto &c : cases) {
        // Every case must fail; the check is only on which reason it raised.
        EVP_PKEY *pkey = ENGINE_load_private_key(s.engine, c.uri.c_str(), nullptr, nullptr);
        EXPECT_EQ(pkey, nullptr) << c.uri;
        EVP_PKEY_free(pkey);
        // ENGINE_load_private_key queues its own failure after ours.
        std::vector<int> reasons;
        // Only errors of the engine's library are kept, in queue order, and the whole queue is
        // drained.
        for (unsigned long e; (e = ERR_get_error()) != 0;)
            if (ERR_GET_LIB(e) == zv_eng_error_lib())
                reasons.push_back(ERR_GET_REASON(e));
        // The expected reason may be anywhere in that list.
        EXPECT_NE(std::find(reasons.begin(), reasons.end(), c.reason), reasons.end())
            << c.uri << " raised " << ::testing::PrintToString(reasons);
    }
}
