// quillmoor-mcp: what an assistant starts as its protocol server over standard input and
// output. It knows nothing of the protocol: it finds Quillmoor's assistant socket, starts the
// app when nothing listens there, checks that the socket is this user's, introduces itself
// with the program that started it, and then copies bytes unchanged both ways until either
// side ends. Plain C++ and POSIX; it links only the channel's path rule.
//
// Assistant apps often start it with a handful of variables (HOME, PATH, USER and the like):
// without a display among them, the app is started with the desktop session's environment,
// as the user's service manager keeps it.

#include "channel/AssistantChannel.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef QUILLMOOR_INSTALL_BINDIR
#define QUILLMOOR_INSTALL_BINDIR "/usr/local/bin"
#endif

namespace {

constexpr std::size_t bufferSize = 65536;
constexpr int launchTries = 120;
constexpr useconds_t launchPause = 250000;

[[noreturn]] void finish(int status)
{
    // Straight out: the other copying thread may still be inside a read.
    ::_exit(status);
}

bool writeAll(int descriptor, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

[[noreturn]] void fail(const std::string &message)
{
    const std::string line = "quillmoor-mcp: " + message + '\n';
    (void)writeAll(STDERR_FILENO, line.data(), line.size());
    finish(1);
}

// The target of a /proc link; empty when it can't be read.
std::string linkTarget(const std::string &link)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || std::size_t(length) >= sizeof target)
        return {};
    return std::string(target, std::size_t(length));
}

bool isUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2
            : lead >= 0xE0 && lead < 0xF0                                       ? 3
            : lead >= 0xF0 && lead < 0xF5                                       ? 4
                                                                                : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        const auto second = static_cast<unsigned char>(length > 1 ? text[i + 1] : 0);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0)
            || (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
            return false;
        i += length;
    }
    return true;
}

// The relay's first line: which program started it, for the approvals bound to it. A path
// that isn't UTF-8 can't be JSON text and counts as unreadable.
std::string hello(const std::string &program)
{
    std::string line = R"({"program":")";
    if (isUtf8(program)) {
        for (const char c : program) {
            if (c == '"' || c == '\\') {
                line += '\\';
                line += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                line += escaped;
            } else {
                line += c;
            }
        }
    }
    return line + R"(","quillmoor_relay":1})" "\n";
}

// One connection attempt; none when nothing accepts.
std::optional<int> connectTo(const std::string &path)
{
    const std::optional<AssistantChannel::Address> address = AssistantChannel::address(path);
    if (!address)
        fail("the socket path is too long: " + path);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return std::nullopt;
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&address->address), address->length) != 0) {
        ::close(socket);
        return std::nullopt;
    }
    return socket;
}

// The quillmoor beside this program, else the installed one.
std::string appPath()
{
    const std::string self = linkTarget("/proc/self/exe");
    if (const std::size_t slash = self.rfind('/'); slash != std::string::npos) {
        const std::string beside = self.substr(0, slash + 1) + "quillmoor";
        if (::access(beside.c_str(), F_OK) == 0)
            return beside;
    }
    return QUILLMOOR_INSTALL_BINDIR "/quillmoor";
}

// Variables that tell a graphical app where its windows go.
constexpr std::string_view displayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
// How long the service manager may take to list the session's environment.
constexpr int sessionQueryMs = 5000;

bool hasDisplay(const AssistantChannel::Environment &environment)
{
    for (const std::string_view name : displayVariables) {
        const auto found = environment.find(name);
        if (found != environment.end() && !found->second.empty())
            return true;
    }
    return false;
}

// The one-letter C escapes and the characters they stand for.
constexpr std::string_view escapeLetters = "ntrabfv";
constexpr std::string_view escapedCharacters = "\n\t\r\a\b\f\v";

