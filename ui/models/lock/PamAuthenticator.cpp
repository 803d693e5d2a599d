#include "ui/models/lock/PamAuthenticator.h"

#include "core/values/OwnPool.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <security/pam_appl.h>

#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The password check waits behind nothing else the app runs.
QThreadPool &passwordThreads()
{
    static QThreadPool *const threads = OwnPool::made(QStringLiteral("Password checks"), 2);
    return *threads;
}

struct Conversation
{
    const QByteArray *password;
    const std::string *user;
};

char *copyOf(const char *data, size_t size)
{
    char *copy = static_cast<char *>(std::malloc(size + 1));
    if (copy) {
        std::memcpy(copy, data, size);
        copy[size] = '\0';
    }
    return copy;
}

// Answers every hidden prompt with the password and every visible one with the user name;
// informational messages need no answer. PAM frees the answers.
int converse(
    int count, const struct pam_message **messages, struct pam_response **responses, void *data)
{
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    const auto *conversation = static_cast<const Conversation *>(data);
    auto *answers = static_cast<pam_response *>(std::calloc(count, sizeof(pam_response)));
    if (!answers)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            answers[i].resp
                = copyOf(conversation->password->constData(), conversation->password->size());
            break;
        case PAM_PROMPT_ECHO_ON:
            answers[i].resp = copyOf(conversation->user->data(), conversation->user->size());
            break;
        default:
            continue;
        }
        if (!answers[i].resp) {
            for (int j = 0; j < i; ++j) {
                if (answers[j].resp) {
                    explicit_bzero(answers[j].resp, std::strlen(answers[j].resp));
                    std::free(answers[j].resp);
                }
            }
            std::free(answers);
            return PAM_BUF_ERR;
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

void wipe(QByteArray &bytes)
{
    // The bytes come moved from the prompt, so this touches the only copy rather than
    // detaching a fresh one.
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), bytes.size());
    bytes.clear();
}

// PAM's own text is in the system's language and says more about the machine than about
// the password, so the user sees the app's sentences and the system log gets PAM's.
void logPamAnswer(const char *what, int status, pam_handle_t *handle)
{
    syslog(LOG_WARNING, "Quillmoor: %s: %s", what, pam_strerror(handle, status));
}

AuthenticationResult resultOf(int status, pam_handle_t *handle)
{
    if (status == PAM_SUCCESS)
        return AuthenticationResult::success();
    // Modules report a refused password in several ways (pam_exec as a system error).
    logPamAnswer("the password check refused", status, handle);
    return AuthenticationResult::failure(AuthenticationResult::Error::Code::failed);
}

} // namespace

PamAuthenticator::PamAuthenticator()
    : m_service(defaultService())
{ }

PamAuthenticator::PamAuthenticator(QString service, QString configDirectory)
    : m_service(std::move(service))
    , m_configDirectory(std::move(configDirectory))
{ }

QString PamAuthenticator::defaultService()
{
    return QFileInfo::exists(QStringLiteral("/etc/pam.d/quillmoor")) ? QStringLiteral("quillmoor")
                                                                     : QStringLiteral("other");
}

QString PamAuthenticator::currentUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry {};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

bool PamAuthenticator::canAuthenticate() const
{
    const QByteArray user = currentUserName().toLocal8Bit();
    if (user.isEmpty())
        return false;
    const QByteArray service = m_service.toLocal8Bit();
    const QByteArray directory = m_configDirectory.toLocal8Bit();
    const pam_conv conversation {nullptr, nullptr};
    pam_handle_t *handle = nullptr;
    const int status = pam_start_confdir(service.constData(), user.constData(), &conversation,
        directory.isEmpty() ? nullptr : directory.constData(), &handle);
    if (handle)
        pam_end(handle, status);
    return status == PAM_SUCCESS;
}

AuthenticationResult PamAuthenticator::authenticateBlocking(QByteArray &password) const
{
    const std::string user = currentUserName().toStdString();
    if (user.empty()) {
        wipe(password);
        return AuthenticationResult::failure(AuthenticationResult::Error::Code::failed);
    }
    const QByteArray service = m_service.toLocal8Bit();
    const QByteArray directory = m_configDirectory.toLocal8Bit();
    Conversation data {&password, &user};
    const pam_conv conversation {converse, &data};
    pam_handle_t *handle = nullptr;
    int status = pam_start_confdir(service.constData(), user.c_str(), &conversation,
        directory.isEmpty() ? nullptr : directory.constData(), &handle);
    if (status != PAM_SUCCESS) {
        logPamAnswer("the password check couldn't start", status, handle);
        if (handle)
            pam_end(handle, status);
        wipe(password);
        return AuthenticationResult::failure(AuthenticationResult::Error::Code::other,
            QCoreApplication::translate(
                "PamAuthenticator", "Quillmoor couldn't check your password."));
    }
    // An empty password never unlocks, even for an account that has none.
    status = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    AuthenticationResult result = resultOf(status, handle);
    if (handle)
        pam_end(handle, status);
    wipe(password);
    return result;
}

QCoro::Task<AuthenticationResult> PamAuthenticator::authenticate(QByteArray password) const
{
    // Shared so that the worker's copies of the callable hold the one buffer, never a copy
    // of the bytes.
    auto secret = std::make_shared<QByteArray>(std::move(password));
    const PamAuthenticator self = *this;
    QFuture<AuthenticationResult> check = QtConcurrent::run(
        &passwordThreads(), [self, secret]() { return self.authenticateBlocking(*secret); });
    co_return co_await check;
}
