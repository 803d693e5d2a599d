#include "core/clientimport/ClientImport.h"

#include "core/clientimport/ImportText.h"

#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/ContactPerson.h"
#include "core/store/Context.h"
#include "core/values/TextTrim.h"
#include "core/values/Validation.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>
#include <array>

namespace {

// Kind cells that mark a person, normalised; any other non-empty kind is an organisation.
const QSet<QString> &personWords()
{
    static const QSet<QString> words {QStringLiteral("person"), QStringLiteral("individual"),
        QStringLiteral("private"), QStringLiteral("privat"), QStringLiteral("privatperson"),
        QStringLiteral("personne"), QStringLiteral("particulier"), QStringLiteral("particular"),
        QStringLiteral("persona"), QStringLiteral("particolare"), QStringLiteral("prive"),
        QStringLiteral("natural"), QStringLiteral("consumer")};
    return words;
}

// The non-empty pieces joined by `separator`.
QString joined(std::initializer_list<QString> pieces, QStringView separator)
{
    QString result;
    for (const QString &piece : pieces) {
        if (piece.isEmpty())
            continue;
        if (!result.isEmpty())
            result += separator;
        result += piece;
    }
    return result;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("ClientImport", text);
}

// A fixed text, the cell exactly as read between typographic quotes, a fixed text.
QString quoting(const QString &before, const QString &cell, const QString &after)
{
    return before + QChar(0x201C) + cell + QChar(0x201D) + after;
}

// The answer for `text`, computed once per distinct text.
template<typename Result, typename Lookup>
Result cached(QHash<QString, Result> &cache, const QString &text, Lookup lookup)
{
    const auto found = cache.constFind(text);
    if (found != cache.cend())
        return *found;
    return *cache.insert(text, lookup(text));
}

// The keys of duplicate detection, as views. A key that shares the text of a preview row is
// not copied, and the set ends without visiting every key again.
class KeySet
{
public:
    explicit KeySet(qsizetype capacity) { m_views.reserve(capacity); }

    void reserve(qsizetype capacity) { m_views.reserve(capacity); }
    // Adds the non-empty `key`; false when it was there. The key is kept unless it shares
    // the text of `source`, which outlives the set.
    bool insert(QString key, const QString &source = QString())
    {
        const qsizetype known = m_views.size();
        m_views.insert(QStringView(key));
        if (m_views.size() == known)
            return false;
        if (key.constData() != source.constData())
            m_kept.append(std::move(key));
        return true;
    }

private:
    QSet<QStringView> m_views;
    // The keys that share no row's text; moving them keeps their text in place.
    QList<QString> m_kept;
};

} // namespace

struct ClientImport::Lookups
{
    explicit Lookups(const QList<ClientField> &mapping);

    // The column of each field, -1 for none: read for every field of every row.
    std::array<qsizetype, allClientFields.size()> columns;
    QHash<QString, std::optional<QString>> countries;
    QHash<QString, std::optional<QString>> currencies;
    // The language's code.
    QHash<QString, std::optional<QString>> languages;
    QHash<QString, QString> kinds;

    [[nodiscard]] qsizetype column(ClientField field) const { return columns[size_t(field)]; }
};

ClientImport::Lookups::Lookups(const QList<ClientField> &mapping)
{
    columns.fill(-1);
    // Backwards, so that the leftmost column of a field wins.
    for (qsizetype column = mapping.size() - 1; column >= 0; --column)
        columns[size_t(mapping[column])] = column;
}

ClientImport::ClientImport(CSV csv)
    : m_csv(std::move(csv))
{
    const QList<QStringList> &rows = m_csv.rows();
    qsizetype columns = 0;
    for (const QStringList &row : rows)
        columns = std::max(columns, row.size());
    const QStringList first = rows.isEmpty() ? QStringList() : rows.first();

    m_mapping.reserve(columns);
    QSet<ClientField> taken;
    for (qsizetype column = 0; column < columns; ++column) {
        const ClientField guess
            = column < first.size() ? guessClientField(first[column]) : ClientField::ignore;
        if (guess != ClientField::ignore)
            m_hasHeaderRow = true;
        if (guess != ClientField::ignore && taken.contains(guess)) {
            m_mapping.append(ClientField::ignore);
        } else {
            taken.insert(guess);
            m_mapping.append(guess);
        }
    }
}

