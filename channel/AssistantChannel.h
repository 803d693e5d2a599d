#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>

// Where the app listens for assistants, as both the app and quillmoor-mcp work it out: the
// two executables must find the same socket file without talking to each other first. Plain
// C++ and POSIX only, so that the relay links nothing else. Every function may be called from
// any thread.
namespace AssistantChannel {

// Overrides the socket path when set and not empty.
inline constexpr std::string_view socketVariable = "QUILLMOOR_ASSISTANT_SOCKET";
// The socket's file name in the per-user folder.
inline constexpr std::string_view helperIdentifier = "com.brell.brindle.mcp";
// The relay's file name beside the app.
inline constexpr std::string_view helperName = "quillmoor-mcp";
// A Linux socket address holds 108 path bytes, the last one for the terminating NUL.
inline constexpr std::size_t maximumPathBytes = sizeof(sockaddr_un::sun_path) - 1;
// What the app says when address() gives none for a long path.
inline constexpr std::string_view pathTooLong = "The socket path is too long.";

// Variable names to values, as the process has them.
using Environment = std::map<std::string, std::string, std::less<>>;
[[nodiscard]] Environment processEnvironment();

// A path, or why there is none: exactly one of the two is not empty.
struct Location
{
    std::string path;
    std::string problem;

    [[nodiscard]] bool found() const { return problem.empty(); }
};

// Why a private folder can't be used.
struct FolderProblem
{
    enum class Kind { cannotMake, cannotRead, notPrivate };

    Kind kind;
    int error = 0; // errno for cannotMake and cannotRead

    // "The folder “/tmp/quillmoor-1000” isn't private to you." and the like.
    [[nodiscard]] std::string sentence(std::string_view path) const;
};

// Creates `path` with mode 0700 when it is missing (its parent must exist), then checks it
// with lstat: a directory, not a link, owned by the effective user, mode exactly 0700.
// Anything else may be another user's trap, a link to elsewhere or a folder others can fill.
[[nodiscard]] std::optional<FolderProblem> ensurePrivateFolder(const std::string &path);

// `path` followed by "/" once ensurePrivateFolder accepted it; else only the reason why not.
[[nodiscard]] Location privateFolder(const std::string &path);

// "/tmp/quillmoor-<uid>": the private folder used where the session has no runtime folder.
[[nodiscard]] std::string fallbackFolder();

// Where the login manager makes each user's runtime folder, named by the user id.
inline constexpr std::string_view runtimeFolders = "/run/user";

// `parent`/<uid> when it is a directory, not a link, owned by the effective user and closed
// to everyone else; none otherwise. Nothing is made.
[[nodiscard]] std::optional<std::string> ownRuntimeFolder(std::string_view parent = runtimeFolders);

// The per-user folder for sockets and temporary files, ending in "/": XDG_RUNTIME_DIR when
// it is an absolute path (the session made it private); without one, what the user id alone
// gives, so that an assistant's relay started with a bare environment finds the app:
// ownRuntimeFolder(runtimeParent), else privateFolder(fallbackFolder()).
[[nodiscard]] Location userTemporaryDirectory(
    const Environment &environment, std::string_view runtimeParent = runtimeFolders);

// socketVariable's value, exactly as given, when it is not empty; else
// userTemporaryDirectory() followed by helperIdentifier.
[[nodiscard]] Location socketPath(
    const Environment &environment, std::string_view runtimeParent = runtimeFolders);

struct Address
{
    sockaddr_un address;
    socklen_t length; // what bind() and connect() take: the family and the path with its NUL
};

// The address of a socket file at `path`, taken as UTF-8 bytes. None for a path over
// maximumPathBytes bytes ("The socket path is too long."), and none for an empty path or one
// holding a NUL byte, which Linux would read as an abstract address that any local user
// could claim, or as another file.
[[nodiscard]] std::optional<Address> address(std::string_view path);

} // namespace AssistantChannel
