/*
 * Tests that the settings manager loads and saves its two flags in config.json under
 * HOME/.config/zvcontrolcenter, and logs every failure. The fixture points HOME at a fresh
 * temporary folder for each test and collects each logged text in logged_, so tests can write or
 * break the file before constructing a SettingsManager and then check the flags, the file text and
 * the log. TearDown restores HOME and removes the folder.
 */
#include "backend/source/config/settings_manager.h"

#include "backend/log.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One fixture instance serves one test, so home_, oldHome_ and logged_ never carry over between
// tests.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so parallel runs and different
        // tests never share a folder.
        home_ = fs::temp_directory_path() / ("zv-settings-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left in the folder by an earlier run with the same process id and test
        // name.
        fs::remove_all(home_);
        fs::create_directories(home_);
        // HOME may be unset; oldHome_ then stays empty and TearDown unsets HOME instead of
        // restoring it.
        if (const char* old = std::getenv("HOME")) oldHome_ = old;
        ::setenv("HOME", home_.c_str(), 1);
        // The sink captures this fixture, so TearDown must remove it before the fixture is
        // destroyed.
        Backend::setLogSink([this](std::string_view text, const std::source_location&) { logged_.emplace_back(text); });
    }
    void TearDown() override {
        Backend::setLogSink({});
        if (oldHome_) ::setenv("HOME", oldHome_->c_str(), 1); else ::unsetenv("HOME");
        fs::remove_all(home_);
    }

    // The path the manager is expected to use, built from home_ the same way HOME is set.
    fs::path file() const { return home_ / ".config" / "zvcontrolcenter" / "config.json"; }
    void writeFile(const std::string& text) const {
        fs::create_directories(file().parent_path());
        std::ofstream(file()) << text;
    }
    std::string readFile() const {
        std::ifstream in(file());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path home_;
    std::optional<std::string> oldHome_;
    std::vector<std::string> logged_;
};

}  // namespace

// Without a file both flags read false and nothing is written until a setter runs.
TEST_F(SettingsTest, NoFileStartsOffAndRestoreStateCreatesIt) {
    SettingsManager settings;
    EXPECT_FALSE(settings.getRestoreState());
    EXPECT_FALSE(settings.getControlMode());
    EXPECT_FALSE(fs::exists(file()));

    settings.setRestoreState(true);
    // The expected text fixes the format: four-space indent, control_mode before restore_state,
    // and no trailing newline.
    EXPECT_EQ(readFile(), "{\n    \"control_mode\": false,\n    \"restore_state\": true\n}");
    EXPECT_TRUE(logged_.empty());
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
}

// While restore_state is off, setControlMode changes only the value in memory; turning
// restore_state on writes that value too.
TEST_F(SettingsTest, ControlModeIsSavedOnlyWhileRestoreStateIsOn) {
    SettingsManager settings;
    settings.setControlMode(true);
    EXPECT_TRUE(settings.getControlMode());
    EXPECT_FALSE(fs::exists(file()));

    settings.setRestoreState(true);
    EXPECT_EQ(nlohmann::json::parse(readFile())["control_mode"], true);
    settings.setControlMode(false);
    EXPECT_EQ(nlohmann::json::parse(readFile())["control_mode"], false);

    // A second manager reads the file written above: restore true, control false.
    SettingsManager reloaded;
    EXPECT_TRUE(reloaded.getRestoreState());
    EXPECT_FALSE(reloaded.getControlMode());
}

// Each row sets file text, the expected flags and the expected log. control_mode is read only when
// restore_state is true, and malformed JSON (empty, trailing comma, comment) leaves both flags
// false with one log line.
TEST_F(SettingsTest, ReadingTable) {
    struct Row {
        const char* text;
        bool restore, control;
        std::vector<std::string> log;
    };
    const std::vector<Row> rows = {
        {R"({"restore_state": false, "control_mode": true})", false, false, {}},
        {R"({"restore_state": true, "control_mode": true, "other": [1]})", true, true, {}},
        {R"({"restore_state": true})", true, false, {}},
        {R"({})", false, false, {}},
        {R"({"control_mode": 5})", false, false, {}},  // not looked at while restore is off
        {"", false, false, {"config.json parsing failed."}},
        {R"({"restore_state": true,})", false, false, {"config.json parsing failed."}},
        {"// comment\n{\"restore_state\": true}", false, false, {"config.json parsing failed."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The log is cleared on each row, so each row's expected log covers only its own
        // construction.
        logged_.clear();
        writeFile(row.text);
        SettingsManager settings;
        EXPECT_EQ(settings.getRestoreState(), row.restore);
        EXPECT_EQ(settings.getControlMode(), row.control);
        EXPECT_EQ(logged_, row.log);
    }
}

// The path opens but cannot be read: a folder stands where the file should.
TEST_F(SettingsTest, UnreadableFileIsLoggedAndChangesNothing) {
    // This makes config.json itself a directory, so opening it as a file fails.
    fs::create_directories(file());
    SettingsManager settings;
    EXPECT_FALSE(settings.getRestoreState());
    EXPECT_FALSE(settings.getControlMode());
    EXPECT_EQ(logged_, std::vector<std::string>{"Cannot open config.json file."});
}

// Each text parses as JSON but holds the wrong type, so the constructor throws instead of logging.
// This includes a string control_mode once restore_state is true.
TEST_F(SettingsTest, WrongJsonTypesFailConstruction) {
    for (const char* text : {"[true]", R"({"restore_state": 1})", R"({"restore_state": true, "control_mode": "yes"})"}) {
        SCOPED_TRACE(text);
        writeFile(text);
        EXPECT_THROW(SettingsManager{}, nlohmann::json::type_error);
    }
}

TEST_F(SettingsTest, UnwritableLocationsAreLoggedAndLeaveNothing) {
    fs::create_directories(home_ / ".config");
    std::ofstream(home_ / ".config" / "zvcontrolcenter") << "a file, not a folder";
    SettingsManager settings;
    settings.setRestoreState(true);
    EXPECT_EQ(logged_, std::vector<std::string>{"Cannot create directory for config.json."});

    fs::remove(home_ / ".config" / "zvcontrolcenter");
    fs::create_directories(file());  // a folder where the file should be
    logged_.clear();
    settings.setRestoreState(true);
    EXPECT_EQ(logged_, std::vector<std::string>{"Cannot open config.json for writing."});
    // The failed write leaves the folder in place and writes nothing over it.
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(SettingsTest, HomeUnsetOrEmpty) {
    ::unsetenv("HOME");
    {
        SettingsManager settings;
        settings.setRestoreState(true);
        EXPECT_TRUE(settings.getRestoreState());
        // The path lookup fails both at construction and at the save, hence two identical lines.
        // The flag is still kept in memory.
        EXPECT_EQ(logged_, (std::vector<std::string>{"Cannot get config.json path.", "Cannot get config.json path."}));
    }

    ::setenv("HOME", "", 1);
    // With HOME empty the path becomes relative to the working directory, so the test moves into
    // home_ and looks for the file there.
    const fs::path oldCwd = fs::current_path();
    fs::current_path(home_);
    {
        SettingsManager settings;
        settings.setRestoreState(true);
    }
    EXPECT_TRUE(fs::exists(home_ / ".config" / "zvcontrolcenter" / "config.json"));
    fs::current_path(oldCwd);
}
