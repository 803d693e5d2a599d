/*
 * Works out where the assistant's Unix socket lies and turns that path into a socket address.
 * socketPath takes the first choice that applies: the configured path, the XDG runtime folder, the
 * user's folder under the given runtime parent, then a private folder in /tmp. A Location carries
 * either a path or a sentence saying why there is none, and that sentence is passed up unchanged.
 * address is a separate last step, as a path found this way can still be unfit for a socket.
 */
#include "channel/AssistantChannel.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

namespace AssistantChannel {

Environment processEnvironment()
{
    Environment result;
    // Splits at the first equals sign, so "A=b=c" gives A the value "b=c"; an entry without one is
    // skipped.
    for (char **entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string_view::npos)
            result.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return result;
}

std::string FolderProblem::sentence(std::string_view path) const
{
    const std::string quoted = "\u201C" + std::string(path) + "\u201D";
    switch (kind) {
    case Kind::cannotMake:
        return "The folder " + quoted + " couldn't be made: " + std::strerror(error) + '.';
    case Kind::cannotRead:
        return "The folder " + quoted + " couldn't be read: " + std::strerror(error) + '.';
    case Kind::notPrivate:
        // This kind comes from a check, not a failed call, so it has no errno text to add.
        break;
    }
    return "The folder " + quoted + " isn't private to you.";
}

std::optional<FolderProblem> ensurePrivateFolder(const std::string &path)
{
    // A folder that exists already is no failure here, but it has to pass the same checks below as
    // a new one.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return FolderProblem {FolderProblem::Kind::cannotMake, errno};
    struct stat info
    {
    };
    // lstat doesn't follow a symbolic link, so a link in the folder's place fails the directory
    // test even if it leads to a directory.
    if (::lstat(path.c_str(), &info) != 0)
        return FolderProblem {FolderProblem::Kind::cannotRead, errno};
    // The mode must be exactly 0700, special bits included: 0755 and 01700 are both refused, and
    // an existing folder's mode is reported, not changed.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 07777) != 0700)
        return FolderProblem {FolderProblem::Kind::notPrivate};
    return std::nullopt;
}

Location privateFolder(const std::string &path)
{
    if (const std::optional<FolderProblem> problem = ensurePrivateFolder(path))
        return {{}, problem->sentence(path)};
    return {path + '/', {}};
}

std::string fallbackFolder()
{
    return "/tmp/quillmoor-" + std::to_string(::geteuid());
}

std::optional<std::string> ownRuntimeFolder(std::string_view parent)
{
    std::string path(parent);
    if (!path.ends_with('/'))
        path += '/';
    path += std::to_string(::geteuid());
    struct stat info
    {
    };
    // Nothing is created here. Any group or other permission rules the folder out, while the
    // owner's own bits aren't looked at.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 077) != 0)
        return std::nullopt;
    return path;
}

Location userTemporaryDirectory(const Environment &environment, std::string_view runtimeParent)
{
    // A relative runtime folder is invalid and ignored, as its convention says.
    const auto runtime = environment.find(std::string_view("XDG_RUNTIME_DIR"));
    if (runtime != environment.end() && runtime->second.starts_with('/')) {
        const std::string &folder = runtime->second;
        return {folder.ends_with('/') ? folder : folder + '/', {}};
    }
    if (const std::optional<std::string> own = ownRuntimeFolder(runtimeParent))
        return {*own + '/', {}};
    // Only this last choice may create a folder, and only it can end in a problem.
    return privateFolder(fallbackFolder());
}

Location socketPath(const Environment &environment, std::string_view runtimeParent)
{
    const auto configured = environment.find(socketVariable);
    // A variable set to nothing counts as unset.
    if (configured != environment.end() && !configured->second.empty())
        return {configured->second, {}};
    Location folder = userTemporaryDirectory(environment, runtimeParent);
    if (folder.found())
        folder.path += helperIdentifier;
    return folder;
}

std::optional<Address> address(std::string_view path)
{
    if (path.empty() || path.size() > maximumPathBytes
        || path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    Address result {};
    result.address.sun_family = AF_UNIX;
    std::memcpy(result.address.sun_path, path.data(), path.size());
    // The length counts the closing zero byte, which the zeroed result already holds: "/tmp/a"
    // adds 7 to the offset. maximumPathBytes must therefore stay below the size of sun_path.
    result.length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return result;
}

} // namespace AssistantChannel
