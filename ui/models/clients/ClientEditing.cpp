/*
 * Holds the client editor's decisions and texts as free functions over a client and its business.
 * Only setKind writes to the client; the others read their arguments and return a text or a flag.
 * Nothing is cached between calls, so a caller has to ask again after a change.
 */
#include "ui/models/clients/ClientEditing.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/print/PostalAddress.h"
#include "core/print/PrintedDocument.h"
#include "core/store/StoreError.h"
#include "core/values/Money.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ClientEditing", text);
}

} // namespace

void ClientEditing::setKind(Client &client, ClientKind kind)
{
    // Without this check, choosing person again would refill names the user had emptied.
    if (client.kind() == kind)
        return;
    if (kind == ClientKind::person) {
        // One filled part is enough to leave both alone, so typed names are not overwritten.
        if (client.firstName().isEmpty() && client.lastName().isEmpty()) {
            // Only the plain space separates: a tab or line break inside a name is kept.
            QStringList words = client.name().split(u' ', Qt::SkipEmptyParts);
            // "One Two Three" gives the first name "One Two" and the last name "Three". A single
            // word becomes the last name, and an empty name leaves both empty. Runs of spaces
            // shrink to one when the words are joined again.
            const QString last = words.isEmpty() ? QString() : words.takeLast();
            client.setFirstName(words.join(u' '));
            client.setLastName(last);
        }
    } else if (client.name().isEmpty()) {
        client.setName(client.personName());
    }
    client.setKind(kind);
}

bool ClientEditing::showsState(const Client &client)
{
    return PostalAddress::usesState(client.countryCode()) || !client.state().isEmpty();
}

std::optional<QString> ClientEditing::duplicateNumberLine(const Client &client)
{
    const Client *other = nullptr;
    try {
        other = client.clientSharingNumber();
    } catch (const StoreError &) {
        // The store's failure is swallowed on purpose: the line is only a hint and must not stop
        // editing.
        return std::nullopt;
    }
    if (!other)
        return std::nullopt;
    return u'\u201C' + other->displayName() + tr("\u201D has this number too.");
}

QString ClientEditing::taxIDLabel(const Business &business)
{
    return business.taxLabelText() + tr(" ID");
}

QString ClientEditing::hourlyRateHint(
    const Client &client, const Business &business, const QLocale &locale)
{
    // Amounts are in minor units, so 1 is the smallest rate that counts as the client's own; 0 and
    // below fall back to the business's rate.
    if (client.hourlyRateMinorUnits() >= 1)
        return tr("Used for new invoices and quotes to this client, and their tracked time.");
    const Money rate(business.hourlyRateMinorUnits(), business.currencyCode().toUpper());
    return tr("Used for new invoices and quotes to this client. An hourly rate of 0 uses yours (")
        + rate.formatted(locale) + QStringLiteral(").");
}

QString ClientEditing::defaultCurrencyEntry(const Business &business)
{
    return tr("Default (") + business.currencyCode() + u')';
}

QString ClientEditing::defaultLanguageEntry(const Business &business)
{
    return tr("Default (") + nativeName(business.language()) + u')';
}

QString ClientEditing::addressPreview(const Client &client, const QLocale &locale)
{
    return PostalAddress::format(client.addressLine(), client.postalCode(), client.city(),
        client.state(), client.countryCode(), true, locale);
}

QString ClientEditing::addedText(const Client &client, const QLocale &locale, const QTimeZone &zone)
{
    const std::optional<QDateTime> created = client.createdAt();
    // Checked first, so that "Added " never stands without a date.
    if (!created)
        return {};
    return tr("Added ") + PrintedDocument::longDate(created, locale, zone);
}
