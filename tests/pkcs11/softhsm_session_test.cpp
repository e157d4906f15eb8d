// Session and Object on an independent PKCS#11 module (SoftHSM2): the
// generic paths behave the same on a module we did not write.
#include "pkcs11/session.h"
#include "pkcs11/token.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace p11 = zorvana::pkcs11;
namespace fs = std::filesystem;
using p11::AttributeType;

namespace {

// The module is loaded from this fixed path. If SoftHSM2 is not installed there, dlopen fails and
// SetUp's assertion stops the test.
constexpr char kSoftHsmPath[] = "/usr/lib/softhsm/libsofthsm2.so";
// C_InitToken below sets this SO PIN, and initialiseToken then sets kUserPin through the wrapper.
constexpr char kSoPin[] = "5678";
constexpr char kUserPin[] = "1234";

// SoftHSM has no extended list; an all-null table answers every vendor call
// as unsupported.
std::array<void*, p11::vendor::kExtendedListEntries> g_noExtendedList{};

// Each test gets a private temporary folder with its own SoftHSM config and token directory. The
// fixture loads the library, initialises one token with SO and User PINs, and wraps it in a Token.
// TearDown finalises the module, unloads it and deletes the folder, which removes every token
// created.
class Pkcs11SoftHsm : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in this buffer in place, which is why it is a writable
        // array.
        char pattern[] = "/tmp/zv-softhsm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::create_directory(folder_ / "tokens");
        // The config points SoftHSM's token store into the test folder and keeps only error-level
        // logging.
        std::ofstream(folder_ / "softhsm2.conf") << "directories.tokendir = " << (folder_ / "tokens").string()
                                                 << "\nobjectstore.backend = file\nlog.level = ERROR\n";
        // The variable is set before the library is loaded and initialised, because SoftHSM reads
        // the file named by SOFTHSM2_CONF at that point.
        setenv("SOFTHSM2_CONF", (folder_ / "softhsm2.conf").c_str(), 1);

        // RTLD_LOCAL keeps the module's symbols out of the global namespace, and RTLD_NOW resolves
        // them all up front.
        library_ = dlopen(kSoftHsmPath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        // dlsym returns an untyped pointer, which is cast to C_GetFunctionList's signature to
        // obtain the standard table.
        auto getList = reinterpret_cast<CK_RV (*)(CK_FUNCTION_LIST_PTR_PTR)>(dlsym(library_, "C_GetFunctionList"));
        CK_FUNCTION_LIST_PTR list = nullptr;
        ASSERT_EQ(getList(&list), CKR_OK);
        // The wrapper's FunctionList pairs SoftHSM's standard table with the all-null extended
        // list declared above.
        functions_ = p11::FunctionList(list, g_noExtendedList.data());

        CK_C_INITIALIZE_ARGS args{};
        // CKF_OS_LOCKING_OK lets the module use the operating system's locks. The return code is
        // not checked.
        args.flags = CKF_OS_LOCKING_OK;
        functions_.C_Initialize(&args);
        initialiseToken();
    }

    // library_ is still null if SetUp stopped before dlopen succeeded, so only a loaded library is
    // finalised and closed. The folder is removed in either case.
    void TearDown() override {
        if (library_ != nullptr) {
            functions_.C_Finalize(nullptr);
            dlclose(library_);
        }
        fs::remove_all(folder_);
    }

    // An initialised token with a User PIN, set through the wrapper's initPin.
    void initialiseToken() {
        // A one-element buffer with count 1 fetches just the first slot. Passing CK_FALSE lists
        // slots with or without a token.
        CK_ULONG count = 1;
        CK_SLOT_ID first = 0;
        functions_.C_GetSlotList(CK_FALSE, &first, &count);
        // The label field is 32 bytes, blank-padded and not NUL-terminated.
        CK_UTF8CHAR label[32];
        std::memset(label, ' ', sizeof label);
        std::memcpy(label, "wrapper", 7);
        // This holds kSoPin's characters without the terminator, because C_InitToken takes an
        // explicit length.
        CK_UTF8CHAR soPin[] = {'5', '6', '7', '8'};
        functions_.C_InitToken(first, soPin, sizeof soPin, label);

        // SoftHSM gives an initialised token a new slot id.
        std::array<CK_SLOT_ID, 4> slots{};
        count = slots.size();
        // CK_TRUE lists only slots that hold a token, at most four here.
        functions_.C_GetSlotList(CK_TRUE, slots.data(), &count);
        for (CK_ULONG i = 0; i < count; ++i) {
            CK_TOKEN_INFO info{};
            functions_.C_GetTokenInfo(slots[i], &info);
            // Of the slots holding an initialised token, the last one listed becomes slot_.
            if (info.flags & CKF_TOKEN_INITIALIZED) slot_ = slots[i];
        }
        CK_SLOT_INFO slotInfo{};
        functions_.C_GetSlotInfo(slot_, &slotInfo);
        // The Token is built directly from the slot info, with no Slot object in between.
        token_ = std::make_shared<p11::Token>(functions_, slot_, slotInfo);

        // The SO logs in, sets the User PIN through the wrapper's initPin, and logs out, so every
        // test starts with a public session state.
        p11::Session session = token_->openSession(CKF_RW_SESSION);
        session.login(kSoPin, p11::UserType::So);
        session.initPin(kUserPin);
        session.logout();
    }

