/*
 * Gives typed access to a project's attributes and to the documents and time entries filed under
 * it, and looks projects up in a context. Attributes go through Record by position and
 * relationships by name. The static lookups build a FetchRequest and run it through QuietFetch, so
 * a store failure looks like an empty result. Listing sorts by displayName() rather than by the
 * stored name, so the order matches what a user sees.
 */
#include "core/model/Project.h"

#include "core/model/Document.h"
#include "core/model/QuietFetch.h"
#include "core/model/RecordValues.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/values/LocalizedSort.h"
#include "core/values/TextTrim.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace {

// Positions in the entity's attribute list of the current model.
enum class ProjectAttribute : int {
    // Indexes run from 0 for uuid to 3 for isArchived and must follow the model's attribute order.
    uuid,
    createdAt,
    name,
    isArchived,
};

constexpr int at(ProjectAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

QUuid Project::uuid() const
{
    return attributeValue(at(ProjectAttribute::uuid)).toUuid();
}

std::optional<QDateTime> Project::createdAt() const
{
    return RecordValues::date(attributeValue(at(ProjectAttribute::createdAt)));
}

QString Project::name() const
{
    return attributeValue(at(ProjectAttribute::name)).toString();
}

bool Project::isArchived() const
{
    return attributeValue(at(ProjectAttribute::isArchived)).toBool();
}

QList<Document *> Project::documents() const
{
    // The same relationship name is used by addToDocuments() and removeFromDocuments(); the three
    // have to agree.
    return toManyAs<Document>(u"documents");
}

QList<TimeEntry *> Project::timeEntries() const
{
    return toManyAs<TimeEntry>(u"timeEntries");
}

void Project::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(ProjectAttribute::uuid), RecordValues::fromUuid(uuid));
}

void Project::setCreatedAt(const std::optional<QDateTime> &createdAt)
{
    setAttributeValue(at(ProjectAttribute::createdAt), RecordValues::fromDate(createdAt));
}

void Project::setName(const QString &name)
{
    setAttributeValue(at(ProjectAttribute::name), QVariant(name));
}

void Project::setIsArchived(bool isArchived)
{
    setAttributeValue(at(ProjectAttribute::isArchived), QVariant(isArchived));
}

void Project::addToDocuments(Document *document)
{
    addToMany(u"documents", document);
}

void Project::removeFromDocuments(Document *document)
{
    removeFromMany(u"documents", document);
}

void Project::addToTimeEntries(TimeEntry *timeEntry)
{
    addToMany(u"timeEntries", timeEntry);
}

void Project::removeFromTimeEntries(TimeEntry *timeEntry)
{
    removeFromMany(u"timeEntries", timeEntry);
}

QString Project::displayName() const
{
    const QString trimmed = TextTrim::spacesAndTabs(name());
    // Tested after trimming, so a name of blanks alone gets the placeholder too. The stored name
    // is left as it is.
    if (trimmed.isEmpty())
        return QCoreApplication::translate("Project", "Untitled Project");
    return trimmed;
}

QList<Project *> Project::all(Context *context, bool includingArchived, const QLocale &locale)
{
    if (!context)
        return {};
    FetchRequest request;
    // Without a predicate the request matches archived and active projects alike.
    if (!includingArchived)
        request.predicate = Predicate::equal(QStringLiteral("isArchived"), false);
    const QList<Project *> projects = QuietFetch::all<Project>(context, request);
    // Each display name is worked out once and kept beside its project, since the sort would
    // otherwise trim and perhaps translate it again for every comparison.
    QList<std::pair<QString, Project *>> named;
    named.reserve(projects.size());
    for (Project *project : projects)
        named.append({project->displayName(), project});
    const QCollator collator = LocalizedSort::standardCollator(locale);
    // Names that compare equal, such as those of two untitled projects, keep the order in which
    // they were fetched. Untitled projects are placed by their translated placeholder, not ahead
    // of the rest.
    std::stable_sort(named.begin(), named.end(), [&collator](const auto &a, const auto &b) {
        return collator.compare(a.first, b.first) < 0;
    });
    QList<Project *> result;
    result.reserve(named.size());
    // Drops the names again; the list holds the same project pointers that the fetch returned.
    for (const auto &entry : named)
        result.append(entry.second);
    return result;
}

// A null result does not prove that the project is absent, because a missing context or a failing
// store gives null as well.
Project *Project::find(const QUuid &id, Context *context)
{
    if (id.isNull() || !context)
        return nullptr;
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), id);
    // first() limits the fetch to one record. No sort order is set, so the lookup relies on the
    // uuid being unique.
    return QuietFetch::first<Project>(context, request);
}