void ClientImport::set(ClientField field, qsizetype column)
{
    if (column < 0 || column >= m_mapping.size())
        return;
    if (field != ClientField::ignore)
        std::replace(m_mapping.begin(), m_mapping.end(), field, ClientField::ignore);
    m_mapping[column] = field;
}

QStringList ClientImport::headings() const
{
    const QList<QStringList> &rows = m_csv.rows();
    QStringList result;
    result.reserve(columnCount());
    for (qsizetype column = 0; column < columnCount(); ++column) {
        const QString heading
            = m_hasHeaderRow && !rows.isEmpty() ? rows.first().value(column) : QString();
        result.append(heading.isEmpty() ? tr("Column ") + QString::number(column + 1) : heading);
    }
    return result;
}

QList<QStringList> ClientImport::dataRows() const
{
    return m_hasHeaderRow ? m_csv.rows().mid(1) : m_csv.rows();
}

QStringList ClientImport::samples(qsizetype columns) const
{
    const QList<QStringList> &rows = m_csv.rows();
    const qsizetype count = std::clamp<qsizetype>(columns, 0, columnCount());
    QStringList result(count);
    qsizetype missing = count;
    for (qsizetype index = m_hasHeaderRow ? 1 : 0; index < rows.size() && missing > 0; ++index) {
        const QStringList &row = rows[index];
        for (qsizetype column = 0; column < std::min(row.size(), count); ++column) {
            if (result[column].isEmpty() && !row[column].isEmpty()) {
                result[column] = row[column];
                --missing;
            }
        }
    }
    return result;
}

ClientImport::Value ClientImport::value(qsizetype column, const QStringList &cells)
{
    if (column < 0 || column >= cells.size())
        return {};
    Value value {cells[column], false};
    // NUL characters would end the text early in other programs that read the record.
    if (value.text.contains(QChar(0))) {
        value.text.remove(QChar(0));
        value.hadNul = true;
    }
    return value;
}

ClientImportRow ClientImport::makeRow(
    const QStringList &cells, int line, const QString &defaultCountry) const
{
    Lookups lookups(m_mapping);
    ClientImportRow row;
    fillRow(row, cells, line, defaultCountry, lookups);
    return row;
}

void ClientImport::fillRow(ClientImportRow &row, const QStringList &cells, int line,
    const QString &defaultCountry, Lookups &lookups) const
{
    bool hadNul = false;
    const auto read = [&](ClientField field) {
        Value value = ClientImport::value(lookups.column(field), cells);
        hadNul = hadNul || value.hadNul;
        return std::move(value.text);
    };

    row.line = line;
    const QString company = read(ClientField::company);
    const QString name = read(ClientField::name);
    const QString first = read(ClientField::firstName);
    const QString last = read(ClientField::lastName);
    const QString kind = cached(lookups.kinds, read(ClientField::kind),
        [](const QString &text) { return ImportText::normalized(text); });

    if (personWords().contains(kind))
        row.kind = ClientKind::person;
    else if (!kind.isEmpty() || !company.isEmpty())
        row.kind = ClientKind::organization;
    else if (!first.isEmpty() || !last.isEmpty())
        row.kind = ClientKind::person;
    else
        row.kind = ClientKind::organization;

    if (row.kind == ClientKind::person) {
        if (!first.isEmpty() || !last.isEmpty()) {
            row.firstName = first;
            row.lastName = last;
        } else if (!name.isEmpty()) {
            QStringList pieces = name.split(u' ', Qt::SkipEmptyParts);
            if (!pieces.isEmpty()) {
                row.lastName = pieces.takeLast();
                row.firstName = pieces.join(u' ');
            }
        }
        row.name = joined({row.firstName, row.lastName}, u" ");
    } else {
        row.name = company.isEmpty() ? name : company;
        row.contactName = joined({first, last}, u" ");
        if (row.contactName.isEmpty() && !company.isEmpty() && name != company)
            row.contactName = name;
    }

    row.number = read(ClientField::number);
    row.email = read(ClientField::email);
    row.phone = read(ClientField::phone);
    row.website = read(ClientField::website);
    row.street = joined({read(ClientField::street), read(ClientField::street2)}, u"\n");
    row.postalCode = read(ClientField::postalCode);
    row.city = read(ClientField::city);
    row.state = read(ClientField::state);
    row.vatID = read(ClientField::vatID);
    row.taxID = read(ClientField::taxID);
    row.notes = read(ClientField::notes);

    const QString country = read(ClientField::country);
    if (!country.isEmpty()) {
        row.countryCode = cached(lookups.countries, country, [](const QString &text) {
            return ImportText::countryCode(text);
        }).value_or(QString());
        if (row.countryCode.isEmpty())
            row.warnings.append(quoting(tr("Unknown country "), country, QString()));
    } else if (lookups.column(ClientField::country) < 0) {
        row.countryCode = defaultCountry;
    }

    const QString currency = read(ClientField::currency);
    if (!currency.isEmpty()) {
        row.currencyCode = cached(lookups.currencies, currency, [](const QString &text) {
            return ImportText::currencyCode(text);
        }).value_or(QString());
        if (row.currencyCode.isEmpty())
            row.warnings.append(quoting(tr("Unknown currency "), currency, QString()));
    }

    const QString language = read(ClientField::language);
    if (!language.isEmpty()) {
        const auto code = cached(lookups.languages, language, [](const QString &text) {
            const auto documentLanguage = ImportText::language(text);
            return documentLanguage ? std::optional(rawValue(*documentLanguage)) : std::nullopt;
        });
        if (code)
            row.languageCode = *code;
        else
            row.warnings.append(quoting(
                QString(), language, tr(" isn't a document language; the default is used")));
    }

    if (!row.email.isEmpty() && !Validation::isValidEmail(row.email))
        row.warnings.append(
            quoting(QString(), row.email, tr(" doesn't look like an email address")));
    if (hadNul)
        row.warnings.append(tr("NUL characters were removed from this row."));
}

