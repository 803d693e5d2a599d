#include "ui/views/editor/FocusRelay.h"

#include "core/model/LineItem.h"
#include "core/store/ContinuousTimer.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

FocusRelay::FocusRelay(QWidget *editor, Model model, std::unique_ptr<DelayTimer> timer)
    : QObject(editor)
    , m_editor(editor)
    , m_model(std::move(model))
    , m_timer(timer ? std::move(timer) : std::make_unique<ContinuousTimer>())
{
    editor->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
        [this](QWidget *, QWidget *now) { applicationFocusChanged(now); });
}

FocusRelay::~FocusRelay()
{
    m_timer->cancel();
}

void FocusRelay::registerLine(const QUuid &line, QWidget *title, QWidget *details)
{
    m_lines.insert(line, {title, details});
}

void FocusRelay::unregisterLine(const QUuid &line)
{
    m_lines.remove(line);
}

QWidget *FocusRelay::field(const EditorFocus &focus) const
{
    const auto found = m_lines.constFind(focus.line());
    if (found == m_lines.cend())
        return nullptr;
    return focus.field() == EditorFocus::Field::title ? found->title.data() : found->details.data();
}

void FocusRelay::requestFocusAfter(std::chrono::milliseconds delay)
{
    m_timer->cancel();
    // Off screen there is nothing to focus; showing the editor asks again.
    if (!m_editor->isVisible())
        return;
    const std::optional<QUuid> target = m_model.focusTarget();
    if (!target)
        return;
    m_timer->start(delay, [this, line = *target] { moveFocus(line); });
}

bool FocusRelay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::Show)
            focusOnShow();
        else if (event->type() == QEvent::Hide)
            m_timer->cancel();
    }
    return QObject::eventFilter(watched, event);
}

void FocusRelay::focusOnShow()
{
    // The editor's opener would put the focus on its first stop, and a reader would hear that
    // first and the line a turn later: a line whose title shows already takes it at once.
    const std::optional<QUuid> target = m_model.focusTarget();
    QWidget *title = target ? field(EditorFocus::title(*target)) : nullptr;
    if (title && title->isVisible()) {
        m_timer->cancel();
        title->setFocus(Qt::OtherFocusReason);
        return;
    }
    requestFocusAfter(showWait);
}

void FocusRelay::moveFocus(const QUuid &line, int turnsLeft)
{
    QWidget *title = field(EditorFocus::title(line));
    if (!title || !m_editor->isVisible())
        return;
    // A row just made shows in a turn after its layout took it; Qt would hand a field that
    // doesn't show yet the focus, and a reader a focus event on nothing.
    if (!title->isVisible()) {
        if (turnsLeft > 0) {
            QTimer::singleShot(
                0, this, [this, line, turnsLeft] { moveFocus(line, turnsLeft - 1); });
        }
        return;
    }
    title->setFocus(Qt::OtherFocusReason);
}

void FocusRelay::applicationFocusChanged(QWidget *now)
{
    // Focus in another window (a popup such as the catalog chooser, a dialog) or in none is
    // no move inside the editor: its window keeps its focus widget and gives it back later.
    if (!now || now->window() != m_editor->window())
        return;
    const std::optional<EditorFocus> focus = focusOf(now);
    if (focus == m_focus)
        return;
    m_focus = focus;
    emit focusChanged();
    if (!focus)
        return;
    LineItem *focused = nullptr;
    for (LineItem *line : m_model.linesInOrder()) {
        if (line->uuid() == focus->line()) {
            focused = line;
            break;
        }
    }
    m_model.setFocusedLine(focused);
}

std::optional<EditorFocus> FocusRelay::focusOf(const QWidget *widget) const
{
    // Focus may sit in a part of a field (the viewport of a text edit).
    for (; widget && widget != m_editor; widget = widget->parentWidget()) {
        for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it) {
            if (it->title == widget)
                return EditorFocus::title(it.key());
            if (it->details == widget)
                return EditorFocus::details(it.key());
        }
    }
    return std::nullopt;
}

#include "moc_FocusRelay.cpp"
