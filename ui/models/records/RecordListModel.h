#pragma once

#include "ui/models/records/RecordSorting.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class Business;
class Context;
class Record;

// The state that a record screen's model shares (clients, catalog and screens of that shape)
// over the store's main context: which records are selected, the search, whether the inspector
// shows and the request to focus a new record's name. Records are known by their uuid. Nothing
// here saves; the autosaver writes what changes.
//
// A record made through makeNew() is "new" until the selection first leaves it; if it is still
// blank then, it is deleted, so a record the user never filled in doesn't linger. Every change
// of the selection goes through setSelection() so that this rule always runs.
//
// Main thread only.
class RecordListModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QSet<QUuid> selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool showsInspector READ showsInspector WRITE setShowsInspector NOTIFY
            showsInspectorChanged)
    Q_PROPERTY(qint64 focusNameRequest READ focusNameRequest NOTIFY focusNameRequestChanged)
    Q_PROPERTY(bool holdsRows READ holdsRows NOTIFY holdsRowsChanged)

public:
    [[nodiscard]] Context *context() const { return m_context; }
    // The business of the context: the one left after a sync merged the first one away.
    [[nodiscard]] Business *business() const;

    [[nodiscard]] const QSet<QUuid> &selection() const { return m_selection; }
    [[nodiscard]] const QString &searchText() const { return m_searchText; }
    [[nodiscard]] bool showsInspector() const { return m_showsInspector; }
    // Raised by makeNew(); the record's editor focuses its name field on every change.
    [[nodiscard]] qint64 focusNameRequest() const { return m_focusNameRequest; }
    // While true, the tables of this list leave their rows as they are and read them again
    // once it ends: a long run of changes (an import in steps) would make them read every
    // record after each step.
    [[nodiscard]] bool holdsRows() const { return m_holdsRows; }
    // Orders names.
    [[nodiscard]] const QLocale &locale() const { return m_locale; }
    // The record with this uuid, or null (none, or the store failed).
    [[nodiscard]] virtual Record *record(const QUuid &uuid) const = 0;
    // Whether the record holds nothing the user typed.
    [[nodiscard]] virtual bool isBlank(const Record &record) const = 0;

    void setSelection(const QSet<QUuid> &selection);
    void setSearchText(const QString &searchText);
    void setShowsInspector(bool showsInspector);
    // Asks to delete the records that exist, through the screen's confirmation; deletes nothing.
    virtual void requestDelete(const QSet<QUuid> &uuids) = 0;

signals:
    void selectionChanged();
    void searchTextChanged();
    void showsInspectorChanged();
    void focusNameRequestChanged();
    void holdsRowsChanged();

protected:
    // Neither is owned; both must outlive the model. `locale` orders names.
    RecordListModel(Context *context, Business *business, QLocale locale, QObject *parent);

    // The records of `uuids` that exist, ordered by their display names: what a delete
    // confirmation lists.
    template <class RecordType>
    [[nodiscard]] QList<RecordType *> existingByName(const QSet<QUuid> &uuids) const
    {
        QList<RecordType *> found;
        for (const QUuid &uuid : uuids) {
            if (Record *existing = record(uuid))
                found.append(static_cast<RecordType *>(existing));
        }
        RecordSorting::sortByDisplayName(found, m_locale);
        return found;
    }
    // Takes the record out of the selection (which may delete it as the blank new record).
    void deselect(const QUuid &uuid);
    void setHoldsRows(bool holdsRows);

    // Clears the search, makes a record with `make`, selects only it, shows the inspector and
    // asks for its name to be focused.
    template <class Make>
    auto *makeNew(Make make)
    {
        setSearchText(QString());
        auto *made = make();
        // The previous new record is still marked here, so leaving it blank deletes it now.
        setSelection({made->uuid()});
        m_newRecordID = made->uuid();
        setShowsInspector(true);
        ++m_focusNameRequest;
        emit focusNameRequestChanged();
        return made;
    }

private:
    void discardBlankNewRecord();

    Context *const m_context;
    // Looked up again once the duplicate clean-up merged it into another computer's.
    mutable Business *m_business;
    const QLocale m_locale;
    QSet<QUuid> m_selection;
    QString m_searchText;
    bool m_showsInspector = true;
    qint64 m_focusNameRequest = 0;
    bool m_holdsRows = false;
    // The record made by the last makeNew() while the selection still holds it.
    std::optional<QUuid> m_newRecordID;
};
