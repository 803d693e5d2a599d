/*
 * Shows whether one app is connected and gives it a button that either copies a text or has the
 * model connect the app. refresh() derives the detail, its colour, the button's text and the
 * tooltip from the model and m_copied; it runs at construction, on the model's connectionsChanged
 * and around each copy. Copying sets m_copied and starts a timer, whose end clears the flag,
 * refreshes the row and then queues the timer's own removal.
 */
#include "ui/views/assistant/AssistantAppRow.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/PlainToolTip.h"

#include "core/store/ContinuousTimer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Apps whose button copies a text rather than writing a settings file.
bool copies(AssistantsModel::App app)
{
    // Must name the same apps for which copiedText() returns a text; an app listed only here would
    // put an empty text on the clipboard.
    return app == AssistantsModel::App::claudeCode || app == AssistantsModel::App::other;
}

} // namespace

AssistantAppRow::AssistantAppRow(
    AssistantsModel::App app, AssistantsModel *model, TimerFactory makeTimer, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_model(model)
    , m_makeTimer(makeTimer ? std::move(makeTimer)
                            : TimerFactory([] { return std::make_unique<ContinuousTimer>(); }))
    , m_title(new QLabel(AssistantsModel::title(app)))
    , m_detail(new QLabel)
    , m_button(new QPushButton)
{
    setObjectName(QStringLiteral("app-") + AssistantsModel::rawValue(app));
    m_title->setTextFormat(Qt::PlainText);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setObjectName(QStringLiteral("appDetail"));
    m_detail->setFont(Appearance::calloutFont(m_detail->font()));
    m_detail->setWordWrap(true);
    m_button->setObjectName(QStringLiteral("appButton"));
    m_button->setAutoDefault(false);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    layout->addLayout(texts, 1);
    layout->addWidget(m_button, 0, Qt::AlignVCenter);

    connect(m_button, &QPushButton::clicked, this, &AssistantAppRow::press);
    connect(m_model, &AssistantsModel::connectionsChanged, this, &AssistantAppRow::refresh);
    // Detail and button were made without text, so this first call fills them.
    refresh();
}

// Defined here because m_waits destroys DelayTimer objects, and the header only declares that
// type.
AssistantAppRow::~AssistantAppRow() = default;

QString AssistantAppRow::copiedText() const
{
    switch (m_app) {
    case AssistantsModel::App::claudeCode: return m_model->claudeCodeCommand();
    case AssistantsModel::App::other: return m_model->setupJSON();
    case AssistantsModel::App::claude:
    case AssistantsModel::App::cursor: break;
    }
    return {};
}

void AssistantAppRow::refresh()
{
    const bool connected = m_model->isConnected(m_app);
    const QString detail = connected ? tr("Connected") : AssistantsModel::detail(m_app);
    if (m_detail->text() != detail)
        m_detail->setText(detail);
    m_detail->setAccessibleName(detail);
    Appearance::setTextColor(*m_detail,
        connected ? Appearance::tint(Appearance::Tint::green, palette())
                  : Appearance::secondaryTextColor(*m_detail));

    // For the copying apps the text follows m_copied and ignores the connection. For the others it
    // follows the connection: a connected Cursor reads "Add Again", and a press calls connect()
    // once more.
    QString text;
    if (m_app == AssistantsModel::App::claudeCode)
        text = m_copied ? tr("Copied") : tr("Copy Command");
    else if (m_app == AssistantsModel::App::other)
        text = m_copied ? tr("Copied") : tr("Copy Setup");
    else
        text = connected ? tr("Add Again") : tr("Add to %1").arg(AssistantsModel::title(m_app));
    if (m_button->text() != text) {
        m_button->setText(text);
        m_button->setAccessibleName(text);
    }
    // Asks for the text anew, so the tooltip follows a change in what the model would have copied.
    const QString tip = PlainToolTip::of(copiedText());
    if (m_button->toolTip() != tip)
        m_button->setToolTip(tip);
}

void AssistantAppRow::press()
{
    if (copies(m_app))
        copyOnce(copiedText());
    else
        m_model->connect(m_app);
}

void AssistantAppRow::copyOnce(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    m_copied = true;
    refresh();
    std::unique_ptr<DelayTimer> wait = m_makeTimer();
    // The plain pointer is taken before the move, which leaves `wait` empty. m_waits owns the
    // timer before it starts, so it outlives this call.
    DelayTimer *const timer = wait.get();
    m_waits.push_back(std::move(wait));
    // The flag is cleared before refresh(), which reads it. The queued call has the row as its
    // context, so Qt drops it if the row is destroyed first.
    timer->start(copiedTime, [this, timer] {
        m_copied = false;
        refresh();
        // Not inside its own call: the timer goes once this turn is over.
        QMetaObject::invokeMethod(this, [this, timer] { waitEnded(timer); }, Qt::QueuedConnection);
    });
}

void AssistantAppRow::waitEnded(const DelayTimer *timer)
{
    // The pointer serves only to find the entry; erasing that entry deletes the timer.
    std::erase_if(m_waits, [timer](const auto &wait) { return wait.get() == timer; });
}

#include "moc_AssistantAppRow.cpp"
