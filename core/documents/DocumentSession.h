#pragma once

#include "core/documents/DatePeriod.h"
#include "core/documents/DocumentSessionError.h"
#include "core/documents/Numbering.h"
#include "core/documents/StatusAction.h"
#include "core/documents/TimeInvoicing.h"
#include "core/documents/Totals.h"
#include "core/model/DocumentKind.h"
#include "core/store/Context.h"
#include "core/store/ObjectID.h"
#include "core/values/UnitLibrary.h"

#include <QDateTime>
#include <QFlags>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class Business;
class CatalogItem;
class Client;
class Context;
class Discount;
class Document;
class Fee;
class LineItem;
class Project;
class TaxRate;
class UndoManager;

// The editing model of one document. Everything it changes lives in a private
// child context of the context it was started from until save(); discard()
// throws it all away, the reserved number included. Main thread only.
//
// The constructors and save() throw StoreError for failures of the store and
// DocumentSessionError for saves the session refuses; no operation throws
// otherwise unless the store fails underneath it.
class DocumentSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    Q_PROPERTY(qint64 revision READ revision NOTIFY changed)
    Q_PROPERTY(QString suggestedCurrency READ suggestedCurrencyText NOTIFY changed)
    Q_PROPERTY(QString numberingFailure READ numberingFailure NOTIFY changed)

public:
    enum class Field : unsigned {
        revision = 1u << 0,
        isNew = 1u << 1,
        suggestedCurrency = 1u << 2,
        // The save gave the document another number: its reserved one was taken meanwhile.
        number = 1u << 3,
    };
    Q_DECLARE_FLAGS(Fields, Field)

    struct Change
    {
        Fields fields;
    };

    ~DocumentSession() override;

    // A new document of `kind` with the business's defaults, `client` (from any
    // context, or none) and a number reserved in the session's context.
    [[nodiscard]] static std::unique_ptr<DocumentSession> newDocument(
        DocumentKind kind, const Client *client, Context *parent, const QDateTime &now);
    // An existing document; its own context becomes the parent.
    [[nodiscard]] static std::unique_ptr<DocumentSession> openingDocument(const Document &document);

    // Documents made from another one (from any context); the source's context
    // becomes the parent. The derived ones carry the source's uuid.
    [[nodiscard]] static std::unique_ptr<DocumentSession> invoiceFrom(
        const Document &quote, const QDateTime &now);
    [[nodiscard]] static std::unique_ptr<DocumentSession> duplicateOf(
        const Document &source, const QDateTime &now);
    [[nodiscard]] static std::unique_ptr<DocumentSession> creditNoteFor(
        const Document &invoice, const QDateTime &now);
    // An occurrence of a recurring template, issued on `issueDate`, its texts
    // filled for the occurrence; the caller saves it.
    [[nodiscard]] static std::unique_ptr<DocumentSession> invoiceFromRecurring(
        const Document &recurring, const QDateTime &issueDate,
        const std::optional<DatePeriod> &period);

    [[nodiscard]] Context *context() const { return m_context.get(); }
    [[nodiscard]] Document *document() const { return m_document; }
    [[nodiscard]] Business *business() const { return m_business; }

    [[nodiscard]] bool isNew() const { return m_isNew; }
    // Grows with every change in the session's context; only its growth means something.
    [[nodiscard]] qint64 revision() const { return m_revision; }
    [[nodiscard]] const std::optional<QString> &suggestedCurrency() const
    {
        return m_suggestedCurrency;
    }
    [[nodiscard]] QString suggestedCurrencyText() const
    {
        return m_suggestedCurrency.value_or(QString());
    }
    // Why the session could not give the document a number (an unusable pattern, no free
    // number, a store that could not tell what is taken); empty when it gave one. The number
    // is then left empty for the user.
    [[nodiscard]] const QString &numberingFailure() const { return m_numberingFailure; }
    // Also true while edits that a save moved into the parent wait there for a parent save
    // that failed.
    [[nodiscard]] bool hasChanges() const;
    [[nodiscard]] Totals::Result totals() const;
    // The saved records of the document and its parts (temporary ids left out).
    [[nodiscard]] QSet<ObjectID> partIDs() const;
    // The time entries that the next save bills.
    [[nodiscard]] QList<QUuid> pendingTimeEntryIDs() const;
    // The units of this session's context: its custom units as they are now, pending ones
    // included. Use it while the session lives.
    [[nodiscard]] UnitLibrary units() const;
    // 0 when the document is tax exempt, else the default tax rate (0 without one).
    [[nodiscard]] int32_t defaultTaxBasisPoints() const;

    // Takes in what was saved to the parent meanwhile; the session's own edits win.
    void mergeChangesFromParent();
    // Nothing done before becomes undoable; null takes the undo manager away.
    void attachUndoManager(UndoManager *undoManager);
    // A number this session reserved and the user kept is checked again in the parent
    // first: when another save took it meanwhile, the next free one replaces it. When the
    // parent's save fails, the edits stay there unsaved and a later save tries it again;
    // numbers, billed time and the quote's acceptance are not applied a second time.
    void save();
    // Throws away the session's edits, also those a failed save left unsaved in the parent.
    void discard();

    // Content.
    void setClient(const Client *client);
    void setIssueDate(const QDateTime &date);
    void setPaymentTerms(int16_t days);
    void setTaxExempt(bool exempt);
    void setProject(const Project *project);
    Project *createProject(const QString &name);
    void setTags(const QStringList &tags);
    void acceptSuggestedCurrency();

    LineItem *addLine(LineItem *after, LineItem *under);
    // A line filled from a catalog item (read where it lives).
    LineItem *addLineFrom(const CatalogItem &item, LineItem *after, LineItem *under);
    // `count` lines as addLine makes them, one after another at the end of the top level: the
    // lines before them are read once, not once per line.
    QList<LineItem *> appendLines(qsizetype count);
    // Fills a line of this session from a catalog item, as addLineFrom does.
    void fillFrom(const CatalogItem &item, LineItem *line);
    // Lines whose entries are no longer billable now (billed meanwhile, running,
    // deleted, not billable) are left out: time is never billed twice.
    QList<LineItem *> addTimeLines(const QList<TimeInvoicing::Line> &lines, LineItem *after);
    void deleteLine(LineItem *line);
    void move(LineItem *line, int position);
    void toggleIndent(LineItem *line);
    Discount *addDiscount(Totals::DiscountKind kind);
    Fee *addFee();
    void deleteDiscount(Discount *discount);
    void deleteFee(Fee *fee);

    // A status change kept in the session until it is saved.
    void apply(StatusAction action, const QDateTime &at);

