#pragma once

#include "core/model/Business.h"
#include "tests/core/documents/DocumentTesting.h"
#include "ui/views/main/DialogPresenter.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QWidget>

// An in-memory store with its business, for the panes' tests.
class SettingsStore : public DocumentStore
{
public:
    SettingsStore() { m_business->setCurrencyCode(QStringLiteral("EUR")); }

    [[nodiscard]] Business *business() const { return m_business; }

private:
    Business *m_business = context()->insertNew<Business>();
};

// A pane's test: the store with its business, and a window whose presenter shows alerts.
class PaneTest : public ::testing::Test
{
protected:
    SettingsStore store;
    Business *business = store.business();
    QWidget window;
    DialogPresenter presenter {&window};
};

namespace SettingsTesting {

// Lets the context deliver its change notices, which it queues once per event-loop turn.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Saves what a test grabbed, for looking at it, when QUILLMOOR_GRAB_DIR names a folder.
inline void grab(QWidget &widget, const QString &name)
{
    const QByteArray folder = qgetenv("QUILLMOOR_GRAB_DIR");
    if (folder.isEmpty())
        return;
    settle();
    widget.grab().save(QString::fromLocal8Bit(folder) + u'/' + name + QStringLiteral(".png"));
}

} // namespace SettingsTesting
