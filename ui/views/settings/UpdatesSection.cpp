/*
 * Puts an automatic-check switch, a version line and a check button over an updater that the
 * section doesn't own. Clicks are passed to the updater, and refresh then sets every control from
 * the updater's answers, as it also does when the updater signals a change. The updater is held
 * weakly, so each use tests it first.
 */
#include "ui/views/settings/UpdatesSection.h"

#include "ui/views/widgets/AccessibleToggle.h"
#include "ui/views/widgets/Hint.h"

#include "ui/models/update/AppUpdates.h"
#include "ui/models/update/AppUpdating.h"

#include "core/values/Identity.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

UpdatesSection::UpdatesSection(AppUpdating *updates, QWidget *parent)
    : QWidget(parent)
    , m_updates(updates)
    , m_automatic(new QCheckBox(tr("Check for updates automatically"), this))
    , m_unavailable(new Hint(QString(), this))
    , m_version(new Hint(Identity::productName() + u' ' + AppUpdates::version(), this))
    , m_check(new QPushButton(tr("Check Now"), this))
{
    setObjectName(QStringLiteral("updatesSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_automatic->setObjectName(QStringLiteral("checksAutomatically"));
    m_automatic->setAccessibleName(m_automatic->text());
    layout->addWidget(m_automatic);
    m_unavailable->setObjectName(QStringLiteral("automaticChecksUnavailable"));
    m_unavailable->setTextFormat(Qt::PlainText);
    layout->addWidget(m_unavailable);
    auto *row = new QHBoxLayout;
    m_version->setObjectName(QStringLiteral("appVersion"));
    m_version->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // The stretch gives the version the free width and pushes the button to the far end of the
    // row.
    row->addWidget(m_version, 1);
    m_check->setObjectName(QStringLiteral("checkNow"));
    m_check->setAccessibleName(m_check->text());
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    layout->addLayout(row);

    // Uses clicked, so that only the user's own action writes the setting and not a setChecked
    // from refresh.
    connect(m_automatic, &QCheckBox::clicked, this, [this](bool on) {
        if (m_updates)
            m_updates->setChecksAutomatically(on);
        // Reads the setting back after writing it, so the box shows what the updater now reports
        // even if it didn't take the new value.
        refresh();
    });
    AccessibleToggle::follow(m_automatic);
    connect(m_check, &QPushButton::clicked, this, [this] {
        if (m_updates)
            m_updates->checkForUpdates();
    });
    if (m_updates) {
        connect(m_updates, &AppUpdating::checksAutomaticallyChanged, this,
            &UpdatesSection::refresh);
        connect(m_updates, &AppUpdating::canCheckForUpdatesChanged, this,
            &UpdatesSection::refresh);
    }
    refresh();
}

// An empty reason means automatic checks are possible. With no updater the reason is empty too, so
// the label stays hidden, but both controls are dimmed and the box is off. With a reason the label
// shows it and the box is off and dimmed, while "Check Now" still follows the updater's own
// answer.
void UpdatesSection::refresh()
{
    const QString unavailable
        = m_updates ? m_updates->automaticChecksUnavailableReason() : QString();
    m_automatic->setEnabled(m_updates && unavailable.isEmpty());
    m_unavailable->setText(unavailable);
    m_unavailable->setVisible(!unavailable.isEmpty());
    // The choice stays stored; this build just can't act on it.
    const bool automatic = m_updates && unavailable.isEmpty() && m_updates->checksAutomatically();
    if (m_automatic->isChecked() != automatic) {
        // Keeps toggled from being emitted when the code rather than the user moves the box.
        const QSignalBlocker blocker(m_automatic);
        m_automatic->setChecked(automatic);
    }
    m_check->setEnabled(m_updates && m_updates->canCheckForUpdates());
}

#include "moc_UpdatesSection.cpp"