QString ClientImport::emailKey(const QString &email)
{
    // Cells come trimmed of spaces; most addresses are already folded and stay shared.
    const bool trimmed = email.isEmpty() || (!email.front().isSpace() && !email.back().isSpace());
    return (trimmed ? email : TextTrim::whiteSpaceAndLineBreaks(email)).toCaseFolded();
}

QList<ClientImport::Known> ClientImport::known(const QList<Client *> &clients)
{
    QList<Known> known;
    known.reserve(clients.size());
    for (const Client *client : clients)
        known.append({client->email(), client->name()});
    return known;
}

QList<ClientImportRow> ClientImport::preview(
    const QList<Client *> &existing, const QString &defaultCountry) const
{
    return previewKnown(known(existing), defaultCountry);
}

QList<ClientImportRow> ClientImport::previewKnown(
    const QList<Known> &existing, const QString &defaultCountry) const
{
    const QList<QStringList> &rows = m_csv.rows();
    const qsizetype first = m_hasHeaderRow ? 1 : 0;
    const qsizetype capacity = existing.size() + std::max<qsizetype>(rows.size() - first, 0);
    KeySet emails(capacity);
    for (const Known &client : existing) {
        if (QString key = emailKey(client.email); !key.isEmpty())
            emails.insert(std::move(key));
    }

    // Names decide only for rows without an address, so their keys wait for the first such
    // row: a file where every row has one never works them out.
    KeySet names(0);
    bool namesReady = false;
    // Rows whose name is still to be added, by index.
    QList<qsizetype> unnamed;
    // The last preview's rows, already in memory, are written over unless a caller still
    // holds them; each is emptied just before it is filled, while it is in the cache.
    QList<ClientImportRow> result = std::exchange(m_rows, {});
    if (!result.isDetached())
        result = {};
    qsizetype filled = 0;
    const auto addName = [&names](const QString &name) {
        if (QString key = ImportText::normalized(name); !key.isEmpty())
            names.insert(std::move(key));
    };
    const auto readyNames = [&] {
        if (namesReady)
            return;
        namesReady = true;
        names.reserve(capacity);
        for (const Known &client : existing)
            addName(client.name);
        for (const qsizetype index : std::as_const(unnamed))
            addName(result.at(index).name);
        unnamed = {};
    };

    Lookups lookups(m_mapping);
    result.reserve(capacity - existing.size());
    for (qsizetype index = first; index < rows.size(); ++index, ++filled) {
        if (filled < result.size())
            result[filled] = ClientImportRow();
        else
            result.emplaceBack();
        ClientImportRow &row = result[filled];
        fillRow(row, rows[index], int(index + 1), defaultCountry, lookups);
        // The row's name is its display name: a person's is composed of the name's parts.
        Q_ASSERT(row.name == row.displayName());
        if (QString email = emailKey(row.email); !email.isEmpty()) {
            // The address alone decides for a row that has one.
            if (!emails.insert(std::move(email), row.email))
                row.status = ClientImportRow::Status::duplicate(row.email);
            else if (namesReady)
                addName(row.name);
            else
                unnamed.append(filled);
        } else if (QString name = ImportText::normalized(row.name); name.isEmpty()) {
            row.status = ClientImportRow::Status::empty();
        } else {
            readyNames();
            if (!names.insert(std::move(name)))
                row.status = ClientImportRow::Status::duplicate(row.name);
        }
    }
    result.resize(filled);
    m_rows = result;
    return result;
}

