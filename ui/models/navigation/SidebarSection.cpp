/*
 * Maps the main window's sections to their stored id, texts and icon symbol through one constant
 * table, and derives their shortcut digits. The getters index the table by enum value; the reverse
 * lookup and the shortcut walk allSidebarSections instead. Enum, list and table must therefore
 * grow together, and the table rows must follow the enum order.
 */
#include "ui/models/navigation/SidebarSection.h"

#include <QCoreApplication>

namespace {

struct SectionInfo
{
    QStringView rawValue;
    const char *title;
    QStringView systemImage;
    const char *placeholderMessage;
};

// Indexed by the enumeration's value.
constexpr std::array<SectionInfo, 8> kSections {{
    {u"overview", QT_TRANSLATE_NOOP("SidebarSection", "Overview"), u"chart.bar.xaxis",
        QT_TRANSLATE_NOOP(
            "SidebarSection", "Revenue, unpaid and overdue totals, and your top clients.")},
    {u"invoices", QT_TRANSLATE_NOOP("SidebarSection", "Invoices"), u"doc.text",
        QT_TRANSLATE_NOOP(
            "SidebarSection", "Invoices and credit notes: create, send and track payments.")},
    {u"quotes", QT_TRANSLATE_NOOP("SidebarSection", "Quotes"), u"doc.richtext",
        QT_TRANSLATE_NOOP("SidebarSection",
            "Quotes with statuses, expiry dates and one-click conversion to invoices.")},
    {u"recurring", QT_TRANSLATE_NOOP("SidebarSection", "Recurring"), u"repeat",
        QT_TRANSLATE_NOOP(
            "SidebarSection", "Invoices made on a schedule: retainers, subscriptions and rent.")},
    {u"clients", QT_TRANSLATE_NOOP("SidebarSection", "Clients"), u"person.2",
        QT_TRANSLATE_NOOP(
            "SidebarSection", "Your clients, their details and everything you've billed them.")},
    {u"catalog", QT_TRANSLATE_NOOP("SidebarSection", "Catalog"), u"shippingbox",
        QT_TRANSLATE_NOOP("SidebarSection", "Saved products and services to add to any document.")},
    {u"time", QT_TRANSLATE_NOOP("SidebarSection", "Time"), u"timer",
        QT_TRANSLATE_NOOP(
            "SidebarSection", "A timer and time entries that turn into invoice items.")},
    {u"reports", QT_TRANSLATE_NOOP("SidebarSection", "Reports"), u"chart.pie",
        QT_TRANSLATE_NOOP("SidebarSection", "VAT/GST and aging reports, exportable as CSV.")},
}};

// The value is used as an index unchecked: clients is 4 and picks the fifth row.
const SectionInfo &info(SidebarSection section)
{
    return kSections[static_cast<size_t>(section)];
}

} // namespace

std::optional<SidebarSection> sidebarSectionFromRawValue(QStringView rawValue)
{
    // Compares exactly, so "Invoices" with a capital finds nothing, and neither does an empty
    // text.
    for (SidebarSection section : allSidebarSections) {
        if (info(section).rawValue == rawValue)
            return section;
    }
    return std::nullopt;
}

QString rawValue(SidebarSection section)
{
    return info(section).rawValue.toString();
}

QString title(SidebarSection section)
{
    // The context must equal the one in the table's QT_TRANSLATE_NOOP marks, or the lookup finds
    // no translation and returns the English text.
    return QCoreApplication::translate("SidebarSection", info(section).title);
}

QString systemImage(SidebarSection section)
{
    return info(section).systemImage.toString();
}

QString placeholderMessage(SidebarSection section)
{
    return QCoreApplication::translate("SidebarSection", info(section).placeholderMessage);
}

QChar shortcutKey(SidebarSection section)
{
    // The digit follows the list order, not the enum value: quotes at position 2 gives '3',
    // reports at 7 gives '8'. One character is enough for nine sections; a tenth would yield ':'.
    for (size_t position = 0; position < allSidebarSections.size(); ++position) {
        if (allSidebarSections[position] == section)
            return QChar(u'1' + static_cast<char16_t>(position));
    }
    // Reached only by a value that is not in the list, which callers must never pass.
    Q_UNREACHABLE();
    return QChar();
}
