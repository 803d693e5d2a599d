#pragma once

#include <QString>

#include <exception>
#include <functional>

// Making folders whose names survive a power cut. A new folder's name is on the disk only once
// the folder holding it was synced: until then a power cut takes the folder and everything
// written into it, however well each file in it was synced.
namespace Folders {

// A folder couldn't be made, or the folder holding a new one couldn't be synced.
class Error : public std::exception
{
public:
    enum class Kind { notMade, notSynced };

    Error(Kind kind, int error, QString path);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The system's error number.
    [[nodiscard]] int error() const { return m_error; }
    // The folder that couldn't be made or synced.
    [[nodiscard]] const QString &path() const { return m_path; }
    // “The folder “…” could not be created (…).” or “… could not be written to the disk (…).”
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    int m_error;
    QString m_path;
    QString m_message;
    QByteArray m_what;
};

// Whether make() makes the missing folders above the one asked for, or requires its parent (a
// folder the user chose, which may be unmounted, is never made on the disk beneath it).
enum class Parents { made, required };

// Makes the folder at `path` and, as `parents` says, every missing folder above it, each with
// `mode` (reduced by the umask), and syncs the folder holding each one it made. A folder already
// there is left as it is. Throws Error when one can't be made (something else has its name, its
// parent is missing, say) or a sync fails; the folders made are removed again then, so that a
// later call makes and syncs them anew. Answers whether it made any.
bool make(const QString &path, Parents parents = Parents::made, unsigned mode = 0700);

// Makes the folder's entries (a name made, removed or renamed in it) durable. Throws Error
// (notSynced) when the folder can't be opened or the disk refused the sync.
void sync(const QString &folder);

// The steps make() and sync() take on the disk, each answering 0 or the system's error number.
// Replaced for the whole process by replaceSteps() (tests model a power cut there; a step left
// empty is the real one), which answers the steps it replaced.
struct Steps
{
    std::function<int(const QString &path, unsigned mode)> make;
    std::function<int(const QString &folder)> sync;
};
Steps replaceSteps(Steps steps);
// The real sync step (0 or the error number), for a replacement that goes on to the disk.
int syncOnDisk(const QString &folder);

} // namespace Folders
