// Object calls of the backend interface on the running backend: the object
// cache answers as an empty one, and the frame around it checks what it must.
#include "running_backend.h"

#include <gtest/gtest.h>

#include <fstream>

namespace interface_test {
namespace {

using Backend::UserType;

TEST(ObjectCalls, AnswerAsAnEmptyCache) {
    const auto tid = tokenWithSerial(kFlashKey);
    EXPECT_TRUE(Backend::getObjectList(tid).empty());
    EXPECT_THROW(Backend::getObjectList(Backend::getTokenList().back() + 1000), Backend::TokenNotPresentException);

    const auto path = RunningBackend::folders().home() / "export.cer";
    EXPECT_THROW(Backend::getObjectInfo(0), Backend::ObjectNotFoundException);
    EXPECT_THROW(Backend::deleteObject(0), Backend::ObjectNotFoundException);
    EXPECT_THROW(Backend::exportObject(0, path, 0, ""), Backend::ObjectNotFoundException);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ObjectCalls, KeyInformationNeedsTheUserOfThatToken) {
    const auto tid = tokenWithSerial(kFlashKey);
    EXPECT_THROW(Backend::getObjectInfoEx(tid, 0), Backend::NotLoggedInException);
    Backend::login(tid, UserType::Admin, kAdminPin);
    EXPECT_THROW(Backend::getObjectInfoEx(tid, 0), Backend::NotLoggedInException);
    Backend::logout(tid);
    Backend::login(tid, UserType::User, kUserPin);
    EXPECT_THROW(Backend::getObjectInfoEx(tid, 0), Backend::ObjectNotFoundException);
    EXPECT_THROW(Backend::getObjectInfoEx(Backend::getTokenList().back() + 1000, 0),
                 Backend::TokenNotPresentException);
    Backend::logout(tid);
}

TEST(ForeignObjects, AreLookedForOnlyWhereTheyCannotBeListed) {
    const auto tid = tokenWithSerial(kFlashKey);
    // PKCS#11 objects are always listed.
    EXPECT_FALSE(Backend::hasForeignObjects(0, tid));
    EXPECT_FALSE(Backend::hasForeignObjects(1, tid));
    EXPECT_THROW(Backend::hasForeignObjects(1, Backend::getTokenList().back() + 1000),
                 Backend::TokenNotPresentException);
    // Neither listed nor checkable: a typed failure, not a crash.
    EXPECT_THROW(Backend::hasForeignObjects(2, tid), Backend::IncorrectInputDataException);
}

TEST(ObjectImport, FailuresComeFromTheFirstRun) {
    const auto folder = RunningBackend::folders().home();
    const auto missing = Backend::createObjectImportManager(123456, folder / "missing.pem");
    ASSERT_NE(missing, nullptr);
    EXPECT_THROW(missing->run(), Backend::FileSystemErrorException);

    std::ofstream(folder / "garbage.pem") << "neither a certificate nor a container";
    const auto garbage = Backend::createObjectImportManager(tokenWithSerial(kFlashKey), folder / "garbage.pem");
    EXPECT_THROW(garbage->run(), Backend::DecodeErrorException);
    // The failed step stays current.
    EXPECT_THROW(garbage->run(), Backend::DecodeErrorException);
}

}  // namespace
}  // namespace interface_test
