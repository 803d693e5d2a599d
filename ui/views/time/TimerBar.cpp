/*
 * Shows the timer as one of two pages: an idle one with a note, client and project to start from,
 * and a running one with the entry's text, the clock and Stop. The tracker owns the timer, and the
 * widgets are set from it when it signals. Starting reads the pickers, calls the tracker and
 * leaves the page change to runningChanged. Store changes to clients or projects refill the
 * pickers.
 */
#include "ui/views/time/TimerBar.h"

#include "ui/models/time/TimeTracker.h"
#include "ui/views/time/TimePickers.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/StackPages.h"

#include "core/documents/TimeMath.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/PlainText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// The interface fonts draw every digit at one width already (and Qt 6.4 cannot ask a font for
// tabular figures), so the clock keeps its width as it runs.

namespace {

constexpr int kSpacing = 12;
constexpr int kInset = 16;

// No margins here, because the bar's outer layout already adds kInset around both pages.
QHBoxLayout *row(QWidget *page)
{
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    return layout;
}

} // namespace

TimerBar::TimerBar(TimeTracker *tracker, Context *context, QWidget *parent)
    : QWidget(parent)
    , m_tracker(tracker)
    , m_context(context)
    , m_pages(new QStackedWidget(this))
    , m_idle(new QWidget(m_pages))
    , m_running(new QWidget(m_pages))
    , m_note(new QLineEdit(m_idle))
    , m_client(new QComboBox(m_idle))
    , m_project(new QComboBox(m_idle))
    , m_start(new QPushButton(tr("Start"), m_idle))
    , m_icon(new QLabel(m_running))
    , m_title(new QLabel(m_running))
    , m_details(new QLabel(m_running))
    , m_clock(new QLabel(m_running))
    , m_stop(new QPushButton(tr("Stop"), m_running))
{
    setObjectName(QStringLiteral("timerBar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kInset, kInset, kInset, kInset);
    layout->addWidget(m_pages);
    m_pages->addWidget(m_idle);
    m_pages->addWidget(m_running);

    m_note->setObjectName(QStringLiteral("note"));
    m_note->setAccessibleName(tr("Note"));
    m_note->setPlaceholderText(tr("What are you working on?"));
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setAccessibleName(tr("Client"));
    // Fixed widths keep a long client or project name from squeezing the note, which takes the
    // rest of the row.
    m_client->setFixedWidth(clientWidth);
    m_project->setObjectName(QStringLiteral("project"));
    m_project->setAccessibleName(tr("Project"));
    m_project->setFixedWidth(projectWidth);
    m_start->setObjectName(QStringLiteral("start"));
    m_start->setAccessibleName(m_start->text());
    m_start->setIcon(Icons::symbol(Icons::Symbol::play));
    m_start->setAutoDefault(false);
    QHBoxLayout *idle = row(m_idle);
    idle->addWidget(m_note, 1);
    idle->addWidget(m_client);
    idle->addWidget(m_project);
    idle->addWidget(m_start);

    const QColor red = Appearance::tint(Appearance::Tint::red, palette());
    m_icon->setObjectName(QStringLiteral("timerIcon"));
    m_icon->setPixmap(Icons::tinted(Icons::symbol(Icons::Symbol::timer), red).pixmap(22, 22));
    m_title->setObjectName(QStringLiteral("title"));
    // The title is whatever the user typed. Left to detect the format itself, a label would draw a
    // note such as "<b>x</b>" as bold text instead of showing it as written.
    m_title->setTextFormat(Qt::PlainText);
    QFont headline = m_title->font();
    headline.setWeight(QFont::DemiBold);
    m_title->setFont(headline);
    m_details->setObjectName(QStringLiteral("details"));
    m_details->setTextFormat(Qt::PlainText);
    m_details->setFont(Appearance::calloutFont(m_details->font()));
    Appearance::setTextColor(*m_details, Appearance::secondaryTextColor(*this));
    m_clock->setObjectName(QStringLiteral("clock"));
    m_clock->setTextFormat(Qt::PlainText);
    QFont clock = m_clock->font();
    clock.setPointSizeF(26);
    clock.setWeight(QFont::Medium);
    m_clock->setFont(clock);
    m_stop->setObjectName(QStringLiteral("stop"));
    m_stop->setAccessibleName(m_stop->text());
    m_stop->setIcon(Icons::tinted(Icons::symbol(Icons::Symbol::stop), red));
    m_stop->setAutoDefault(false);
    Appearance::setDestructive(*m_stop);
    // A button's shortcut is live only while the button shows: on the running page.
    m_stop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_stop->setToolTip(tr("Stop (%1)").arg(m_stop->shortcut().toString(QKeySequence::NativeText)));
    auto *text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(2);
    text->addWidget(m_title);
    text->addWidget(m_details);
    QHBoxLayout *running = row(m_running);
    running->addWidget(m_icon);
    running->addLayout(text, 1);
    running->addWidget(m_clock);
    running->addWidget(m_stop);

    // The signals connected below report changes only, so the pickers and the page are set once by
    // hand first.
    fillPickers();
    showState();
    m_note->installEventFilter(this);
    connect(m_start, &QPushButton::clicked, this, &TimerBar::start);
    connect(m_stop, &QPushButton::clicked, m_tracker, &TimeTracker::stop);
    // Three signals, from rarest to most frequent work: a start or stop changes the page, a
    // revision rewrites the entry's text, and a tick touches only the clock.
    connect(m_tracker, &TimeTracker::runningChanged, this, &TimerBar::showState);
    connect(m_tracker, &TimeTracker::revisionChanged, this, &TimerBar::showRunning);
    connect(m_tracker, &TimeTracker::nowChanged, this, &TimerBar::showClock);
    connect(m_context, &Context::objectsDidChange, this, &TimerBar::follow);
}

bool TimerBar::eventFilter(QObject *watched, QEvent *event)
{
    // Return starts; the line edit would take Ctrl+Return as Return too, which belongs to Stop.
    if (watched == m_note && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The keypad's Enter carries KeypadModifier, which is masked out so that it starts the
            // timer like Return. With Shift or Ctrl held something remains after the mask, and
            // nothing starts.
            if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
                start();
            // Taken in either case, so the line edit never handles a Return itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Either part may be missing: client A with project B gives "A · B", client A alone gives "A", and
// neither gives an empty string. Reading them can throw StoreError, which the caller must catch,
// as showRunning does.
QString TimerBar::details(const TimeEntry &entry)
{
    QStringList parts;
    if (const Client *client = entry.client())
        parts.append(PlainText::isolated(client->displayName()));
    if (const Project *project = entry.project())
        parts.append(PlainText::isolated(project->displayName()));
    return parts.join(QStringLiteral(" · "));
}

// Reached from the Start button and from Return in the note. Both pickers are read before the
// tracker is called, so a failed read starts nothing.
void TimerBar::start()
{
    Client *client = nullptr;
    Project *project = nullptr;
    try {
        client = TimePickers::chosenClient(*m_client, m_context);
        project = TimePickers::chosenProject(*m_project, m_context);
    } catch (const StoreError &error) {
        // Shown by the screen, as the tracker's own failures are; the note stays typed.
        m_tracker->setFailure(error.message());
        return;
    }
    m_tracker->start(client, project, m_note->text());
    // Only the note is emptied; the client and project stay chosen for the next start.
    m_note->clear();
}

void TimerBar::showState()
{
    const bool running = m_tracker->running() != nullptr;
    // Start and Stop take each other's place: the focus on one goes straight to the other.
    StackPages::show(*m_pages, running ? *m_running : *m_idle, running ? m_stop : m_start);
    // Filled at once rather than at the next revision or tick, so the running page does not appear
    // with the previous entry's text or time.
    showRunning();
    showClock();
}

void TimerBar::showRunning()
{
    const TimeEntry *entry = m_tracker->running();
    // With nothing running the labels keep their old text, which is out of sight on the hidden
    // page.
    if (!entry)
        return;
    // Gathered in locals first, so an exception halfway through cannot leave one label new and the
    // other old.
    QString title;
    QString shown;
    try {
        // A note of spaces alone counts as empty and shows "Working".
        const QString note = entry->note().trimmed();
        title = note.isEmpty() ? QStringLiteral("Working") : note;
        shown = details(*entry);
    } catch (const StoreError &) {
        // A client or project that can't be read is left out; the clock still runs.
        title = QStringLiteral("Working");
    }
    // Revisions may leave this entry's text as it was, so the labels are touched only when
    // something differs.
    if (m_title->text() != title)
        m_title->setText(title);
    if (m_details->text() != shown)
        m_details->setText(shown);
}

void TimerBar::showClock()
{
    const QString clock = TimeMath::clock(m_tracker->elapsed());
    // The tracker's time can move on without changing the text shown. Stopping here avoids a
    // needless repaint and keeps the accessible name from being set again with the same value.
    if (m_clock->text() == clock)
        return;
    m_clock->setText(clock);
    m_clock->setAccessibleName(tr("Timer %1").arg(clock));
}

void TimerBar::fillPickers()
{
    // The current data is read before the call, and so before the items are replaced, and handed
    // back in as the choice to keep. The keys are the ones start() resolves through TimePickers.
    TimePickers::setClients(
        *m_client, m_context, tr("No Client"),
        [](const Client &client) { return QVariant(TimePickers::key(client)); },
        m_client->currentData());
    TimePickers::setProjects(*m_project, m_context, m_project->currentData());
}

void TimerBar::follow(const ObjectChanges &changes)
{
    // Projects count here as well as clients, since the bar has a picker for each.
    if (touchesEntities(changes, {Client::entityName, Project::entityName}))
        fillPickers();
}

#include "moc_TimerBar.cpp"
