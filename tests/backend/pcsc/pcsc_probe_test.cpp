// Run by CTest once per case with ZV_PCSC_EXPECT telling the outcome the
// library on the path must produce (see CMakeLists.txt beside this file).
#include "backend/source/pcsc_probe.h"

#include "backend/source/exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(PcscProbe, AnswersAsTheLibraryOnThePathDoes) {
    const char* expect = std::getenv("ZV_PCSC_EXPECT");
    ASSERT_NE(expect, nullptr) << "run through CTest";
    if (std::string(expect) == "ok") {
        EXPECT_NO_THROW(Backend::checkPcsc());
        return;
    }
    try {
        Backend::checkPcsc();
        FAIL() << "the probe succeeded";
    } catch (const Backend::BackendException& e) {
        EXPECT_EQ(e.code(), static_cast<int>(Backend::StatusCode::PcscdNotPresent));
    }
}
