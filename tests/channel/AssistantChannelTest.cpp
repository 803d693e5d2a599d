/*
 * Checks how the path of the assistant's socket is chosen, how it becomes a Unix socket address
 * and when a folder counts as private. socketPath gets the environment and the parent of the
 * users' runtime folders as arguments, so most cases run without touching the real ones. The
 * address tests work at the byte limit and bind a real socket there. The folder tests build good
 * and bad folders inside a temporary one and expect either a path or a problem.
 */
#include "channel/AssistantChannel.h"

#include "tests/support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using AssistantChannel::Environment;

// The folder name holds the effective user id, so each user gets a different one.
const std::string kFallbackFolder = "/tmp/quillmoor-" + std::to_string(::geteuid());

struct PathRow
{
    const char *name;
    Environment environment;
    std::string expected; // "{fallback}" stands for the private folder without a runtime folder
};

// GoogleTest finds this by argument type and prints the row's name instead of its raw bytes.
void PrintTo(const PathRow &row, std::ostream *out)
{
    *out << row.name;
}

class SocketPath : public ::testing::TestWithParam<PathRow>
{
};

TEST_P(SocketPath, takes_the_variable_as_given_or_the_shared_file)
{
    std::string expected = GetParam().expected;
    // Swaps only the placeholder, so the file name after it stays: "{fallback}/a" becomes
    // kFallbackFolder + "/a".
    if (expected.starts_with("{fallback}"))
        expected.replace(0, std::strlen("{fallback}"), kFallbackFolder);

    // No runtime folders here: without the variable the fallback folder is the answer.
    const AssistantChannel::Location location
        = AssistantChannel::socketPath(GetParam().environment, "/nonexistent/run/user");

    EXPECT_EQ(location.path, expected);
    EXPECT_EQ(location.problem, "");
}

// Defined above kPathRows, which copies it: globals in one file are initialized from top to
// bottom.
const std::string kVariable(AssistantChannel::socketVariable);

