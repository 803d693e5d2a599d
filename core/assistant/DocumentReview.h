#pragma once

#include "core/documents/Totals.h"
#include "core/values/DocumentLanguage.h"
#include "core/values/JSON.h"
#include "core/values/SystemZone.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cstdint>

class Business;
class Client;
class Context;
class Document;
class LineItem;
class TimeEntry;

// A document's lines in print order and their fresh totals, read once for all that an answer
// shows of it: a long document's lines cost several queries each time they are read.
struct DocumentLines
{
    QList<LineItem *> lines;
    Totals::Result totals;

    [[nodiscard]] static DocumentLines read(const Document &document);
};

// What a draft still needs before it may go out, as the assistant is told with every answer
// about a draft: questions only the user can answer, problems that stop sending, and the
// values filled in without asking. The renderings are pure; review() and the finders read the
// store, change nothing and never fail.
struct DocumentReview
{
    struct Option
    {
        // What the assistant passes back for the question's field.
        QString value;
        QString label;

        bool operator==(const Option &) const = default;
    };

    struct Question
    {
        // The update_document argument the answer goes to, or "<tool> <argument>".
        QString field;
        QString question;
        // For the assistant; only the JSON carries it.
        QString why;
        QList<Option> options;
        // The document must not go out before it is answered.
        bool required = false;

        bool operator==(const Question &) const = default;
    };

    struct Problem
    {
        QString problem;
        QString fix;

        bool operator==(const Problem &) const = default;
    };

    // A client's finished, billable, unbilled time, oldest first.
    struct UnbilledTime
    {
        QList<TimeEntry *> entries;
        int64_t seconds = 0;
        // Minor units at the client's hourly rate, each entry rounded on its own.
        int64_t amount = 0;
    };

    QList<Question> questions;
    QList<Problem> problems;
    QStringList defaults;

    // No problem and no required question; optional questions never block.
    [[nodiscard]] bool isReady() const;
    // For the assistant: the questions (numbered, options in brackets), the problems, what
    // was filled in and, without problems, the readiness sentence.
    [[nodiscard]] QString text() const;
    // {"ready", "questions", "problems", "filled_in"}; lists are never left out.
    [[nodiscard]] JSON json() const;

    // The legal notes written on documents for reverse charge and for services supplied
    // outside the EU.
    [[nodiscard]] static QString reverseChargeNote(DocumentLanguage language);
    [[nodiscard]] static QString outsideEUNote(DocumentLanguage language);

    // Upper-case codes of the 27 member states (Greece as GR).
    [[nodiscard]] static const QSet<QString> &euCountries();
    // Where invoices must state the service date and the seller's tax number or VAT ID.
    [[nodiscard]] static const QSet<QString> &serviceDateCountries();

    // The review of `document` in its own context. Money and country names are written in
    // `locale`; dates in `userLocale`, cut into days in `zone`. `today` changes nothing yet.
    [[nodiscard]] static DocumentReview review(const Document &document, const Business &business,
        QDate today, const QLocale &locale, const QTimeZone &zone = SystemZone::current(),
        const QLocale &userLocale = QLocale());
    // The same over the document's lines as read().
    [[nodiscard]] static DocumentReview review(const Document &document, const DocumentLines &read,
        const Business &business, QDate today, const QLocale &locale,
        const QTimeZone &zone = SystemZone::current(), const QLocale &userLocale = QLocale());

    // What keeps the business from legally complete invoices. `country` is upper case and
    // `inEU` whether it is one of euCountries().
    [[nodiscard]] static QList<Problem> businessProblems(
        const Business &business, const QString &country, bool inEU);

    // At most `limit` clients, each once: those of the newest documents by issue date (of the
    // 200 newest with a client, templates left out), then the newest clients. None without a
    // context; a failing store adds none.
    [[nodiscard]] static QList<Client *> recentClients(
        Context *context, const Business &business, int limit);

    // The client's time that the editor would offer, with its seconds rounded up per entry to
    // the business's step, as add_unbilled_time bills it.
    [[nodiscard]] static UnbilledTime unbilledTime(const Client &client, const Business &business);

    // The client's invoice (with lines, not deleted, not `except`) with the latest issue date,
    // then creation date, a missing date counting as the distant past; its status plays no part.
    [[nodiscard]] static Document *lastInvoice(const Client &client, const Document *except);
};
