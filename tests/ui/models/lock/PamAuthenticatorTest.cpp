/*
 * Checks password authentication through PAM against a private service whose auth line is chosen
 * per test, so the outcome does not depend on the user's real password. The table goes through the
 * awaitable call, while the remaining tests use the blocking call and the helpers around it.
 */
#include "ui/models/lock/PamAuthenticator.h"

#include "tests/ui/models/lock/PamTesting.h"

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

using PamTesting::kChecker;
using PamTesting::PamConfig;

// Table rows print as their name.
using ::PrintTo;

using Code = AuthenticationResult::Error::Code;

struct Row
{
    const char *name;
    const char *authLine;
    const char *password;
    bool succeeds;
    std::optional<Code> code; // of a failure
};

// The checker rows differ only in the password: "secret" passes, "Secret" fails by the case of one
// letter, and an empty password must count as a mismatch rather than another kind of error.
const Row kRows[] = {
    {"permit_accepts_anything", "auth required pam_permit.so", "anything", true, {}},
    {"deny_refuses_as_a_mismatch", "auth required pam_deny.so", "secret", false, Code::failed},
    {"right_password_reaches_the_module", kChecker, "secret", true, {}},
    {"wrong_password_is_refused", kChecker, "Secret", false, Code::failed},
    {"empty_password_is_refused", kChecker, "", false, Code::failed},
};

class PamAuthenticatorTable : public ::testing::TestWithParam<Row>
{
};

TEST_P(PamAuthenticatorTable, answers_as_the_service_decides)
{
    const Row &row = GetParam();
    const PamConfig config(row.authLine);
    const PamAuthenticator pam = config.authenticator();

    const AuthenticationResult result = QCoro::waitFor(pam.authenticate(row.password));

    ASSERT_EQ(result.succeeded(), row.succeeds)
        << (result.error ? result.error->description.toStdString() : std::string());
    // Set only in rows that fail. The assertion above has already stopped the test on an
    // unexpected success, so the error exists here.
    if (row.code) {
        EXPECT_EQ(int(result.error->code), int(*row.code));
    }
}

INSTANTIATE_TEST_SUITE_P(Services, PamAuthenticatorTable, ::testing::ValuesIn(kRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PamAuthenticator, wipes_the_password_after_use)
{
    const PamConfig config("auth required pam_permit.so");
    // A named variable, because the call empties the caller's own array and the check below looks
    // at it.
    QByteArray password("secret");

    const AuthenticationResult result = config.authenticator().authenticateBlocking(password);

    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(password.isEmpty());
}

TEST(PamAuthenticator, can_authenticate_with_a_readable_service)
{
    const PamConfig config("auth required pam_permit.so");

    EXPECT_TRUE(config.authenticator().canAuthenticate());
    EXPECT_FALSE(PamAuthenticator::currentUserName().isEmpty());
}

TEST(PamAuthenticator, uses_the_packaged_service_only_when_installed)
{
    // The expectation is taken from the machine itself, so the test holds with or without the
    // package installed.
    const bool packaged = QFile::exists(QStringLiteral("/etc/pam.d/quillmoor"));

    EXPECT_EQ(PamAuthenticator::defaultService(),
        packaged ? QStringLiteral("quillmoor") : QStringLiteral("other"));
}

} // namespace
