/*
 * Checks platform::replaceFile against a real folder: what it leaves on success, which reason it
 * returns on failure, and whether the old contents survive. The fixture gives a test its own
 * temporary folder; the test builds its files there, calls replaceFile, then reads the folder
 * back, where the entry count exposes a leftover temporary file. Failures come from real refusals
 * by the system: wrong paths, a full device node, a read-only folder and a file-size limit.
 */
#include "platform/OutputFile.h"

#include "platform/tests/OwnFullDevice.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OutputFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorvex-output-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so pattern holds the real folder name
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        // A test may have taken away the write permission, without which remove_all could not
        // delete the entries.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }
    // The names in the folder, to see that no temporary file stays behind.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
    }
    fs::path folder_;
};

TEST_F(OutputFile, ReplacesTheFileALinkNamesAndKeepsItsMode) {
    const fs::path real = folder_ / "real.csv";
    const fs::path link = folder_ / "link.csv";
    { std::ofstream(real) << "old contents, longer than the new"; }
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, link);

    EXPECT_EQ(platform::replaceFile(link.string(), "new"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fileText(real), "new");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const fs::path fresh = folder_ / "fresh.csv";
    // Empty input makes no write call at all, yet the file must still appear.
    EXPECT_EQ(platform::replaceFile(fresh.string(), ""), std::nullopt);
    EXPECT_TRUE(fs::is_regular_file(fresh));
    // The real file, the link and the fresh file; a fourth entry would be a leftover temporary.
    EXPECT_EQ(entries(), 3u);
}

TEST_F(OutputFile, AFailedWriteLeavesTheTargetAsItWas) {
    const fs::path existing = folder_ / "kept.csv";
    { std::ofstream(existing) << "kept"; }
    // The full device is the test's own node: a wrong rename can replace nothing but it.
    const fs::path full = folder_ / "full.csv";
    const std::optional<std::string> noDevice = platform::test_support::makeOwnFullDevice(full);
    fs::create_directory(folder_ / "folder.csv");
    struct Row {
        const char* what;
        fs::path path;
        const char* reason;
    };
    std::vector<Row> rows = {
        {"a missing folder", folder_ / "missing" / "a.csv", "No such file or directory"},
        {"a directory", folder_ / "folder.csv", "Is a directory"},
    };
    if (noDevice)
        std::printf("the full device's case is skipped: %s\n", noDevice->c_str());
    else
        rows.push_back({"a full device", full, "No space left on device"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(platform::replaceFile(row.path.string(), "data"), row.reason);
    }
    if (!noDevice) { // still the device, written in place rather than renamed over
        EXPECT_TRUE(fs::is_character_file(full));
    }
    // kept.csv and folder.csv, plus full.csv when the device could be made.
    EXPECT_EQ(entries(), noDevice ? 2u : 3u); // nothing new beside them

    // A read-only folder binds everyone but root.
    if (geteuid() != 0) {
        // Only the write bit goes: the folder can still be searched, so stat finds kept.csv and
        // the refusal comes from creating the temporary file.
        fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_EQ(platform::replaceFile(existing.string(), "new"), "Permission denied");
        EXPECT_EQ(fileText(existing), "kept");
    }
}

// A write cut short, as on a full disk: here by a file-size limit, in a child process.
TEST_F(OutputFile, AWriteCutShortLeavesTheOldFileAndNoTemporary) {
    const fs::path existing = folder_ / "kept.csv";
    { std::ofstream(existing) << "kept"; }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // the write then fails instead of ending the process
        const rlimit small{3, 3};
        setrlimit(RLIMIT_FSIZE, &small);
        // The first write stores 3 of the 23 bytes and the next, for the other 20, fails with
        // EFBIG; the temporary file exists by then, so its removal is exercised too.
        const auto error = platform::replaceFile(existing.string(), "longer than three bytes");
        // _exit skips the fixture's TearDown in the child, which would delete the folder the
        // parent still inspects.
        _exit(error == std::optional<std::string>("File too large") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fileText(existing), "kept");
    EXPECT_EQ(entries(), 1u);
}

} // namespace
