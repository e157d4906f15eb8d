// The CryptoPro package probe against stand-in dpkg and rpm scripts that are
// alone on PATH, never the machine's own package database.
#include "backend/source/providers/package_probe.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kAll =
    "cprocsp-rdr-pcsc-64 cprocsp-rdr-zorvana-64 cprocsp-rdr-cpfkc-64 cprocsp-rdr-cryptoki-64";
// kThree lacks cpfkc, the third package in query order. The expected logs therefore end with that
// query, which shows the probe stops at the first missing package.
const std::string kThree = "cprocsp-rdr-pcsc-64 cprocsp-rdr-zorvana-64 cprocsp-rdr-cryptoki-64";

// dpkg and rpm say whether a symlink to the stub is placed on PATH under that tool's name. The
// package strings reach the stub through ZV_STUB_DPKG and ZV_STUB_RPM, installed is the expected
// result, and queries holds the expected log lines.
struct ProbeCase {
    const char* name;
    bool dpkg;
    bool rpm;
    std::string dpkgPackages;
    std::string rpmPackages;
    bool installed;
    std::vector<std::string> queries;  // in the order they ran
};

// Builds the expected log lines for the first count packages in fixed order, using -s for a tool
// starting with 'd' and -q otherwise. For example, queries("rpm", 2) gives "rpm -q
// cprocsp-rdr-pcsc-64" and "rpm -q cprocsp-rdr-zorvana-64". count must not exceed 4.
std::vector<std::string> queries(const char* tool, int count) {
    static const char* const kPackages[] = {"cprocsp-rdr-pcsc-64", "cprocsp-rdr-zorvana-64", "cprocsp-rdr-cpfkc-64",
                                            "cprocsp-rdr-cryptoki-64"};
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(std::string(tool) + (tool[0] == 'd' ? " -s " : " -q ") + kPackages[i]);
    return lines;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* out) {
    *out << c.name;
}

class PackageProbe : public ::testing::TestWithParam<ProbeCase> {
protected:
    // mkdtemp fills in the XXXXXX of folder. PATH is then set to this directory alone, so only the
    // stub symlinks can be found. The stub logs each call to calls.log in the same directory.
    void SetUp() override {
        char folder[] = "/tmp/zv-probe-test.XXXXXX";
        bin_ = ::mkdtemp(folder);
        const ProbeCase& c = GetParam();
        if (c.dpkg) fs::create_symlink(kStub, bin_ / "dpkg");
        if (c.rpm) fs::create_symlink(kStub, bin_ / "rpm");
        savedPath_ = ::getenv("PATH");
        ::setenv("PATH", bin_.c_str(), 1);
        ::setenv("ZV_STUB_LOG", (bin_ / "calls.log").c_str(), 1);
        ::setenv("ZV_STUB_DPKG", c.dpkgPackages.c_str(), 1);
        ::setenv("ZV_STUB_RPM", c.rpmPackages.c_str(), 1);
    }
    // Only PATH is restored; the ZV_STUB_* variables stay set for the next case.
    void TearDown() override {
        ::setenv("PATH", savedPath_.c_str(), 1);
        fs::remove_all(bin_);
    }
    // If the stub never ran, the log does not exist, the stream fails and the result is empty,
    // which is what NoPackageManager expects.
    std::vector<std::string> calls() const {
        std::ifstream in(bin_ / "calls.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    const fs::path kStub = fs::path(ZV_PROBE_STUBS) / "package-query";
    fs::path bin_;
    std::string savedPath_;
};

TEST_P(PackageProbe, AsksThePackageManagersThatExist) {
    EXPECT_EQ(Backend::cryptoProPackagesInstalled(), GetParam().installed);
    EXPECT_EQ(calls(), GetParam().queries);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, PackageProbe,
    ::testing::Values(
        ProbeCase{"DpkgWithAllFour", true, false, kAll, "", true, queries("dpkg", 4)},
        // The query for the missing package is the last one run.
        ProbeCase{"DpkgMissingOne", true, false, kThree, "", false, queries("dpkg", 3)},
        ProbeCase{"OnlyTheRpmDatabaseHasThem", true, true, "", kAll, true, queries("dpkg", 1) + queries("rpm", 4)},
        // rpm is asked even after dpkg said yes.
        ProbeCase{"BothHaveThem", true, true, kAll, kAll, true, queries("dpkg", 4) + queries("rpm", 4)},
        ProbeCase{"RpmMissingOne", false, true, "", kThree, false, queries("rpm", 3)},
        ProbeCase{"NoPackageManager", false, false, kAll, kAll, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The injected runner takes the command text and returns a system()-style status. When everything
// succeeds, 10 commands run: a dpkg probe and 4 dpkg queries, then an rpm probe and 4 rpm queries.
// That is why index 5 is the rpm probe.
TEST(PackageProbeCommands, AreFixedTextsAndOnlyAFullSuccessCounts) {
    std::vector<std::string> commands;
    const auto everythingSucceeds = [&](const std::string& command) {
        commands.push_back(command);
        return 0;
    };
    EXPECT_TRUE(Backend::cryptoProPackagesInstalled(everythingSucceeds));
    ASSERT_EQ(commands.size(), 10u);
    EXPECT_EQ(commands[0], "command -v dpkg > /dev/null 2>&1");
    EXPECT_EQ(commands[1], "dpkg -s cprocsp-rdr-pcsc-64 > /dev/null 2>&1");
    EXPECT_EQ(commands[5], "command -v rpm > /dev/null 2>&1");
    EXPECT_EQ(commands[9], "rpm -q cprocsp-rdr-cryptoki-64 > /dev/null 2>&1");

    // No shell, a shell killed by a signal, a non-zero exit: never installed.
    for (const int status : {-1, SIGKILL, 1 << 8, 127 << 8}) {
        int runs = 0;
        EXPECT_FALSE(Backend::cryptoProPackagesInstalled([&](const std::string&) {
            ++runs;
            return status;
        })) << status;
        // Two runs per status show that a failed tool probe skips all that tool's package queries,
        // while both tools are still probed.
        EXPECT_EQ(runs, 2) << status;  // the two tool probes only
    }
}

}  // namespace
