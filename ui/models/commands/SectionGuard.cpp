#include "ui/models/commands/SectionGuard.h"

#include "ui/models/lock/AppLock.h"
#include "ui/models/navigation/Navigator.h"

SectionGuard::SectionGuard(Navigator *navigator, CommandTargets *targets, QObject *parent)
    : QObject(parent)
    , m_navigator(navigator)
    , m_targets(targets)
    , m_section(navigator ? navigator->section() : SidebarSection::overview)
{
    if (m_navigator)
        connect(m_navigator, &Navigator::sectionChanged, this, &SectionGuard::sectionChanged);
    if (m_targets) {
        m_targets->installStartDocument([guard = QPointer<SectionGuard>(this)](
                                            DocumentKind kind, const QString &clientObjectID) {
            if (guard)
                guard->startDocument(kind, clientObjectID);
        });
    }
}

void SectionGuard::sectionChanged()
{
    const SidebarSection from = m_section;
    m_section = m_navigator->section();
    // The lock screen hides the sections; nothing is closed or asked behind it.
    if (AppLock::blocks())
        return;
    leave(from, m_section);
}

void SectionGuard::leave(SidebarSection from, SidebarSection to)
{
    if (!m_targets || !m_navigator)
        return;
    // What is still being typed counts as a change.
    m_targets->commitPendingEdit();
    const std::optional<DocumentKind> kind = m_targets->openDocumentKind();
    if (!m_targets->hasOpenDocument() || !kind)
        return;
    const SidebarSection documentSection = CommandTargets::section(*kind);
    if (from != documentSection || to == documentSection)
        return;
    if (!m_targets->openDocumentHasChanges()) {
        m_targets->closeDocument();
        return;
    }
    // Back to the document at once; the move happens only once the changes are saved or
    // discarded. This assignment reaches leave() again, from another section: no effect.
    m_navigator->setSection(from);
    m_targets->requestClose([navigator = m_navigator, to] {
        if (navigator)
            navigator->setSection(to);
    });
}

void SectionGuard::startDocument(DocumentKind kind, const QString &clientObjectID)
{
    if (AppLock::blocks() || !m_targets)
        return;
    m_targets->requestClose([navigator = m_navigator, targets = m_targets, kind, clientObjectID] {
        if (navigator)
            navigator->setSection(CommandTargets::section(kind));
        if (targets)
            targets->newDocument(kind, clientObjectID);
    });
}

#include "moc_SectionGuard.cpp"
