#pragma once

#include <QList>
#include <QObject>

#include <functional>

// Undo and redo stacks of action groups. By default every event-loop turn that
// registers an action makes one group (the first registration opens it, the end
// of the turn closes it), so one user gesture undoes as one step. An action run
// by undo() that registers further actions fills the redo group, and the other
// way round.
class UndoManager : public QObject
{
    Q_OBJECT

public:
    explicit UndoManager(QObject *parent = nullptr);
    ~UndoManager() override;

    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canRedo() const;
    [[nodiscard]] bool isUndoing() const { return m_undoing; }
    [[nodiscard]] bool isRedoing() const { return m_redoing; }
    [[nodiscard]] bool isUndoRegistrationEnabled() const { return m_disabled == 0; }
    [[nodiscard]] int groupingLevel() const { return m_level; }

    [[nodiscard]] bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool on) { m_groupsByEvent = on; }

    void beginUndoGrouping();
    void endUndoGrouping();
    void registerUndo(std::function<void()> action);
    void disableUndoRegistration() { ++m_disabled; }
    void enableUndoRegistration() { --m_disabled; }

    void undo();
    void redo();
    void removeAllActions();

signals:
    // After every change of the stacks (a group closed, undo, redo, clearing).
    void changed();

private:
    using Group = QList<std::function<void()>>;

    void closeEventGroup();
    void runGroup(Group group, bool undoing);

    QList<Group> m_undoStack;
    QList<Group> m_redoStack;
    Group m_open;
    int m_level = 0;
    bool m_eventGroupOpen = false;
    quint64 m_eventGeneration = 0;
    bool m_groupsByEvent = true;
    bool m_undoing = false;
    bool m_redoing = false;
    int m_disabled = 0;
    // While undo() or redo() runs, registrations go here.
    Group *m_collecting = nullptr;
};