    // Creates a session object (CKA_TOKEN false) of class data with the given label, through the
    // raw function table. The return code is ignored, so the handle stays 0 if creation fails.
    CK_OBJECT_HANDLE createDataObject(p11::Session& session, const std::string& label) {
        CK_OBJECT_CLASS dataClass = CKO_DATA;
        CK_BBOOL onToken = CK_FALSE;
        CK_ATTRIBUTE attributes[] = {
            {CKA_CLASS, &dataClass, sizeof dataClass},
            {CKA_TOKEN, &onToken, sizeof onToken},
            {CKA_LABEL, const_cast<char*>(label.data()), label.size()},
        };
        CK_OBJECT_HANDLE handle = 0;
        session.getFunctions().C_CreateObject(session.getHandle(), attributes, 3, &handle);
        return handle;
    }

    fs::path folder_;
    void* library_ = nullptr;
    p11::FunctionList functions_;
    CK_SLOT_ID slot_ = 0;
    std::shared_ptr<p11::Token> token_;
};

}  // namespace

TEST_F(Pkcs11SoftHsm, LoginStateAndPins) {
    p11::Session session = token_->openSession(CKF_RW_SESSION);
    CK_SESSION_INFO info{};
    session.getSessionInfo(info);
    EXPECT_EQ(info.slotID, slot_);
    EXPECT_EQ(info.flags & (CKF_RW_SESSION | CKF_SERIAL_SESSION), CKF_RW_SESSION | CKF_SERIAL_SESSION);
    // Before any login, a read-write session reports the public state.
    EXPECT_EQ(session.getState(), CKS_RW_PUBLIC_SESSION);

    // A wrong PIN comes back as PinIncorrectException.
    EXPECT_THROW(session.login("0000", p11::UserType::User), p11::PinIncorrectException);
    session.login(kUserPin, p11::UserType::User);
    EXPECT_EQ(session.getState(), CKS_RW_USER_FUNCTIONS);
    {
        // Login belongs to the token: a second session is logged in as well.
        p11::Session second = token_->openSession(CKF_RW_SESSION);
        // The second session is closed at the end of this block, and the first stays logged in.
        EXPECT_EQ(second.getState(), CKS_RW_USER_FUNCTIONS);
    }
    session.logout();
    EXPECT_EQ(session.getState(), CKS_RW_PUBLIC_SESSION);

    // The SO replaces the User PIN with 4321, logs out, and the user then logs in with the new
    // PIN.
    session.login(kSoPin, p11::UserType::So);
    EXPECT_EQ(session.getState(), CKS_RW_SO_FUNCTIONS);
    session.initPin("4321");
    session.logout();
    session.login("4321", p11::UserType::User);

    // The maker's calls are refused by a module that lacks them.
    EXPECT_THROW(session.getTokenLabel(), p11::FunctionNotSupportedException);
}

TEST_F(Pkcs11SoftHsm, FindReturnsEveryMatchAndLeavesTheSessionReady) {
    p11::Session session = token_->openSession(CKF_RW_SESSION);
    session.login(kUserPin, p11::UserType::User);
    std::vector<CK_OBJECT_HANDLE> created;
    // Seventy objects carry the searched label and one does not, so the search has to tell them
    // apart.
    for (int i = 0; i < 70; ++i) created.push_back(createDataObject(session, "batch"));
    createDataObject(session, "other");

    const p11::Attributes batchLabel(p11::AttributeOf<AttributeType::Label>("batch"));
    std::vector<p11::Object> found = session.findObjects(batchLabel);
    ASSERT_EQ(found.size(), created.size());
    std::vector<CK_OBJECT_HANDLE> handles;
    for (const p11::Object& object : found) {
        handles.push_back(object.getHandle());
        // Every found Object carries the handle of the session that searched.
        EXPECT_EQ(object.getSessionHandle(), found.front().getSessionHandle());
    }
    // Both lists are sorted because the test assumes nothing about the order in which the module
    // returns handles.
    std::sort(handles.begin(), handles.end());
    std::sort(created.begin(), created.end());
    EXPECT_EQ(handles, created);

    // A search left open would make the next one fail.
    EXPECT_EQ(session.findObjects(p11::Attributes()).size(), 71u);

    // After every batch object is destroyed, a second destroy of the same handle is reported as
    // ObjectHandleInvalidException.
    for (CK_OBJECT_HANDLE handle : created) session.destroyObject(handle);
    EXPECT_TRUE(session.findObjects(batchLabel).empty());
    EXPECT_THROW(session.destroyObject(created.front()), p11::ObjectHandleInvalidException);
}

