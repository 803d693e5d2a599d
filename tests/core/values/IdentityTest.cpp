/*
 * Checks where the data directory is placed below XDG_DATA_HOME, and the error when the folder
 * above it cannot be made. The fixture saves the variable before each test and restores it
 * afterwards. Each test sets its own value before it asks for the directory.
 */
#include "core/values/Identity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Points the user's data folder at a folder of the test's own, and back afterwards.
class Identity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_saved = qgetenv("XDG_DATA_HOME");
        // An unset variable reads as an empty array just like an empty one, so this flag is what
        // lets TearDown unset it again.
        m_wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    }

    void TearDown() override
    {
        if (m_wasSet)
            qputenv("XDG_DATA_HOME", m_saved);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    QTemporaryDir m_root;
    QByteArray m_saved;
    bool m_wasSet = false;
};

TEST_F(Identity, data_directory_is_named_by_the_bundle_identifier)
{
    const QString dataHome = m_root.filePath(QStringLiteral("missing/share"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));

    // The leading :: reaches the class under test; the bare name here means the fixture.
    const QString directory = ::Identity::defaultDataDirectory();

    EXPECT_EQ(directory, dataHome + QStringLiteral("/com.brell.brindle"));
    EXPECT_TRUE(QDir(dataHome).exists()) << "the data folder is created";
    EXPECT_FALSE(QDir(directory).exists()) << "the data directory is not";
}

TEST_F(Identity, reports_a_data_folder_that_cannot_be_created)
{
    QFile blocker(m_root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path below a regular file cannot become a folder, even for root.
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName() + QStringLiteral("/share")));

    try {
        (void)::Identity::defaultDataDirectory();
        FAIL() << "no error";
    } catch (const ::Identity::Error &error) {
        EXPECT_TRUE(error.message().contains(blocker.fileName())) << error.message().toStdString();
    }
}

} // namespace
