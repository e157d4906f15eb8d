/*
 * Checks the engine's error-reason tables. It covers how PKCS#11 return codes and crypto-library
 * statuses map to reason numbers, and the reason strings loaded into OpenSSL. It also covers the
 * counting that makes repeated loads and unloads balance, and that errors can be raised with
 * library and reason before any strings are loaded.
 */
#include <gtest/gtest.h>

#include <openssl/err.h>
#include <p11-kit/pkcs11.h>

#include <string>

#include "engine/engine_errors.h"
#include "engine/gost_errors.h"

namespace {

std::string reasonText(int lib, int reason)
{
    // ERR_PACK with function 0 builds the packed code that OpenSSL looks strings up by. A null
    // result, meaning no string is loaded, becomes an empty string so tests can compare against
    // "".
    const char *text = ERR_reason_error_string(ERR_PACK(lib, 0, reason));
    return text != nullptr ? text : "";
}

TEST(EngineCoreErrors, Pkcs11CodesMapToTheirReasons)
{
    // Codes outside the named ones all fall to reason 211: an unassigned value, a code past the
    // table and a vendor code. The 0x150 row shows the lookup goes by numeric value.
    const struct {
        unsigned long rv;
        int reason;
    } cases[] = {
        {CKR_OK, 183},
        {CKR_PIN_INCORRECT, 187},
        {CKR_BUFFER_TOO_SMALL, 143},
        {CKR_FUNCTION_REJECTED, 160},
        {CKR_ARGUMENTS_BAD, 138},
        {0x4, 211},          // unassigned code
        {0x150, 143},        // CKR_BUFFER_TOO_SMALL by number
        {0x201, 211},        // past the table
        {0x80000000UL, 211}, // vendor codes
    };
    for (const auto &c : cases)
        EXPECT_EQ(zv_eng_ckr_to_reason(c.rv), c.reason) << std::hex << c.rv;
}

TEST(EngineCoreErrors, Pkcs11ReasonTextsAreTheCodeNames)
{
    // The loaded reason texts are the PKCS#11 code names in lower case with a pkcs11_ prefix.
    zv_eng_load_error_strings();
    EXPECT_EQ(reasonText(zv_eng_error_lib(), zv_eng_ckr_to_reason(CKR_USER_ANOTHER_ALREADY_LOGGED_IN)),
              "pkcs11_user_another_already_logged_in");
    EXPECT_EQ(reasonText(zv_eng_error_lib(), zv_eng_ckr_to_reason(CKR_NEXT_OTP)), "pkcs11_next_otp");
    zv_eng_unload_error_strings();
}

TEST(EngineCoreErrors, LibraryStatusesMapToReasons)
{
    // Statuses 18 and -1 lie outside the mapped set and, like 0, give
    // ZV_ENG_R_CRYPT_UNKNOWN_ERROR.
    const struct {
        int status;
        int reason;
    } cases[] = {
        {0, ZV_ENG_R_CRYPT_UNKNOWN_ERROR},  {1, ZV_ENG_R_CRYPT_NOT_INITIALIZED},
        {3, ERR_R_PASSED_INVALID_ARGUMENT}, {4, ZV_ENG_R_RNG_ERROR},
        {6, ERR_R_MALLOC_FAILURE},          {8, ERR_R_FATAL},
        {11, ZV_ENG_R_CRYPT_INVALID_SIGNATURE}, {16, ZV_ENG_R_CRYPT_RNG_NOT_INITIALIZED},
        {17, ZV_ENG_R_CRYPT_INTERNAL},      {18, ZV_ENG_R_CRYPT_UNKNOWN_ERROR},
        {-1, ZV_ENG_R_CRYPT_UNKNOWN_ERROR},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zv_eng_crypt_status_to_reason(c.status), c.reason) << c.status;
}

TEST(EngineCoreErrors, CryptInternalHasANumberOfItsOwn)
{
    zv_eng_load_error_strings();
    EXPECT_EQ(reasonText(zv_eng_error_lib(), ZV_ENG_R_CRYPT_INTERNAL), "crypt_internal");
    // Scans reasons 100 to 245 to show that no other reason shares the crypt_internal text.
    for (int reason = 100; reason <= 245; ++reason) {
        if (reason != ZV_ENG_R_CRYPT_INTERNAL) {
            EXPECT_NE(reasonText(zv_eng_error_lib(), reason), "crypt_internal") << reason;
        }
    }
    zv_eng_unload_error_strings();
}

TEST(EngineCoreErrors, LoadAndUnloadHappenOncePerCycle)
{
    const struct {
        int lib;
        int reason;
        const char *text;
        int (*load)();
        void (*unload)();
    } libraries[] = {
        {zv_eng_error_lib(), ZV_ENG_R_WRONG_UKM_LEN, "wrong_ukm_len", zv_eng_load_error_strings,
         zv_eng_unload_error_strings},
        {zv_eng_gost_error_lib(), ZV_GOST_R_SIGNATURE_PARTS_GREATER_THAN_Q, "signature parts greater than q",
         zv_eng_load_gost_error_strings, zv_eng_unload_gost_error_strings},
    };
    for (const auto &l : libraries) {
        // A second load still returns 1 but does not add the table again, as the single unload
        // below proves.
        EXPECT_EQ(l.load(), 1);
        EXPECT_EQ(l.load(), 1);
        EXPECT_EQ(reasonText(l.lib, l.reason), l.text);
        l.unload(); // one unload undoes both loads: the table went in once
        EXPECT_EQ(reasonText(l.lib, l.reason), "");
        // Unloading again with nothing loaded must be harmless, and a fresh load afterwards brings
        // the text back.
        l.unload();
        EXPECT_EQ(l.load(), 1);
        EXPECT_EQ(reasonText(l.lib, l.reason), l.text);
        l.unload();
    }
}

TEST(EngineCoreErrors, RaisingWithoutStringsKeepsLibraryAndReason)
{
    ERR_clear_error();
    // These errors are raised with no strings loaded, yet library and reason must still be
    // recorded.
    ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
    ZV_GOST_RAISE(ZV_GOST_R_INVALID_PARAMSET);
    // ERR_peek_last_error reads the newest entry, the GOST one, without removing it.
    // ERR_get_error_all below pops the oldest entry, the engine one, together with its function
    // name.
    const unsigned long gost = ERR_peek_last_error();
    EXPECT_EQ(ERR_GET_LIB(gost), zv_eng_gost_error_lib());
    EXPECT_EQ(ERR_GET_REASON(gost), ZV_GOST_R_INVALID_PARAMSET);
    const char *func = nullptr;
    const unsigned long eng = ERR_get_error_all(nullptr, nullptr, &func, nullptr, nullptr);
    EXPECT_NE(zv_eng_error_lib(), 0);
    EXPECT_EQ(ERR_GET_LIB(eng), zv_eng_error_lib());
    EXPECT_EQ(ERR_GET_REASON(eng), ZV_ENG_R_WRONG_KEY);
    // Engine errors record this fixed function name.
    EXPECT_STREQ(func, "ERR_XTENG_error");
    EXPECT_NE(zv_eng_error_lib(), zv_eng_gost_error_lib());
    ERR_clear_error();
}

} // namespace