TEST_F(Pkcs11SoftHsm, KeyAttributesReadWithoutTheHiddenOnes) {
    p11::Session session = token_->openSession(CKF_RW_SESSION);
    session.login(kUserPin, p11::UserType::User);

    // The test asks for a 1024-bit RSA key pair with public exponent 65537, given as the
    // big-endian bytes 1, 0, 1.
    CK_MECHANISM mechanism{CKM_RSA_PKCS_KEY_PAIR_GEN, nullptr, 0};
    CK_ULONG bits = 1024;
    CK_BYTE exponent[] = {1, 0, 1};
    CK_BBOOL yes = CK_TRUE, no = CK_FALSE;
    CK_ATTRIBUTE publicTemplate[] = {
        {CKA_TOKEN, &no, 1}, {CKA_MODULUS_BITS, &bits, sizeof bits}, {CKA_PUBLIC_EXPONENT, exponent, 3}};
    // The private key is a session object, private and sensitive, so its secret parts cannot be
    // read.
    CK_ATTRIBUTE privateTemplate[] = {{CKA_TOKEN, &no, 1}, {CKA_PRIVATE, &yes, 1}, {CKA_SENSITIVE, &yes, 1}};
    CK_OBJECT_HANDLE publicKey = 0, privateKey = 0;
    // The pair is generated through the raw function table, and the return code is not checked.
    session.getFunctions().C_GenerateKeyPair(session.getHandle(), &mechanism, publicTemplate, 3, privateTemplate, 3,
                                             &publicKey, &privateKey);
    const CK_SESSION_HANDLE handle = session.getHandle();
    const p11::Object key(session.getFunctions(), handle, privateKey);

    // The request mixes readable attributes, the sensitive PrivateExponent, a maker attribute
    // SoftHSM does not know, and attributes left unset. getAttributes leaves out the refused ones
    // instead of failing the whole read.
    const p11::Attributes read = key.getAttributes({AttributeType::PrivateExponent, AttributeType::Class,
                                                    AttributeType::Sensitive, AttributeType::KeyType,
                                                    AttributeType::VendorPinMinLength, AttributeType::Modulus,
                                                    AttributeType::StartDate, AttributeType::Label});
    EXPECT_EQ(read.get(AttributeType::PrivateExponent), nullptr);    // sensitive
    EXPECT_EQ(read.get(AttributeType::VendorPinMinLength), nullptr);  // unknown to this module
    EXPECT_EQ(read.get<AttributeType::Class>()->value(), p11::ObjectClass::PrivateKey);
    EXPECT_EQ(read.get<AttributeType::KeyType>()->value(), p11::KeyType::Rsa);
    EXPECT_TRUE(read.get<AttributeType::Sensitive>()->value());
    // A 1024-bit modulus is 1024 / 8 = 128 bytes.
    EXPECT_EQ(read.get<AttributeType::Modulus>()->value().size(), 128u);
    // StartDate is read as an optional value, and it is empty because the key was created without
    // one.
    EXPECT_FALSE(read.get<AttributeType::StartDate>()->value().has_value());
    EXPECT_EQ(read.get<AttributeType::Label>()->value(), "");

    // One setAttributes call writes both Label and Id, and the read that follows checks both.
    key.setAttributes(p11::Attributes(p11::AttributeOf<AttributeType::Label>("signing key"),
                                      p11::AttributeOf<AttributeType::Id>(std::vector<CK_BYTE>{0xA, 0xB})));
    const p11::Attributes renamed = key.getAttributes({AttributeType::Label, AttributeType::Id});
    EXPECT_EQ(renamed.get<AttributeType::Label>()->value(), "signing key");
    EXPECT_EQ(renamed.get<AttributeType::Id>()->value(), (std::vector<CK_BYTE>{0xA, 0xB}));

    // The public exponent reads back as the same three bytes passed in the template.
    const p11::Attributes publicRead =
        p11::Object(session.getFunctions(), handle, publicKey).getAttributes({AttributeType::PublicExponent});
    EXPECT_EQ(publicRead.get<AttributeType::PublicExponent>()->value(), (std::vector<CK_BYTE>{1, 0, 1}));
}
