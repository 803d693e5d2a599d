#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>

// Writing files the user names (PDFs, CSV exports) so that a name never holds a partial file:
// the bytes go to a hidden scratch file beside the target, are synced, and only the complete
// file takes the name. A write counts only once its folder was synced too, so that the name
// survives a power cut: when that sync fails the write throws.
namespace FileWrites {

// Writing a file failed; message() names the file and the reason.
class Error : public std::exception
{
public:
    Error(int error, const QString &fileName, const QString &folder);

    [[nodiscard]] int error() const { return m_error; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_error;
    QString m_message;
    QByteArray m_what;
};

// The most names writeNew() tries before a folder counts as full.
inline constexpr int maxAttempts = 10000;

// Creates a new file in `folder` named `fileName` or, when anything of that name exists, the
// name with " 2", " 3" … before the extension, holding all of `bytes`. The complete scratch
// file takes the name in one step that fails on any existing entry, so a file that appears
// meanwhile is never replaced. The scratch file is removed on every failure, and so is the
// new file when the folder's sync after its rename failed. Answers the path. `mode` is reduced by
// the umask as usual. Throws Error.
QString writeNew(
    const QByteArray &bytes, const QString &folder, const QString &fileName, unsigned mode = 0666);

// Syncs the folder a file took its name in; answers 0 or the error. Replaced by
// replaceFolderSync() for the whole process (tests only; an empty one puts the real one
// back), which answers the one it replaced.
using FolderSync = std::function<int(const QString &folder)>;
FolderSync replaceFolderSync(FolderSync sync);

// Writes `bytes` to `path`, replacing the file there (the user confirmed that in a save
// dialog): the old file stays whole until the new one is complete and renamed over it.
// Throws Error.
void replaceFile(const QByteArray &bytes, const QString &path, unsigned mode = 0666);

} // namespace FileWrites