signals:
    void changed(const DocumentSession::Change &change);

private:
    explicit DocumentSession(Context *parent);

    // A new document of `kind` for the source's client with the source's content (quantities
    // and amounts negated when asked), in a child of the source's context.
    [[nodiscard]] static std::unique_ptr<DocumentSession> copying(
        const Document &source, DocumentKind kind, const QDateTime &now, bool negate);
    void startNew(DocumentKind kind, const Client *client, const QDateTime &now);
    void fetchBusiness();
    void startObserving();
    void bump(Fields extra = {});
    void increment(Fields extra = {});
    void setSuggestedCurrency(std::optional<QString> code);
    // The next free number for the document, recorded in this context; empty when the
    // pattern cannot make one, with the reason in m_numberingFailure. Throws StoreError when
    // the store cannot tell what is taken.
    [[nodiscard]] QString reserveNumber();
    // Replaces the reserved number when the parent already holds it; whether it did.
    bool renewTakenNumber();
    // Gives the reserved number back when the document no longer carries it (the user typed
    // another) and nothing newer was handed out, so that no number is skipped.
    void releaseUnusedNumber();
    void applyDueDate();
    void applyClient(Client *client);
    void insert(LineItem *line, LineItem *after, LineItem *under);
    // The tax rate a line from `item` takes; none for a tax-exempt document.
    [[nodiscard]] const TaxRate *catalogRate(const CatalogItem &item) const;
    void write(
        const CatalogItem &item, LineItem *line, const UnitLibrary &library, const TaxRate *rate);
    void copyContent(const Document &source, bool negate);
    void billTime();
    template<class T>
    T *local(const T *record) const;

    std::unique_ptr<Context> m_context;
    Document *m_document = nullptr; // registered in m_context
    Business *m_business = nullptr; // registered in m_context
    bool m_isNew = false;
    qint64 m_revision = 0;
    std::optional<QString> m_suggestedCurrency;
    std::optional<QUuid> m_acceptOnSave;
    // The number reserved here and not yet saved; empty when there is none.
    QString m_reservedNumber;
    // The date it was reserved for.
    QDateTime m_reservedDate;
    // Keeps other sessions from handing out m_reservedNumber while the editor shows it.
    Numbering::Reservation m_reservation;
    QString m_numberingFailure;
    // Line uuid → the time entries that line bills.
    QHash<QUuid, QList<QUuid>> m_timeOnSave;
    // A save moved edits into the parent, whose own save then failed: they are unsaved
    // there until the parent is saved.
    bool m_unsavedInParent = false;
    // What this session's saves moved into the parent since the parent last saved.
    ChangeSet m_pushed;
    // While set, the context's changes are not told one by one: whoever set it tells once.
    bool m_quiet = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DocumentSession::Fields)
