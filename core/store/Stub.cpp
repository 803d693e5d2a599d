/*
 * Gives the record and context classes bodies that link but keep no object data: reads of objects
 * and values return something empty, zero or null, and writes drop their arguments. The entity and
 * model lookups at the end do search, by name, the lists they were given. An index search feeds
 * the matching pointer lookup, and an unknown name shows in the result, -1 or null, instead of an
 * exception. The pointers lead into those lists, so they hold only while the lists stay unchanged.
 */
#include "core/store/Context.h"
#include "core/store/Record.h"
#include "core/store/UndoManager.h"

// Temporary bodies so that the record classes can be written against the API.
Record::Record() = default;
Record::~Record() = default;
QVariant Record::value(QStringView) const
{
    return {};
}
void Record::setValue(QStringView, const QVariant &) { }
QVariant Record::attributeValue(int) const
{
    return {};
}
void Record::setAttributeValue(int, const QVariant &) { }
QString Record::stringValue(QStringView) const
{
    return QString();
}
qint16 Record::int16Value(QStringView) const
{
    return 0;
}
qint32 Record::int32Value(QStringView) const
{
    return 0;
}
qint64 Record::int64Value(QStringView) const
{
    return 0;
}
bool Record::boolValue(QStringView) const
{
    return false;
}
std::optional<QDateTime> Record::dateValue(QStringView) const
{
    return {};
}
QUuid Record::uuidValue(QStringView) const
{
    return {};
}
QByteArray Record::binaryValue(QStringView) const
{
    return {};
}
void Record::setStringValue(QStringView, const QString &) { }
void Record::setInt16Value(QStringView, qint16) { }
void Record::setInt32Value(QStringView, qint32) { }
void Record::setInt64Value(QStringView, qint64) { }
void Record::setBoolValue(QStringView, bool) { }
void Record::setDateValue(QStringView, const std::optional<QDateTime> &) { }
void Record::setUuidValue(QStringView, const QUuid &) { }
void Record::setBinaryValue(QStringView, const QByteArray &) { }
Record *Record::toOne(QStringView) const
{
    return nullptr;
}
void Record::setToOne(QStringView, Record *) { }
QList<Record *> Record::toMany(QStringView) const
{
    return {};
}
void Record::addToMany(QStringView, Record *) { }
void Record::removeFromMany(QStringView, Record *) { }
QStringList Record::changedKeys() const
{
    return {};
}
QVariant Record::committedValue(QStringView) const
{
    return {};
}
void Record::awakeFromInsert() { }
void Record::willSave() { }

UndoManager::UndoManager(QObject *parent)
    : QObject(parent)
{ }

// A child context: its parent context is also its QObject parent, so destroying the parent deletes
// the child. m_store stays null here.
Context::Context(Context *parent)
    : QObject(parent)
    , m_store(nullptr)
    , m_parent(parent)
{ }
// A root context: `parent` settles QObject ownership alone, and m_parent stays null.
Context::Context(Store *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_parent(nullptr)
{ }
Context::~Context() = default;
const ObjectModel &Context::model() const
{
    // The caller gets a reference, so the model has to outlive the call; this one is built at the
    // first call and shared by every context.
    static ObjectModel m;
    return m;
}
Record *Context::insertNewObject(QAnyStringView)
{
    return nullptr;
}
void Context::deleteObject(Record *) { }
QList<Record *> Context::fetch(const FetchRequest &)
{
    return {};
}
QList<ObjectID> Context::fetchObjectIDs(const FetchRequest &)
{
    return {};
}
qint64 Context::count(const FetchRequest &)
{
    return 0;
}
QVariantList Context::fetchValues(const FetchRequest &, const QString &)
{
    return {};
}
QList<GroupCount> Context::groupedCount(const FetchRequest &, const QString &, qint64)
{
    return {};
}
Record *Context::existingObject(const ObjectID &)
{
    return nullptr;
}
Record *Context::registeredObject(const ObjectID &) const
{
    return nullptr;
}
bool Context::hasChanges() const
{
    return false;
}
QList<Record *> Context::insertedObjects() const
{
    return {};
}
QList<Record *> Context::updatedObjects() const
{
    return {};
}
QList<Record *> Context::deletedObjects() const
{
    return {};
}
QList<Record *> Context::registeredObjects() const
{
    return {};
}
void Context::save() { }
void Context::rollback() { }
void Context::refresh(Record *, bool) { }
void Context::refreshAllObjects() { }
void Context::mergeChanges(const ChangeSet &) { }
void Context::processPendingChanges() { }
UndoManager *Context::undoManager() const
{
    return m_undoManager;
}
void Context::setUndoManager(UndoManager *u)
{
    // Swaps the pointer alone; groups recorded in the earlier manager stay there.
    m_undoManager = u;
}

Predicate::Predicate() = default;

// The result is a position in `attributes`, so reordering that list changes it: with title and
// date in that order, date gives 1. The comparison is case-sensitive, and the first of two equal
// names wins.
int EntityDescription::attributeIndex(QStringView name) const
{
    for (int i = 0; i < attributes.size(); ++i)
        if (attributes[i].name == name)
            return i;
    return -1;
}
// Counts within `relationships` alone, so an attribute and a relationship can have the same index
// and the two kinds must not be mixed.
int EntityDescription::relationshipIndex(QStringView name) const
{
    for (int i = 0; i < relationships.size(); ++i)
        if (relationships[i].name == name)
            return i;
    return -1;
}
const AttributeDescription *EntityDescription::attribute(QStringView name) const
{
    const int i = attributeIndex(name);
    // -1 must be caught before indexing, as it lies outside the list. The address is that of the
    // list's own element, not of a copy.
    return i < 0 ? nullptr : &attributes[i];
}
const RelationshipDescription *EntityDescription::relationship(QStringView name) const
{
    const int i = relationshipIndex(name);
    return i < 0 ? nullptr : &relationships[i];
}
ObjectModel::ObjectModel(int version, QList<EntityDescription> entities)
    : m_version(version)
    , m_entities(std::move(entities))
{ }
const EntityDescription *ObjectModel::entity(QStringView name) const
{
    // `e` has to be a reference: with a copy, the returned address would be that of a loop
    // variable already gone.
    for (const auto &e : m_entities)
        if (e.name == name)
            return &e;
    return nullptr;
}
QStringList ObjectModel::createStatements() const
{
    return {};
}
