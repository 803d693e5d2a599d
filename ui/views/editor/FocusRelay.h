#pragma once

#include "ui/views/editor/EditorFocus.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DelayTimer;
class LineItem;
class QWidget;

// Carries keyboard focus between the documents model and the line fields of one editor.
// The model asks for a line by raising its focus request; a short while later (so that the
// row of a line just added exists and the event that added it is over) the line's title
// field takes focus. The other way, whenever focus moves into a line's title or details, the
// relay reports that line as the model's focused line, after which new lines are added;
// focus leaving the line fields keeps it.
//
// The relay watches the editor: showing it acts on a pending request (at once when the line's
// title shows, so that the focus goes there straight), hiding it cancels the wait. Main thread
// only.
class FocusRelay : public QObject
{
    Q_OBJECT

public:
    // What the relay reads and writes of the documents model.
    struct Model
    {
        std::function<std::optional<QUuid>()> focusTarget;
        // Every line of the open document in print order, sub-lines included.
        std::function<QList<LineItem *>()> linesInOrder;
        std::function<void(LineItem *)> setFocusedLine;
    };

    static constexpr std::chrono::milliseconds wait {50};
    // When the editor shows, its rows exist already: a title that shows takes the focus at
    // once, another on the next turn.
    static constexpr std::chrono::milliseconds showWait {0};

    // `timer` null: a monotonic timer of the relay's own.
    FocusRelay(QWidget *editor, Model model, std::unique_ptr<DelayTimer> timer = nullptr);
    ~FocusRelay() override;

    // The line field that has keyboard focus; none when focus is anywhere else.
    [[nodiscard]] const std::optional<EditorFocus> &focus() const { return m_focus; }

    // A row's two fields; a line registered again replaces its fields. Fields that are
    // destroyed drop out by themselves.
    void registerLine(const QUuid &line, QWidget *title, QWidget *details);
    void unregisterLine(const QUuid &line);
    [[nodiscard]] QWidget *field(const EditorFocus &focus) const;

    // The model's focus request changed: restarts the wait for its target.
    void requestFocus() { requestFocusAfter(wait); }

signals:
    void focusChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Fields
    {
        QPointer<QWidget> title;
        QPointer<QWidget> details;
    };

    void requestFocusAfter(std::chrono::milliseconds delay);
    // The editor shows: its target line's title takes the focus, at once when it shows too.
    void focusOnShow();
    // Waits at most `turnsLeft` turns of the event loop for the line's row to show.
    void moveFocus(const QUuid &line, int turnsLeft = 3);
    void applicationFocusChanged(QWidget *now);
    [[nodiscard]] std::optional<EditorFocus> focusOf(const QWidget *widget) const;

    QWidget *const m_editor;
    const Model m_model;
    const std::unique_ptr<DelayTimer> m_timer;
    QHash<QUuid, Fields> m_lines;
    std::optional<EditorFocus> m_focus;
};
