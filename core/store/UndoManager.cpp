/*
 * Collects registered actions in an open group and moves it to the undo stack when the outermost
 * grouping level ends. Undoing or redoing takes the newest group off its stack, runs it, and puts
 * whatever the actions registered meanwhile on the opposite stack. A fresh registration outside
 * such a run empties the redo stack.
 */
#include "core/store/UndoManager.h"

#include <QMetaObject>

UndoManager::UndoManager(QObject *parent)
    : QObject(parent)
{ }

UndoManager::~UndoManager() = default;

bool UndoManager::canUndo() const
{
    return !m_undoStack.isEmpty() || !m_open.isEmpty();
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.isEmpty();
}

void UndoManager::beginUndoGrouping()
{
    ++m_level;
}

void UndoManager::endUndoGrouping()
{
    Q_ASSERT(m_level > 0);
    if (m_level == 0)
        return;
    // Inner groups add no step of their own: their actions stay in m_open until the level is back
    // at 0.
    if (--m_level > 0)
        return;
    m_eventGroupOpen = false;
    if (!m_open.isEmpty()) {
        m_undoStack.append(std::move(m_open));
        m_open.clear();
    }
    emit changed();
}

void UndoManager::closeEventGroup()
{
    if (m_eventGroupOpen && m_level == 1)
        endUndoGrouping();
}

void UndoManager::registerUndo(std::function<void()> action)
{
    if (m_disabled > 0)
        return;
    if (m_collecting) {
        m_collecting->append(std::move(action));
        return;
    }
    if (m_level == 0) {
        if (!m_groupsByEvent) {
            // Outside a group and without event grouping: a group of its own.
            m_undoStack.append(Group {std::move(action)});
            m_redoStack.clear();
            emit changed();
            return;
        }
        beginUndoGrouping();
        m_eventGroupOpen = true;
        // If undo() closes this group early and another opens in the same turn, the first queued
        // call finds a newer number and leaves the second group alone.
        const quint64 generation = ++m_eventGeneration;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_eventGeneration)
                    closeEventGroup();
            },
            Qt::QueuedConnection);
    }
    m_open.append(std::move(action));
    m_redoStack.clear();
}

void UndoManager::runGroup(Group group, bool undoing)
{
    Group reverse;
    m_collecting = &reverse;
    (undoing ? m_undoing : m_redoing) = true;
    // Newest first, since later actions build on earlier ones: A, B runs as B, A. Their reverses
    // are collected in that order, so the opposite run restores A before B.
    for (auto it = group.rbegin(); it != group.rend(); ++it)
        (*it)();
    (undoing ? m_undoing : m_redoing) = false;
    m_collecting = nullptr;
    if (!reverse.isEmpty())
        (undoing ? m_redoStack : m_undoStack).append(std::move(reverse));
}

void UndoManager::undo()
{
    closeEventGroup();
    // A group opened by beginUndoGrouping() is still unfinished here, so nothing is undone until
    // it ends.
    if (m_level > 0 || m_undoStack.isEmpty())
        return;
    Group group = m_undoStack.takeLast();
    runGroup(std::move(group), true);
    emit changed();
}

void UndoManager::redo()
{
    closeEventGroup();
    if (m_level > 0 || m_redoStack.isEmpty())
        return;
    Group group = m_redoStack.takeLast();
    runGroup(std::move(group), false);
    emit changed();
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_open.clear();
    emit changed();
}

#include "moc_UndoManager.cpp"