// One value as the service manager lists it: plain, or $'…' with C escapes for values
// holding blanks, quotes or control characters.
std::string unquoted(std::string_view value)
{
    if (!value.starts_with("$'") || !value.ends_with('\'') || value.size() < 3)
        return std::string(value);
    value = value.substr(2, value.size() - 3);
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        const char escaped = value[++i];
        if (const std::size_t letter = escapeLetters.find(escaped);
            letter != std::string_view::npos) {
            result += escapedCharacters[letter];
        } else if (escaped == 'x' && i + 2 < value.size()
            && std::isxdigit(static_cast<unsigned char>(value[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
            result += char(std::stoi(std::string(value.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else if (escaped == 'x') {
            result += "\\x";
        } else {
            result += escaped;
        }
    }
    return result;
}

// "KEY=VALUE" lines into variables; lines without a name are skipped.
AssistantChannel::Environment parsedEnvironment(std::string_view text)
{
    AssistantChannel::Environment result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t equals = line.find('=');
        if (equals == 0 || equals == std::string_view::npos)
            continue;
        result.insert_or_assign(
            std::string(line.substr(0, equals)), unquoted(line.substr(equals + 1)));
    }
    return result;
}

std::vector<std::string> environmentLines(const AssistantChannel::Environment &environment)
{
    std::vector<std::string> lines;
    for (const auto &[name, value] : environment)
        lines.push_back(name + '=' + value);
    return lines;
}

std::vector<char *> pointers(std::vector<std::string> &texts)
{
    std::vector<char *> result;
    for (std::string &text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// The user's desktop session environment as `systemctl --user show-environment` lists it
// (found on PATH); empty when there is no service manager to ask or it doesn't answer in time.
AssistantChannel::Environment sessionEnvironment(const AssistantChannel::Environment &own)
{
    AssistantChannel::Environment asking = own;
    // The service manager is reached through the runtime folder, which a bare environment
    // doesn't name.
    if (!asking.contains(std::string_view("XDG_RUNTIME_DIR"))) {
        if (const std::optional<std::string> runtime = AssistantChannel::ownRuntimeFolder())
            asking.emplace("XDG_RUNTIME_DIR", *runtime);
    }
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments {"systemctl", "--user", "show-environment"};
    std::vector<std::string> variables = environmentLines(asking);
    std::vector<char *> argumentList = pointers(arguments);
    std::vector<char *> variableList = pointers(variables);
    // Found on the PATH the relay was given.
    pid_t child = 0;
    const int error = ::posix_spawnp(
        &child, "systemctl", &actions, nullptr, argumentList.data(), variableList.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (error != 0) {
        ::close(output[0]);
        return {};
    }
    std::string text;
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(sessionQueryMs);
    bool complete = false;
    while (!complete) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now())
                              .count();
        struct pollfd ready
        {
            output[0], POLLIN, 0
        };
        if (left <= 0 || ::poll(&ready, 1, int(left)) <= 0)
            break;
        char buffer[4096];
        const ssize_t count = ::read(output[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            complete = count == 0;
        else
            text.append(buffer, std::size_t(count));
    }
    ::close(output[0]);
    if (!complete)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return parsedEnvironment(text);
}

// What the app is started with: the relay's own environment, and when that names no display,
// the desktop session's beneath it (the relay's own values win, the display comes from the
// session). Fails when neither says where a window could go.
AssistantChannel::Environment appEnvironment(const AssistantChannel::Environment &own)
{
    if (hasDisplay(own))
        return own;
    AssistantChannel::Environment merged = sessionEnvironment(own);
    for (const auto &[name, value] : own)
        merged.insert_or_assign(name, value);
    if (!hasDisplay(merged))
        fail("No desktop session was found to open Quillmoor in. Open Quillmoor, then try again.");
    return merged;
}

// Starts the app in a session of its own, minimised and without focus; nothing of it may
// reach the assistant's stream, so its standard streams are /dev/null.
void launchApp(const AssistantChannel::Environment &environment)
{
    const std::string app = appPath();
    std::vector<std::string> variables = environmentLines(appEnvironment(environment));
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    ::posix_spawn_file_actions_init(&actions);
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        ::posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    std::vector<std::string> arguments {app, "--background"};
    std::vector<char *> argumentList = pointers(arguments);
    std::vector<char *> variableList = pointers(variables);
    pid_t child = 0;
    const int error = ::posix_spawn(
        &child, app.c_str(), &actions, &attributes, argumentList.data(), variableList.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (error == ENOENT || error == EACCES)
        fail("Quillmoor isn't installed, or couldn't be opened.");
    if (error != 0)
        fail(std::string("Quillmoor couldn't be opened: ") + std::strerror(error));
}

// Standard input to the socket. Its end only shuts the socket's sending side, so that replies
// still in flight reach the assistant.
void copyUpstream(int socket)
{
    static char buffer[bufferSize];
    while (true) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            ::shutdown(socket, SHUT_WR);
            return;
        }
        if (!writeAll(socket, buffer, std::size_t(count)))
            finish(0);
    }
}

[[noreturn]] void copyDownstream(int socket)
{
    static char buffer[bufferSize];
    while (true) {
        const ssize_t count = ::read(socket, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0 || !writeAll(STDOUT_FILENO, buffer, std::size_t(count)))
            finish(0);
    }
}

} // namespace

int main()
{
    // Read first, while the program that started the relay surely still runs.
    const std::string program = linkTarget("/proc/" + std::to_string(::getppid()) + "/exe");
    std::signal(SIGPIPE, SIG_IGN);

    const AssistantChannel::Environment environment = AssistantChannel::processEnvironment();
    const AssistantChannel::Location location = AssistantChannel::socketPath(environment);
    if (!location.found())
        fail(location.problem);
    const std::string &path = location.path;

    std::optional<int> socket = connectTo(path);
    if (!socket) {
        // A socket named by the environment belongs to whoever set it: nothing to launch.
        if (environment.contains(AssistantChannel::socketVariable))
            fail("nothing is listening at " + path);
        launchApp(environment);
        for (int attempt = 0; attempt < launchTries && !socket; ++attempt) {
            ::usleep(launchPause);
            socket = connectTo(path);
        }
        if (!socket)
            fail("Quillmoor didn't answer. Open it, and check Settings \u203A AI.");
    }

    // Another user's socket at our path would read everything the assistant sends.
    ucred server {};
    socklen_t length = sizeof server;
    if (::getsockopt(*socket, SOL_SOCKET, SO_PEERCRED, &server, &length) != 0 || length != sizeof server
        || server.uid != ::geteuid())
        fail("the socket at " + path + " belongs to another user");

    const std::string introduction = hello(program);
    if (!writeAll(*socket, introduction.data(), introduction.size()))
        finish(0);
    std::thread(copyUpstream, *socket).detach();
    copyDownstream(*socket);
}
