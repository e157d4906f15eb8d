// The session layer on the token-module stand-in: shared sessions, the
// caller's mutex, token key objects and attribute templates.
#include "p11_fixture.h"

#include "engine/engine_api.h"
#include "engine/p11/object.h"
#include "engine/p11/template.h"

#include <openssl/obj_mac.h>

#include <cstring>

namespace zv_p11_test {
namespace {

using EngineP11Session = P11Test;

// The test runs once keeping the PKCS#11 session and once closing it. Each pass opens a fresh
// session because a closing pass ends its own. A keeping pass leaves the token logged in, which
// openSession accepts on the next login.
TEST_F(EngineP11Session, LastReleaseClosesThePkcs11SessionOnlyWhenAsked) {
    for (const int closeOnRelease : {0, 1}) {
        const CK_SESSION_HANDLE handle = openSession("GOST Token");
        // Clears the module's call counts so that only closes caused by the frees below are
        // counted.
        reset_();
        zv_eng_p11_sess* sess = zv_eng_new_p11_sess(f_, handle, closeOnRelease, nullptr);
        ASSERT_NE(sess, nullptr);
        // Trace: the record starts with one reference and up_ref makes it 2. The first free drops
        // it to 1 without closing, and the second free ends it.
        ASSERT_EQ(zv_eng_up_ref_p11_sess(sess), 1);
        EXPECT_EQ(sess->refs, 2);
        zv_eng_free_p11_sess(sess);
        EXPECT_EQ(callCount_("C_CloseSession"), 0u);
        zv_eng_free_p11_sess(sess);
        EXPECT_EQ(callCount_("C_CloseSession"), static_cast<unsigned long>(closeOnRelease));
        CK_SESSION_INFO info{};
        // The module itself confirms the handle's state: invalid after a closing release, still
        // usable otherwise.
        EXPECT_EQ(f_->C_GetSessionInfo(handle, &info), closeOnRelease ? CKR_SESSION_HANDLE_INVALID : CKR_OK);
    }
}

// Stands in for a caller's mutex by counting calls. lock returns lockResult so that a failed lock
// can be simulated, and ctx is the pointer given as the first member of zv_eng_mutex_ops.
struct CallerMutex {
    int lockResult = 1;
    int locks = 0;
    int unlocks = 0;
    static int lock(void* ctx) {
        auto* self = static_cast<CallerMutex*>(ctx);
        ++self->locks;
        return self->lockResult;
    }
    static int unlock(void* ctx) {
        ++static_cast<CallerMutex*>(ctx)->unlocks;
        return 1;
    }
};

TEST_F(EngineP11Session, CallerMutexIsUsedAndNeverReleased) {
    CallerMutex mutex;
    const zv_eng_mutex_ops ops = {&mutex, CallerMutex::lock, CallerMutex::unlock};
    zv_eng_p11_sess* sess = zv_eng_new_p11_sess(f_, session_, 0, &ops);
    ASSERT_NE(sess, nullptr);
    EXPECT_EQ(zv_eng_lock_p11_sess(sess), 1);
    EXPECT_EQ(zv_eng_unlock_p11_sess(sess), 1);
    // From here on, lock reports failure; the engine must push ZV_ENG_R_MUTEX_LOCK_FAILED and must
    // not follow it with an unlock.
    mutex.lockResult = 0;
    EXPECT_EQ(zv_eng_lock_p11_sess(sess), 0);
    EXPECT_EQ(reasons(), std::vector<int>{ZV_ENG_R_MUTEX_LOCK_FAILED});
    zv_eng_free_p11_sess(sess);
    // Two locks and one unlock mean the failed lock got no unlock, and freeing the record made no
    // further calls on the caller's mutex, which lives in this stack frame.
    EXPECT_EQ(mutex.locks, 2);
    EXPECT_EQ(mutex.unlocks, 1);
}

TEST_F(EngineP11Session, GostKeyObjectsReadTheirTypeAndParameterSet) {
    struct Case {
        std::string label;
        CK_OBJECT_CLASS objectClass;
        int keyNid;  // 0: construction fails
        int paramsetNid;
        std::vector<int> reasons;
    };
    const Case cases[] = {
        {"gost256", CKO_PUBLIC_KEY, NID_id_GostR3410_2012_256, NID_id_GostR3410_2001_CryptoPro_A_ParamSet, {}},
        {"gost256", CKO_PRIVATE_KEY, NID_id_GostR3410_2012_256, NID_id_GostR3410_2001_CryptoPro_A_ParamSet, {}},
        {"gost512", CKO_PUBLIC_KEY, NID_id_GostR3410_2012_512, NID_id_tc26_gost_3410_2012_512_paramSetA, {}},
        {"bad-digest-oid", CKO_PUBLIC_KEY, 0, 0, {ZV_ENG_R_UNKNOWN_OID, ZV_ENG_R_UNKNOWN_KEY_TYPE}},
        {"bare-paramset", CKO_PRIVATE_KEY, 0, 0, {ZV_ENG_R_UNKNOWN_OID}},
    };
    zv_eng_p11_session sess = zv_eng_p11_sess_new(f_, session_, false, nullptr);
    ASSERT_NE(sess.rec, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CK_OBJECT_HANDLE handle = findKey(c.label, c.objectClass);
        zv_eng_p11_gost_key key{};
        zv_eng_p11_gost_public_key pub{};
        // A public key is built through its own constructor and then viewed as a generic GOST key,
        // so both classes go through the same checks below.
        if (c.objectClass == CKO_PUBLIC_KEY) {
            pub = zv_eng_p11_gost_public_key_new(&sess, handle);
            key = {reinterpret_cast<const zv_eng_p11_gost_key_ops*>(pub.ops),
                   reinterpret_cast<zv_eng_p11_gost_key_rec*>(pub.rec)};
        } else {
            key = zv_eng_p11_gost_private_key_new(&sess, handle);
        }
        EXPECT_EQ(reasons(), c.reasons);
        if (c.keyNid == 0) {
            EXPECT_EQ(key.rec, nullptr);
            // Each live key holds one reference on the session record, so the count is 2 while a
            // key exists and 1 after release. A failed construction must leave it at 1.
            EXPECT_EQ(sess.rec->refs, 1);  // nothing kept
            continue;
        }
        ASSERT_NE(key.rec, nullptr);
        EXPECT_EQ(key.ops->key_nid(&key), c.keyNid);
        EXPECT_EQ(key.ops->paramset_nid(&key), c.paramsetNid);
        EXPECT_EQ(sess.rec->refs, 2);
        if (pub.rec != nullptr) {
            const zv_eng_p11_buf value = pub.ops->get_value(&pub);
            // keyValues(c.label) works here because the good cases' labels match their value-file
            // names; the faulty cases stopped at the continue above.
            EXPECT_EQ(Bytes(value.data, value.data + value.len), keyValues(c.label).at("public"));
        }
        // The key is released through the common object ops, which must return its reference on
        // the session record.
        zv_eng_p11_object object = {reinterpret_cast<const zv_eng_p11_object_ops*>(key.ops),
                                    reinterpret_cast<zv_eng_p11_object_rec*>(key.rec)};
        object.ops->release(&object);
        EXPECT_EQ(sess.rec->refs, 1);
    }
    // The session record is released last, after every key built on it is gone.
    zv_eng_p11_sess_release(&sess);
}

TEST_F(EngineP11Session, ClosedSessionUnderALiveObjectGivesItsReason) {
    zv_eng_p11_session sess = zv_eng_p11_sess_new(f_, session_, false, nullptr);
    zv_eng_p11_secret_key key = zv_eng_p11_secret_key_new(&sess, findKey("gost256", CKO_PUBLIC_KEY));
    ASSERT_NE(key.rec, nullptr);
    // This closes the PKCS#11 session directly, bypassing the engine, while the key still refers
    // to it.
    ASSERT_EQ(f_->C_CloseSession(session_), CKR_OK);
    // The failed read gives a null buffer, and the module's CKR_SESSION_HANDLE_INVALID is reported
    // as the engine's matching reason.
    const zv_eng_p11_buf value = zv_eng_p11_secret_key_get_value(&key);
    EXPECT_EQ(value.data, nullptr);
    EXPECT_EQ(reasons(), std::vector<int>{ZV_ENG_R_PKCS11_SESSION_HANDLE_INVALID});
    zv_eng_p11_object object = {&key.ops->base, key.rec};
    object.ops->release(&object);
    zv_eng_p11_sess_release(&sess);
}

TEST(EngineP11Template, ValuesLiveAtMultiplesOfEightAndCopiesAreDeep) {
    // A plain TEST has no fixture, so the engine's init lock is created here.
    ASSERT_EQ(zv_eng_init_lock_new(), 1);
    zv_eng_p11_template tmpl = zv_eng_p11_template_new();
    ASSERT_NE(tmpl.rec, nullptr);
    const unsigned char one = 0x5a;
    const unsigned char nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(tmpl.ops->add(&tmpl, CKA_TOKEN, &one, 1), 1);
    ASSERT_EQ(tmpl.ops->add(&tmpl, CKA_ID, nine, sizeof nine), 1);
    // Values start at multiples of eight. The one-byte value takes 0..8 and the nine-byte one
    // takes 8..24, since 9 rounds up to 16. That gives 24 bytes used and puts the second value at
    // area + 8.
    EXPECT_EQ(tmpl.rec->used, 24u);
    ASSERT_EQ(tmpl.ops->add_ulong(&tmpl, CKA_CLASS, CKO_SECRET_KEY), 1);
    ASSERT_EQ(tmpl.ops->count(&tmpl), 3u);
    CK_ATTRIBUTE* attrs = tmpl.ops->attrs(&tmpl);
    EXPECT_EQ(static_cast<unsigned char*>(attrs[1].pValue), tmpl.rec->area + 8);

    zv_eng_p11_template copy = zv_eng_p11_template_copy(&tmpl);
    // The original is released before the copy is read, so the checks pass only if the copy owns
    // its own value area.
    zv_eng_p11_template_release(&tmpl);
    ASSERT_NE(copy.rec, nullptr);
    const CK_ATTRIBUTE* copied = copy.ops->attrs(&copy);
    EXPECT_EQ(*static_cast<const unsigned char*>(copied[0].pValue), one);
    EXPECT_EQ(std::memcmp(copied[1].pValue, nine, sizeof nine), 0);
    EXPECT_EQ(copied[1].ulValueLen, sizeof nine);
    EXPECT_EQ(*static_cast<const CK_ULONG*>(copied[2].pValue), CKO_SECRET_KEY);
    copy.ops->release(&copy);
}

// A URI attribute with an empty value ("pkcs11:id=") adds an empty value,
// possibly before any value gave the template an area.
TEST(EngineP11Template, EmptyValuesSurviveGrowthAndCopies) {
    ASSERT_EQ(zv_eng_init_lock_new(), 1);
    zv_eng_p11_template empty = zv_eng_p11_template_new();
    ASSERT_NE(empty.rec, nullptr);
    // This empty value is added before any other value; its copy must keep the attribute with
    // length 0.
    ASSERT_EQ(empty.ops->add(&empty, CKA_LABEL, "", 0), 1);
    zv_eng_p11_template emptyCopy = zv_eng_p11_template_copy(&empty);
    ASSERT_NE(emptyCopy.rec, nullptr);
    ASSERT_EQ(emptyCopy.ops->count(&emptyCopy), 1u);
    EXPECT_EQ(emptyCopy.ops->attrs(&emptyCopy)[0].type, CKA_LABEL);
    EXPECT_EQ(emptyCopy.ops->attrs(&emptyCopy)[0].ulValueLen, 0u);
    emptyCopy.ops->release(&emptyCopy);

    const unsigned char id[3] = {1, 2, 3};
    ASSERT_EQ(empty.ops->add(&empty, CKA_ID, id, sizeof id), 1);
    const CK_ATTRIBUTE* attrs = empty.ops->attrs(&empty);
    // After the area grows for the id, the empty value keeps a null pointer rather than one into
    // the area, and the copy below keeps it null too.
    EXPECT_EQ(attrs[0].pValue, nullptr);
    EXPECT_EQ(attrs[0].ulValueLen, 0u);
    EXPECT_EQ(std::memcmp(attrs[1].pValue, id, sizeof id), 0);
    zv_eng_p11_template copy = zv_eng_p11_template_copy(&empty);
    empty.ops->release(&empty);
    ASSERT_NE(copy.rec, nullptr);
    EXPECT_EQ(copy.ops->attrs(&copy)[0].pValue, nullptr);
    EXPECT_EQ(std::memcmp(copy.ops->attrs(&copy)[1].pValue, id, sizeof id), 0);
    copy.ops->release(&copy);
}

}  // namespace
}  // namespace zv_p11_test
