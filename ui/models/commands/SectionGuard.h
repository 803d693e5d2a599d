#pragma once

#include "ui/models/commands/CommandTargets.h"
#include "ui/models/navigation/SidebarSection.h"

#include <QObject>
#include <QPointer>

class Navigator;

// Keeps the open document's unsaved changes from being lost by moving elsewhere: leaving the
// open document's section asks first (the section returns until the user answers), and
// leaving it without changes closes the document. Moving between other sections leaves the
// document open. Also starts documents for a client on the clients screen's request.
// Main thread only.
class SectionGuard : public QObject
{
    Q_OBJECT

public:
    // Neither is owned. Installs the start-document hook on `targets`.
    SectionGuard(Navigator *navigator, CommandTargets *targets, QObject *parent = nullptr);

    // Called for every change of the navigator's section.
    void leave(SidebarSection from, SidebarSection to);
    // Closes the open document (asking first when it has unsaved changes), then shows the
    // kind's section with a new document for the client.
    void startDocument(DocumentKind kind, const QString &clientObjectID);

private:
    void sectionChanged();

    const QPointer<Navigator> m_navigator;
    const QPointer<CommandTargets> m_targets;
    SidebarSection m_section;
};