ClientImport::Applied ClientImport::apply(const QList<ClientImportRow> &rows,
    const Business &business, Context *context, const QDateTime &date) const
{
    Applying applying(*this, rows, business, context, date);
    while (!applying.step(rows.size() + 1)) { }
    return applying.applied();
}

ClientImport::Applying::Applying(const ClientImport &plan, QList<ClientImportRow> rows,
    const Business &business, Context *context, const QDateTime &date)
    : m_skipDuplicates(plan.m_skipDuplicates)
    , m_rows(std::move(rows))
    , m_context(context)
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(Client::entityName);
    for (const QVariant &number : context->fetchValues(request, QStringLiteral("number"))) {
        if (QString text = number.toString(); !text.isEmpty())
            m_numbersInUse.insert(std::move(text));
    }
    // Room for every row's number at once: growing past a few hundred thousand numbers, the
    // set would place them all again in the middle of a step.
    m_numbersInUse.reserve(m_numbersInUse.size() + m_rows.size());
    m_applied.clients.reserve(m_rows.size());
    // A client and its contact person a row.
    m_context->reserveInserts(2 * m_rows.size());
    // One sequence for the whole file: numbering each row through the store would look at
    // every client inserted so far, again for every row.
    m_numbering = std::make_unique<Numbering::Batch>(
        NumberedKind::client, date, business, Numbering::calendar());
}

ClientImport::Applying::~Applying() = default;

bool ClientImport::Applying::step(qsizetype count)
{
    const auto taken = [this](const QString &number) { return m_numbersInUse.contains(number); };
    for (const qsizetype end = std::min(m_rows.size(), m_next + count); m_next < end; ++m_next) {
        const ClientImportRow &row = m_rows.at(m_next);
        const ClientImportRow::Status::Kind status = row.status.kind;
        if (status == ClientImportRow::Status::Kind::empty
            || (status == ClientImportRow::Status::Kind::duplicate && m_skipDuplicates))
            continue;

        // The plain insert: a new client takes nothing from the business, not even its country.
        auto *client = m_context->insertNew<Client>();
        client->setKind(row.kind);
        client->setName(row.name);
        client->setFirstName(row.firstName);
        client->setLastName(row.lastName);
        client->setEmail(row.email);
        client->setPhone(row.phone);
        client->setWebsite(row.website);
        client->setAddressLine(row.street);
        client->setPostalCode(row.postalCode);
        client->setCity(row.city);
        client->setState(row.state);
        client->setCountryCode(row.countryCode);
        client->setVatID(row.vatID);
        client->setTaxID(row.taxID);
        client->setCurrencyCode(row.currencyCode);
        client->setLanguageCode(row.languageCode);
        client->setNotes(row.notes);
        if (!row.contactName.isEmpty())
            client->addContact()->setName(row.contactName);

        if (!row.number.isEmpty() && !m_numbersInUse.contains(row.number)) {
            client->setNumber(row.number);
        } else {
            try {
                client->setNumber(m_numbering->next(taken));
            } catch (const NumberingError &) {
                ++m_applied.unnumbered;
            }
        }
        if (!client->number().isEmpty())
            m_numbersInUse.insert(client->number());
        m_applied.clients.append(client);
    }
    // After every step: what was inserted so far is whole, numbers and sequence alike.
    m_numbering->finish();
    return m_next >= m_rows.size();
}
