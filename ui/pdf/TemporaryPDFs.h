#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>

// Where PDFs handed to other programs (mail attachments, dragged files) wait: each in a new
// folder "pdf-<uuid>" inside a private folder that only this user can enter. The private
// folder is "$XDG_RUNTIME_DIR/com.brell.brindle", or "/tmp/quillmoor-<uid>" without a runtime
// folder; either is created with mode 0700 and refused unless it is a real directory (not a
// link) owned by us with exactly that mode, so nobody else can read or swap the files.
//
// Folders made by this object are removed by removeOwn() (at quit); folders older than a day
// are left-overs of earlier runs and removed by removeStale() (at start). A folder whose file
// was handed to another program (release()) survives the quit and stays a week, since a mail
// app may read its attachments only when the mail is sent.
class TemporaryPDFs
{
public:
    // The private folder is missing, unsafe or cannot be made; message() is the sentence shown.
    class Error : public std::exception
    {
    public:
        explicit Error(QString message);
        [[nodiscard]] QString message() const { return m_message; }
        [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    private:
        QString m_message;
        QByteArray m_what;
    };

    static constexpr std::chrono::hours staleAge {24};
    static constexpr std::chrono::hours handedOverAge {24 * 7};

    // From the environment; see the class comment.
    [[nodiscard]] static QString defaultRoot();

    // Creates `path` (mode 0700, its parent must exist) when it is missing, then checks it
    // with lstat: a directory, not a link, owned by the effective user, mode 0700. Throws Error.
    static void ensurePrivateFolder(const QString &path);

    // The process's instance over defaultRoot(); made, it removes stale folders, and it
    // removes its own when the application quits.
    static TemporaryPDFs &shared();

    explicit TemporaryPDFs(QString root);
    TemporaryPDFs(const TemporaryPDFs &) = delete;
    TemporaryPDFs &operator=(const TemporaryPDFs &) = delete;

    [[nodiscard]] const QString &root() const { return m_root; }

    // A new empty folder "pdf-<uuid>" (mode 0700) in the checked private folder. Throws Error.
    [[nodiscard]] QString makeFolder();

    // The folder holding `file` was handed to another program: removeOwn() leaves it, and
    // removeStale() only once it was handed over longer than handedOverAge ago. Files outside
    // a "pdf-*" folder of the private folder are left alone.
    void release(const QString &file);

    // Removes every folder this object made and did not release.
    void removeOwn();
    // Removes the "pdf-*" folders of the private folder last changed before `cutoff`, and
    // released ones handed over before `handedOverCutoff`.
    void removeStale(const QDateTime &cutoff
        = QDateTime::currentDateTimeUtc().addSecs(-std::chrono::seconds(staleAge).count()),
        const QDateTime &handedOverCutoff = QDateTime::currentDateTimeUtc().addSecs(
            -std::chrono::seconds(handedOverAge).count()));

private:
    QString m_root;
    QStringList m_own;
};