// A variable that isn't empty is used byte for byte, with no trimming, tilde expansion or check
// that it is absolute. An empty one counts as unset. XDG_RUNTIME_DIR is used only when absolute,
// and a slash at its end isn't doubled.
const PathRow kPathRows[] = {
    {"absolute_variable", {{kVariable, "/x/s.sock"}, {"XDG_RUNTIME_DIR", "/run/user/7"}},
        "/x/s.sock"},
    {"relative_variable", {{kVariable, "run/s.sock"}}, "run/s.sock"},
    {"untrimmed_tilde_variable", {{kVariable, " ~/no folder/s "}}, " ~/no folder/s "},
    {"empty_variable", {{kVariable, ""}, {"XDG_RUNTIME_DIR", "/run/user/7"}},
        "/run/user/7/com.brell.brindle.mcp"},
    {"no_variable", {{"XDG_RUNTIME_DIR", "/run/user/7"}}, "/run/user/7/com.brell.brindle.mcp"},
    {"runtime_folder_with_slash", {{"XDG_RUNTIME_DIR", "/run/user/7/"}},
        "/run/user/7/com.brell.brindle.mcp"},
    {"no_runtime_folder", {}, "{fallback}/com.brell.brindle.mcp"},
    {"relative_runtime_folder", {{"XDG_RUNTIME_DIR", "run/user/7"}},
        "{fallback}/com.brell.brindle.mcp"},
};
INSTANTIATE_TEST_SUITE_P(Table, SocketPath, ::testing::ValuesIn(kPathRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AssistantChannel, reads_the_process_environment)
{
    // The name is spelled out here and looked up through kVariable below, so changing the constant
    // alone fails the test. The accented letter shows that the value's bytes pass through
    // unchanged.
    ScopedEnvironment variable("QUILLMOOR_ASSISTANT_SOCKET", "/from/the/process é");

    const Environment environment = AssistantChannel::processEnvironment();

    ASSERT_TRUE(environment.contains(kVariable));
    EXPECT_EQ(environment.at(kVariable), "/from/the/process é");
}

// A path of `bytes` bytes inside `folder`, ending in `tail`.
std::string pathOfLength(const QTemporaryDir &folder, std::size_t bytes, const std::string &tail)
{
    std::string path = QFile::encodeName(folder.path()).toStdString() + '/';
    // Fills the middle with as many letters as are missing: a 9-byte start and a 5-byte tail leave
    // 93 of 107. The start and tail together must not exceed the wanted length, because the
    // subtraction is unsigned and would wrap round.
    path += std::string(bytes - path.size() - tail.size(), 'a');
    return path + tail;
}

TEST(AssistantChannel, address_takes_107_bytes_and_a_real_socket_binds_there)
{
    QTemporaryDir folder;
    const std::string longest = pathOfLength(folder, 107, ".sock");

    const std::optional<AssistantChannel::Address> address = AssistantChannel::address(longest);

    ASSERT_TRUE(address);
    EXPECT_EQ(address->address.sun_family, AF_UNIX);
    // 107 bytes of path plus the terminating zero fill the 108 bytes of sun_path exactly.
    EXPECT_EQ(address->length, offsetof(sockaddr_un, sun_path) + 108);
    EXPECT_EQ(std::string(address->address.sun_path), longest);
    EXPECT_EQ(address->address.sun_path[107], '\0');

    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(
        ::bind(server, reinterpret_cast<const sockaddr *>(&address->address), address->length), 0)
        << std::strerror(errno);
    // Without listening, the connect below would be refused. No accept is needed, as a waiting
    // connection fits in the queue.
    ASSERT_EQ(::listen(server, 1), 0);
    struct stat info
    {
    };
    // Binding would also succeed with a shortened name, so the file is looked up under the full
    // one.
    EXPECT_EQ(::lstat(longest.c_str(), &info), 0) << "the file has the whole name";
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(
        ::connect(client, reinterpret_cast<const sockaddr *>(&address->address), address->length),
        0)
        << std::strerror(errno);
    ::close(client);
    ::close(server);
}

TEST(AssistantChannel, address_refuses_what_names_no_socket_file)
{
    QTemporaryDir folder;
    // 54 two-byte letters: 54 characters, 108 bytes.
    std::string accented;
    for (int i = 0; i < 54; ++i)
        accented += "\u00E9";
    // Drops one two-byte letter and adds a one-byte one: still 54 characters, but 106 + 1 = 107
    // bytes.
    const std::string shorter = accented.substr(2) + "a";

    EXPECT_FALSE(AssistantChannel::address(pathOfLength(folder, 108, ".sock"))) << "108 bytes";
    EXPECT_FALSE(AssistantChannel::address(accented)) << "counted in bytes";
    EXPECT_TRUE(AssistantChannel::address(shorter)) << "107 bytes";
    // On Linux a socket name that starts with a zero byte is abstract and has no file.
    EXPECT_FALSE(AssistantChannel::address("")) << "an abstract address";
    // The explicit length keeps the zero byte inside the string; read as a C string, the path
    // would end at "/tmp/a".
    EXPECT_FALSE(AssistantChannel::address(std::string("/tmp/a\0b", 8))) << "another file";
}

class PrivateFolder : public ::testing::Test
{
protected:
    std::string path(const char *name) const
    {
        return QFile::encodeName(QDir(parent.path()).filePath(QString::fromUtf8(name)))
            .toStdString();
    }

    QTemporaryDir parent;
};

TEST_F(PrivateFolder, is_made_private_and_then_accepted)
{
    const std::string folder = path("made");

    const AssistantChannel::Location made = AssistantChannel::privateFolder(folder);
    // The first call creates the folder, and the second has to accept the one it finds.
    const AssistantChannel::Location again = AssistantChannel::privateFolder(folder);

    EXPECT_EQ(made.path, folder + '/');
    EXPECT_EQ(again.path, folder + '/');
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    // The mask takes in the set-id and sticky bits too, so the mode must be exactly 0700.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(PrivateFolder, gives_only_a_reason_for_an_unsafe_folder)
{
    const std::string open = path("open");
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    // mkdir's mode is cut down by the umask: under 077 the folder would come out as 0700 and be
    // private after all. chmod isn't affected by it.
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    const std::string privateOne = path("private");
    // The link's target is accepted by itself, so the link is refused for being a link.
    ASSERT_TRUE(AssistantChannel::privateFolder(privateOne).found());
    const std::string link = path("link");
    ASSERT_EQ(::symlink(privateOne.c_str(), link.c_str()), 0);
    const std::string file = path("file");
    QFile(QFile::decodeName(QByteArray::fromStdString(file))).open(QIODevice::WriteOnly);

    for (const std::string &unsafe : {open, link, file}) {
        SCOPED_TRACE(unsafe);
        const AssistantChannel::Location location = AssistantChannel::privateFolder(unsafe);
        EXPECT_EQ(location.path, "");
        EXPECT_EQ(location.problem, "The folder \u201C" + unsafe + "\u201D isn't private to you.");
    }
    // Only the last folder of a path is made; a missing parent is reported with the system's
    // reason.
    const AssistantChannel::Location orphan = AssistantChannel::privateFolder(path("no/parent"));
    EXPECT_EQ(orphan.path, "");
    EXPECT_EQ(orphan.problem,
        "The folder \u201C" + path("no/parent")
            + "\u201D couldn't be made: " + std::strerror(ENOENT) + '.');
}

TEST_F(PrivateFolder, refuses_a_folder_owned_by_someone_else)
{
    const std::string foreign = path("foreign");
    // Made private first, so the owner is all that differs from an accepted folder.
    ASSERT_TRUE(AssistantChannel::privateFolder(foreign).found());
    if (::chown(foreign.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "changing the owner needs root";

    EXPECT_FALSE(AssistantChannel::privateFolder(foreign).found());
}

// The app and a relay started with a bare environment must agree on the folder: without
// XDG_RUNTIME_DIR both take the user's runtime folder when it is safely theirs.
TEST_F(PrivateFolder, without_a_runtime_variable_the_users_runtime_folder_is_taken_when_private)
{
    const std::string parentPath = QFile::encodeName(parent.path()).toStdString();
    // Laid out like /run/user, with a folder named after the user id under the parent.
    const std::string own = parentPath + '/' + std::to_string(::geteuid());
    const std::string elsewhere = path("elsewhere");
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const struct
    {
        const char *name;
        std::function<void()> arrange;
        std::string expected;
    } rows[] = {
        {"missing", [] {}, kFallbackFolder + "/com.brell.brindle.mcp"},
        {"open to others",
            [&] {
                ::mkdir(own.c_str(), 0755);
                ::chmod(own.c_str(), 0755);
            },
            kFallbackFolder + "/com.brell.brindle.mcp"},
        {"a link", [&] { ::symlink(elsewhere.c_str(), own.c_str()); },
            kFallbackFolder + "/com.brell.brindle.mcp"},
        {"private", [&] { ::mkdir(own.c_str(), 0700); }, own + "/com.brell.brindle.mcp"},
    };
    // Each round first clears what the last one left: unlink removes a link and rmdir an empty
    // folder, and the call that doesn't fit simply fails.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(own.c_str());
        ::rmdir(own.c_str());
        row.arrange();

        const AssistantChannel::Location bare = AssistantChannel::socketPath({}, parentPath);
        // XDG_RUNTIME_DIR wins whatever state the user's own folder is in.
        const AssistantChannel::Location set
            = AssistantChannel::socketPath({{"XDG_RUNTIME_DIR", "/run/user/7"}}, parentPath);

        EXPECT_EQ(bare.path, row.expected);
        EXPECT_EQ(set.path, "/run/user/7/com.brell.brindle.mcp");
    }
    // Relies on "private" being the last row: it leaves the folder in place with mode 0700, so
    // only the owner changes. Without the right to change owners, this part is passed over.
    if (::chown(own.c_str(), 65534, 65534) == 0) {
        SCOPED_TRACE("another user's");
        EXPECT_EQ(AssistantChannel::socketPath({}, parentPath).path,
            kFallbackFolder + "/com.brell.brindle.mcp");
    }
}

} // namespace
