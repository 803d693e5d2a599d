/*
 * Edits one contact record through four line edits and hands its removal to a callback. Typed text
 * goes straight from a field into the record, and refresh() brings the record's values back into
 * the fields. Both ways end in showNames() where the contact's name may have changed, because the
 * controls' names are built from that name and from the number set by setNumber().
 */
#include "ui/views/clients/ContactPersonRow.h"

#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/RowNames.h"

#include "core/model/ContactPerson.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The narrow columns (role, phone).
constexpr int narrowWidth = 110;

QLineEdit *field(const QString &title, const char *objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    edit->setPlaceholderText(title);
    return edit;
}

// Setting even the same text would move the cursor to the end and drop the selection, which
// disturbs a person typing in the middle of a word.
void showFieldText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

// `contact` is read while the members are set up, so it must not be null. Its uuid is copied, so
// contactID() answers without touching the record.
ContactPersonRow::ContactPersonRow(
    ContactPerson *contact, std::function<void()> remove, QWidget *parent)
    : QWidget(parent)
    , m_contact(contact)
    , m_contactID(contact->uuid())
    , m_name(field(tr("Name"), "contactName", this))
    , m_role(field(tr("Role"), "contactRole", this))
    , m_email(field(tr("Email"), "contactEmail", this))
    , m_phone(field(tr("Phone"), "contactPhone", this))
    , m_remove(new QToolButton(this))
{
    RowNames::watch(*this, [this] { showNames(); });
    setObjectName(QStringLiteral("contactPersonRow"));
    m_role->setMaximumWidth(narrowWidth);
    m_phone->setMaximumWidth(narrowWidth);
    m_remove->setObjectName(QStringLiteral("removeContact"));
    m_remove->setIcon(Icons::symbol(Icons::Symbol::minusCircle));
    m_remove->setAutoRaise(true);
    m_remove->setToolTip(tr("Remove this contact person"));

    auto *fields = new QGridLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(6);
    fields->addWidget(m_name, 0, 0);
    fields->addWidget(m_role, 0, 1);
    fields->addWidget(m_email, 1, 0);
    fields->addWidget(m_phone, 1, 1);
    fields->setColumnStretch(0, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addLayout(fields, 1);
    auto *buttonColumn = new QVBoxLayout;
    buttonColumn->setContentsMargins(0, 4, 0, 0);
    buttonColumn->addWidget(m_remove);
    buttonColumn->addStretch(1);
    layout->addLayout(buttonColumn);

    // textEdited, unlike textChanged, stays silent on setText(), so refresh() can fill the fields
    // without writing back into the record.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_contact->setName(t);
        showNames();
    });
    connect(m_role, &QLineEdit::textEdited, this, [this](const QString &t) { m_contact->setRole(t); });
    connect(m_email, &QLineEdit::textEdited, this,
        [this](const QString &t) { m_contact->setEmail(t); });
    connect(m_phone, &QLineEdit::textEdited, this,
        [this](const QString &t) { m_contact->setPhone(t); });
    // The callback is called unchecked, so it must not be empty.
    connect(m_remove, &QToolButton::clicked, this, [remove = std::move(remove)] { remove(); });
    refresh();
}

void ContactPersonRow::refresh()
{
    // A deleted record is not read any more; the fields keep what they last showed.
    if (m_contact->isDeleted())
        return;
    showFieldText(m_name, m_contact->name());
    showFieldText(m_role, m_contact->role());
    showFieldText(m_email, m_contact->email());
    showFieldText(m_phone, m_contact->phone());
    showNames();
}

void ContactPersonRow::setNumber(qsizetype number)
{
    if (m_number == number)
        return;
    m_number = number;
    showNames();
}

void ContactPersonRow::showNames()
{
    // Number 2 gives "contact person 2"; 0 means no place is known yet. The name field is named by
    // this place alone, as the row's name changes with each letter typed into it.
    const QString place
        = m_number > 0 ? tr("contact person %1").arg(m_number) : tr("contact person");
    const QString row = RowNames::row(*this, m_contact->name(), place);
    RowNames::setName(*m_name, RowNames::of(tr("Name"), place));
    RowNames::setName(*m_role, RowNames::of(tr("Role"), row));
    RowNames::setName(*m_email, RowNames::of(tr("Email"), row));
    RowNames::setName(*m_phone, RowNames::of(tr("Phone"), row));
    RowNames::setName(*m_remove, tr("Remove %1").arg(row));
}

#include "moc_ContactPersonRow.cpp"
