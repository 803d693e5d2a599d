#pragma once

#include "ui/models/reports/FilePanels.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QFileDialog;

// The file panels as dialogs, each window-modal over the window that is active when it opens
// (else `fallbackParent`), opened with open() and awaited, never in a nested event loop. A
// dialog the app lock closes, or that ends while the app is locked, answers nothing.
class FileDialogPanels final : public FilePanels
{
public:
    explicit FileDialogPanels(QWidget *fallbackParent = nullptr);

    QCoro::Task<std::optional<QString>> save(QString suggestedName, QString filter) override;
    QCoro::Task<std::optional<QString>> open(
        QString filter, QString message, QString prompt) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QString message, QString prompt) override;

private:
    // The dialog to show next, over the active window: the one kept from the last panel, made
    // as new, or a new one.
    [[nodiscard]] QFileDialog *makeDialog(const QString &message);
    QCoro::Task<std::optional<QString>> answer(QFileDialog *dialog);

    QPointer<QWidget> m_fallbackParent;
    // Shared with the panels still waiting, which may end after this object.
    std::shared_ptr<QPointer<QFileDialog>> m_kept;
    QStringList m_defaultFilters;
};
