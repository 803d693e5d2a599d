#pragma once

#include "ui/models/commands/PendingAlert.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QWidget;

// Turns the models' pending values into window-modal dialogs over one window, opened with
// open() so that no nested event loop runs. Triggers are registered in priority order; the
// first one that holds a value is shown, one dialog at a time. When the user answers, the
// button's action runs and the value is cleared; when a model clears the value itself, its
// dialog closes. While suspended (the window is locked) nothing is shown, and the values wait.
class DialogPresenter : public QObject
{
    Q_OBJECT

public:
    // A sheet: a dialog of its own made for a pending value.
    struct PendingSheet
    {
        // Tells one pending value from another; a new id replaces the open sheet.
        QString id;
        // Makes the dialog with the window as its parent; the presenter owns it.
        std::function<QDialog *(QWidget *parent)> make;
        // Clears the pending value when the sheet closes.
        std::function<void()> dismiss;
        // The sheet stands for the whole window (a first run's welcome): while it is on
        // screen the window shows none of its content, which would run out beside it, cut.
        bool coversWindow = false;
    };

    using AlertTrigger = std::function<std::optional<PendingAlert>()>;
    using SheetTrigger = std::function<std::optional<PendingSheet>()>;

    // `window` is not owned and must outlive the presenter (make it the parent).
    explicit DialogPresenter(QWidget *window);
    ~DialogPresenter() override;

    void addAlert(AlertTrigger trigger);
    void addSheet(SheetTrigger trigger);

    // The dialog on screen, if any.
    [[nodiscard]] QDialog *current() const { return m_current; }
    [[nodiscard]] bool isSuspended() const { return m_suspended; }
    // Whether the dialog on screen is a sheet that covers the window.
    [[nodiscard]] bool covers() const { return m_covers; }

    void setSuspended(bool suspended);
    // Evaluates the triggers again; call it whenever a model's pending value changes.
    void refresh();

signals:
    // covers() changed: once the covering sheet shows, and as soon as it has ended, whichever
    // way, before the focus goes back to the window.
    void coversChanged();

private:
    using Trigger = std::variant<AlertTrigger, SheetTrigger>;

    void closeCurrent();
    void setCovers(bool covers);
    void showAlert(const QString &key, const PendingAlert &alert);
    void showSheet(const QString &key, const PendingSheet &sheet);
    // The user answered `dialog`: runs the chosen button's action, then clears the value.
    void answered(
        QDialog *dialog, const std::function<void()> &action, const std::function<void()> &dismiss);

    QWidget *const m_window;
    std::vector<Trigger> m_triggers;
    QPointer<QDialog> m_current;
    QString m_currentKey;
    bool m_suspended = false;
    bool m_covers = false;
    bool m_refreshing = false;
};
