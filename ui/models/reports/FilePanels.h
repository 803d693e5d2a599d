#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

// The file dialogs models ask for: each shown on its own and awaited on the main thread,
// answering the chosen path, or nothing when the user cancelled (or the app locked). Models
// get one injected, so that they are tested with a fake.
class FilePanels
{
public:
    virtual ~FilePanels() = default;

    // Where to save a new file, suggesting `suggestedName`; `filter` is a name filter such as
    // "CSV files (*.csv)". Replacing an existing file is confirmed in the panel.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> save(
        QString suggestedName, QString filter)
        = 0;
    // An existing file to read; `message` explains, `prompt` labels the button.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> open(
        QString filter, QString message, QString prompt)
        = 0;
    // A folder.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> chooseFolder(
        QString message, QString prompt)
        = 0;
};
