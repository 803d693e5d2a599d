/*
 * Builds the top of the document editor: the client with address and email on the left, and a grid
 * of number, dates, terms, currency, language and delivery on the right. The document's kind, read
 * once at construction, decides which controls exist; refresh skips those that were not made.
 * Edits go to the document or the session, through bindings or signal handlers, and the session's
 * changed signal leads back to refresh, which shows the stored values again. Controls must
 * therefore be filled without sending their own signals, or showing a value would write it.
 */
#include "ui/views/editor/DocumentHeader.h"

#include "ui/views/editor/Bindings.h"
#include "ui/views/editor/ClientChooser.h"
#include "ui/views/editor/ProjectAndTags.h"
#include "ui/views/editor/RowControls.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Choices.h"
#include "ui/views/widgets/EditorHeading.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/PaymentTermsPicker.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentSession.h"
#include "core/model/Client.h"
#include "core/model/DeliveryKind.h"
#include "core/model/Document.h"
#include "core/print/PostalAddress.h"
#include "core/values/DateText.h"
#include "core/values/DocumentLanguage.h"
#include "core/values/PlainText.h"
#include "core/values/TextTrim.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kColumnSpacing = 32;
constexpr int kLeftSpacing = 8;
constexpr int kGridColumnSpacing = 12;
constexpr int kGridRowSpacing = 10;
constexpr int kNumberSpacing = 2;
constexpr int kDeliverySpacing = 6;

// An unset instant is shown as today but not stored: a quote without a validity date displays the
// current day while its record stays empty.
QDate shownDay(const std::optional<QDateTime> &instant)
{
    return instant ? DayCalendar::system().day(*instant) : QDate::currentDate();
}

// Uses the same system calendar as shownDay, so a day picked here is read back as the same day.
QDateTime startOf(QDate day)
{
    return DayCalendar::system().startOfDay(day);
}

// Shows `day` unless the user is editing the field, without sending the user's signals.
void showDay(QDateEdit *edit, QDate day)
{
    // A refresh can arrive while the user is halfway through a date, and setting it then would
    // overwrite the typing. The fields' editingFinished signal runs refresh again to catch up.
    if (edit->hasFocus() || edit->date() == day)
        return;
    // dateChanged handlers write to the document. Unblocked, merely showing today for an unset
    // date would store today.
    const QSignalBlocker blocker(edit);
    edit->setDate(day);
}

QLabel *secondaryLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Client data ends up in these labels, so an address containing something like "<b>" must
    // appear as typed and not as formatting.
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel *warningLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Appearance::captionFont(label->font()));
    Appearance::setTextColor(*label, Appearance::warningColor());
    // Hidden until setShownText gives it a text, so an absent warning takes no room under the
    // number field.
    label->hide();
    return label;
}

// The client button: the name, then the chooser's symbol, without a button frame.
class ClientButton : public QPushButton
{
public:
    explicit ClientButton(QWidget *parent)
        : QPushButton(parent)
        , m_name(new QLabel(this))
        , m_symbol(new QLabel(this))
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        m_name->setObjectName(QStringLiteral("clientName"));
        m_name->setTextFormat(Qt::PlainText);
        // Inside a button a label would draw in the button's text role.
        m_name->setForegroundRole(QPalette::WindowText);
        m_name->setFont(Appearance::headingFont(font()));
        // The symbol is a square as high as a line of caption text, so it grows with the font.
        const int side = QFontMetrics(Appearance::captionFont(font())).height();
        m_symbol->setPixmap(Icons::symbol(Icons::Symbol::upDown).pixmap(side, side));
        m_symbol->setForegroundRole(QPalette::PlaceholderText);
        // The labels cover the button's face; without this they would be the target of the mouse
        // instead of the button.
        for (QLabel *label : {m_name, m_symbol})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(4);
        row->addWidget(m_name);
        row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    }

    // `spoken` is the name read out, which says what the button chooses.
    void setName(const QString &name, const QString &spoken, const QColor &colour)
    {
        // Each property is touched only when it differs, because this runs on every refresh,
        // whatever changed in the session.
        if (m_name->text() != name) {
            m_name->setText(name);
            // The button's size hint comes from the name label, so the surrounding layout has to
            // ask for it again when the name gets longer or shorter.
            updateGeometry();
        }
        if (accessibleName() != spoken)
            setAccessibleName(spoken);
        if (m_name->palette().color(QPalette::WindowText) != colour)
            Appearance::setTextColor(*m_name, colour);
    }

    // QPushButton measures its own text and icon, both unused here, so the size has to come from
    // the layout that holds the labels.
    [[nodiscard]] QSize sizeHint() const override { return layout()->sizeHint(); }
    [[nodiscard]] QSize minimumSizeHint() const override { return layout()->minimumSize(); }

private:
    QLabel *const m_name;
    QLabel *const m_symbol;
};

// Visibility follows the text: an empty string hides the label and closes its gap in the layout,
// and callers pass an empty string to mean "nothing to show".
void setShownText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

DocumentHeader::DocumentHeader(DocumentSession *session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_kind(session->document()->kind())
    , m_bindings(new Bindings(this))
{
    setObjectName(QStringLiteral("documentHeader"));

    auto *left = new QVBoxLayout;
    left->setSpacing(kLeftSpacing);
    // Both build steps must come before the first refresh, which uses the client button, the
    // address labels and the currency box without testing them for null.
    buildLeft(left);

    auto *grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("headerGrid"));
    grid->setFixedWidth(gridWidth);
    m_grid = new QGridLayout(grid);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(kGridColumnSpacing);
    m_grid->setVerticalSpacing(kGridRowSpacing);
    m_grid->setColumnStretch(1, 1);
    buildGrid();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kColumnSpacing);
    // The grid keeps its fixed width, so the left column takes all the width gained or lost when
    // the editor is resized.
    row->addLayout(left, 1);
    row->addWidget(grid, 0, Qt::AlignTop);

    connect(m_session, &DocumentSession::changed, this, &DocumentHeader::refresh);
    refresh();
}

DocumentHeader::~DocumentHeader()
{
    // A chooser may still be open when the header goes, for instance when its session is replaced,
    // and should not stay on screen without it.
    if (m_chooser)
        m_chooser->close();
}

QString DocumentHeader::duplicateWarning(DocumentKind kind)
{
    // For an invoice this reads "Another invoice has this number."
    return tr("Another %1 has this number.").arg(title(kind).toLower());
}

void DocumentHeader::buildLeft(QVBoxLayout *column)
{
    column->addWidget(
        new EditorHeading(m_kind == DocumentKind::quote ? tr("For") : tr("Bill to"), this));

    auto *button = new ClientButton(this);
    // Kept as a plain QPushButton pointer, but refreshClient casts it back to ClientButton, so
    // nothing else may be assigned here.
    m_client = button;
    m_client->setObjectName(QStringLiteral("clientButton"));
    m_client->setToolTip(tr("Choose the client"));
    connect(m_client, &QPushButton::clicked, this, &DocumentHeader::chooseClient);
    column->addWidget(m_client, 0, Qt::AlignLeft);

    m_address = secondaryLabel(this);
    m_address->setObjectName(QStringLiteral("clientAddress"));
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_address);
    m_email = secondaryLabel(this);
    m_email->setObjectName(QStringLiteral("clientEmail"));
    m_email->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_email);

    // A quote's title and a template's name are the same field of the document; only the wording
    // of the label and placeholder differs. Other kinds get no such field.
    if (m_kind == DocumentKind::quote || m_kind == DocumentKind::recurring) {
        const bool quote = m_kind == DocumentKind::quote;
        auto *field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("title"));
        field->setAccessibleName(quote ? tr("Title") : tr("Name"));
        field->setPlaceholderText(
            quote ? tr("Quote title, e.g. Website redesign") : tr("Name, e.g. Monthly retainer"));
        m_bindings->bind(
            field, changes(m_session->document(), &Document::title, &Document::setTitle));
        column->addSpacing(kLeftSpacing);
        column->addWidget(field);
    }

    m_projectSlot = new QWidget(this);
    m_projectSlot->setObjectName(QStringLiteral("projectAndTags"));
    m_projectSlot->setMaximumWidth(projectAndTagsWidth);
    auto *slotLayout = new QVBoxLayout(m_projectSlot);
    slotLayout->setContentsMargins(0, kLeftSpacing, 0, 0);
    // Stays hidden while empty, since its top margin would otherwise leave a gap;
    // setProjectAndTags shows it once it has content.
    m_projectSlot->hide();
    column->addWidget(m_projectSlot, 0, Qt::AlignLeft);
    column->addStretch(1);
    setProjectAndTags(new ProjectAndTags(m_session, m_projectSlot));
}

// Adds the rows from top to bottom in the order of the calls. An invoice gets number, date, terms,
// due, currency, language and delivery; a quote has "Valid until" in place of terms and due; a
// template has just terms, currency and language.
void DocumentHeader::buildGrid()
{
    Document *document = m_session->document();
    QWidget *grid = m_grid->parentWidget();
    const bool dated = m_kind != DocumentKind::recurring;

    if (dated) {
        auto *cell = new QWidget(grid);
        auto *cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(kNumberSpacing);
        m_number = new QLineEdit(cell);
        m_number->setObjectName(QStringLiteral("number"));
        m_number->setAccessibleName(tr("Number"));
        m_number->setPlaceholderText(tr("Number"));
        // The interface fonts draw every digit at one width already (and Qt 6.4 cannot ask
        // a font for tabular figures), so numbers of one pattern line up as typed.
        const Binding<QString> number = changes(document, &Document::number, &Document::setNumber);
        // The binding is also copied into the handler below, which needs it long after this method
        // has returned.
        m_bindings->bind(m_number, number);
        // Written at each keystroke, so the duplicate warning follows the typing.
        connect(m_number, &QLineEdit::textEdited, this,
            [number](const QString &text) { number.set(text); });
        m_numberWarning = warningLabel(QStringLiteral("numberWarning"), cell);
        m_numberingFailure = warningLabel(QStringLiteral("numberingFailure"), cell);
        cellLayout->addWidget(m_number);
        cellLayout->addWidget(m_numberWarning);
        cellLayout->addWidget(m_numberingFailure);
        addRow(tr("Number"), cell);

        m_issueDate = RowControls::dayField(QStringLiteral("issueDate"), tr("Date"), grid);
        // A day equal to the stored one is not written, so an issue date of 10 March 14:30 is not
        // moved to midnight. An unset date compares as today, so the second test is what lets a
        // pick of today through.
        connect(m_issueDate, &QDateEdit::dateChanged, this, [this](QDate day) {
            if (shownDay(m_session->document()->issueDate()) != day
                || !m_session->document()->issueDate())
                m_session->setIssueDate(startOf(day));
        });
        connect(m_issueDate, &QDateEdit::editingFinished, this, &DocumentHeader::refresh);
        addRow(tr("Date"), m_issueDate);
    }

    if (m_kind == DocumentKind::invoice || m_kind == DocumentKind::recurring) {
        // Terms below zero are shown as 0. The record keeps its own value until the user picks
        // another, as the handler is connected after the picker is filled.
        m_terms = new PaymentTermsPicker(tr("Terms"),
            int16_t(std::max<int>(document->paymentTermsDays(), 0)), std::nullopt, grid);
        m_terms->setObjectName(QStringLiteral("paymentTerms"));
        m_terms->setAccessibleName(tr("Terms"));
        connect(m_terms, &PaymentTermsPicker::daysChanged, this, [this](int days) {
            if (days != m_session->document()->paymentTermsDays())
                m_session->setPaymentTerms(int16_t(days));
        });
        addRow(tr("Terms"), m_terms);
    }

    if (m_kind == DocumentKind::invoice) {
        // Display only: the due date is read from the document in refreshDates and has no control
        // for editing it.
        m_due = new QLabel(grid);
        m_due->setObjectName(QStringLiteral("dueDate"));
        m_due->setAccessibleName(tr("Due"));
        m_due->setTextFormat(Qt::PlainText);
        addRow(tr("Due"), m_due);
    }

    if (m_kind == DocumentKind::quote) {
        m_validUntil = RowControls::dayField(QStringLiteral("validUntil"), tr("Valid until"), grid);
        connect(m_validUntil, &QDateEdit::dateChanged, this,
            [this](QDate day) { m_session->document()->setValidUntil(startOf(day)); });
        connect(m_validUntil, &QDateEdit::editingFinished, this, &DocumentHeader::refresh);
        addRow(tr("Valid until"), m_validUntil);
    }

    m_currency = new QComboBox(grid);
    m_currency->setObjectName(QStringLiteral("currency"));
    m_currency->setAccessibleName(tr("Currency"));
    // Long currency names must not widen the grid.
    m_currency->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With this policy the width hint follows ten characters and the icon, not the longest
    // currency name in the list.
    m_currency->setMinimumContentsLength(10);
    // The user reads code and name, but the code alone is the item's data, which refreshCurrencies
    // searches.
    for (const Currency &choice : Choices::currencies())
        m_currency->addItem(choice.code + QStringLiteral(" \u2013 ") + choice.name, choice.code);
    // Before the binding, so that a stored code outside the standard list already has an item when
    // the box is asked to show it.
    refreshCurrencies();
    m_bindings->bind(
        m_currency, changes(document, &Document::currencyCode, &Document::setCurrencyCode));
    addRow(tr("Currency"), m_currency);

    m_language = new QComboBox(grid);
    m_language->setObjectName(QStringLiteral("language"));
    m_language->setAccessibleName(tr("Language"));
    for (const DocumentLanguage language : allDocumentLanguages)
        m_language->addItem(nativeName(language), rawValue(language));
    m_bindings->bind(
        m_language, changes(document, &Document::languageCode, &Document::setLanguageCode));
    addRow(tr("Language"), m_language);

    if (dated)
        addDeliveryRow();
}

// Puts the label in column 0 and the control in column 1 of the next free row. m_rows is that
// row's index, so the order of calls is the order on screen.
void DocumentHeader::addRow(const QString &label, QWidget *control)
{
    auto *title = secondaryLabel(m_grid->parentWidget());
    title->setText(label);
    // Ties the label to the control. For the number row that is the cell around the field, which
    // is why the field carries an accessible name itself.
    title->setBuddy(control);
    m_grid->addWidget(title, m_rows, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->addWidget(control, m_rows, 1);
    ++m_rows;
}

// Makes the picker and the date fields and reserves their rows, but places neither in the grid;
// refreshDelivery does that, depending on the chosen kind.
void DocumentHeader::addDeliveryRow()
{
    QWidget *grid = m_grid->parentWidget();
    Document *document = m_session->document();

    m_delivery = new QComboBox(grid);
    m_delivery->setObjectName(QStringLiteral("delivery"));
    m_delivery->setAccessibleName(tr("Delivery"));
    m_delivery->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const DeliveryKind kind : allDeliveryKinds) {
        m_delivery->addItem(
            kind == DeliveryKind::none ? tr("No delivery date") : title(kind), rawValue(kind));
    }
    // Qt runs slots in the order they were connected, so this has to stay above the handler below,
    // which reads the kind just written.
    m_bindings->bind(
        m_delivery, changes(document, &Document::deliveryKindRaw, &Document::setDeliveryKindRaw));
    // After the binding's own write: a kind with dates starts on the issue date.
    connect(m_delivery, &QComboBox::activated, this, [this] {
        if (m_session->document()->deliveryKind() != DeliveryKind::none)
            storeShownDeliveryStart();
    });

    m_deliveryDates = new QWidget(grid);
    m_deliveryDates->setObjectName(QStringLiteral("deliveryDates"));
    auto *dates = new QHBoxLayout(m_deliveryDates);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->setSpacing(kDeliverySpacing);
    m_deliveryStart
        = RowControls::dayField(QStringLiteral("deliveryStart"), tr("From"), m_deliveryDates);
    m_deliveryDash = new QLabel(QStringLiteral("\u2013"), m_deliveryDates);
    m_deliveryEnd = RowControls::dayField(QStringLiteral("deliveryEnd"), tr("To"), m_deliveryDates);
    dates->addWidget(m_deliveryStart);
    dates->addWidget(m_deliveryDash);
    dates->addWidget(m_deliveryEnd);
    dates->addStretch(1);
    connect(m_deliveryStart, &QDateEdit::dateChanged, this,
        [this](QDate day) { m_session->document()->setDeliveryStart(startOf(day)); });
    // The start on screen may only be borrowed from the issue date. It is stored first, so a
    // period keeps the start the user saw: issued on 10 March with the end set to 14 March, it is
    // saved as 10 to 14 March.
    connect(m_deliveryEnd, &QDateEdit::dateChanged, this, [this](QDate day) {
        storeShownDeliveryStart();
        m_session->document()->setDeliveryEnd(startOf(day));
    });
    connect(m_deliveryStart, &QDateEdit::editingFinished, this, &DocumentHeader::refresh);
    connect(m_deliveryEnd, &QDateEdit::editingFinished, this, &DocumentHeader::refresh);

    // On an invoice rows 0 to 5 are taken by then, so the picker gets row 6 and its dates row 7.
    m_deliveryRow = m_rows++;
    // The dates get a row of their own across both columns: beside the kind's picker two
    // dates of the longer forms ("10/03/2025") would not fit the grid's width.
    m_rows++;
}

// Opens the client chooser below its button; a click while one is still open does nothing. The
// choice goes to the session, and the button takes the new name in refreshClient.
void DocumentHeader::chooseClient()
{
    if (m_chooser)
        return;
    // The callback holds a guarded pointer, so a choice that arrives after the header is gone is
    // dropped instead of reaching a deleted object.
    QPointer<DocumentHeader> self(this);
    m_chooser = new ClientChooser(
        m_session->context(),
        [self](Client *client) {
            if (self)
                self->m_session->setClient(client);
        },
        this);
    m_chooser->popUp(m_client);
}

void DocumentHeader::setProjectAndTags(QWidget *widget)
{
    m_projectSlot->layout()->addWidget(widget);
    m_projectSlot->show();
}

// Currencies come before the bindings, so the box has an item for the document's code by the time
// its binding looks for one.
void DocumentHeader::refresh()
{
    refreshClient();
    refreshCurrencies();
    m_bindings->refresh();
    refreshNumber();
    refreshDates();
    refreshDelivery();
}

// Fills the client button, address and email. Without a client the button invites the user to
// choose one and both labels are emptied, which hides them.
void DocumentHeader::refreshClient()
{
    const Client *client = m_session->document()->client();
    // A missing client reads as the action it is, in the accent colour.
    const QString name = client ? client->displayName() : tr("Choose Client\u2026");
    static_cast<ClientButton *>(m_client)->setName(name,
        client ? tr("Client: %1").arg(PlainText::isolated(name)) : name,
        palette().color(client ? QPalette::WindowText : QPalette::Link));

    setShownText(m_address,
        client ? PostalAddress::format(client->addressLine(), client->postalCode(), client->city(),
            client->state(), client->countryCode(), true, QLocale())
               : QString());
    setShownText(m_email, client ? client->email() : QString());
}

void DocumentHeader::refreshNumber()
{
    // Templates have no number field and so no warnings either.
    if (!m_number)
        return;
    const Document *document = m_session->document();
    setShownText(
        m_numberWarning, document->documentSharingNumber() ? duplicateWarning(m_kind) : QString());
    // A numbering failure matters only while there is no number. Spaces and tabs count as none, so
    // a field holding two blanks still shows the reason, and typing a real number hides it.
    const bool empty = TextTrim::spacesAndTabs(document->number()).isEmpty();
    setShownText(m_numberingFailure, empty ? m_session->numberingFailure() : QString());
}

void DocumentHeader::refreshDates()
{
    const Document *document = m_session->document();
    if (m_issueDate)
        showDay(m_issueDate, shownDay(document->issueDate()));
    if (m_terms) {
        // Stored terms of -5 are shown as 0. Unblocked, the picker could report that 0 as a new
        // choice and the handler would write it over the -5.
        const QSignalBlocker blocker(m_terms);
        m_terms->setDays(std::max<int>(document->paymentTermsDays(), 0));
    }
    if (m_due)
        setShownText(m_due, DateText::longDate(document->dueDate(), QLocale()));
    if (m_validUntil)
        showDay(m_validUntil, shownDay(document->validUntil()));
}

void DocumentHeader::refreshDelivery()
{
    if (!m_delivery)
        return;
    const Document *document = m_session->document();
    const DeliveryKind kind = document->deliveryKind();
    const bool dated = kind != DeliveryKind::none;

    // True on the first refresh only: the picker then stays in its reserved row, across both
    // columns.
    if (m_grid->indexOf(m_delivery) < 0)
        m_grid->addWidget(m_delivery, m_deliveryRow, 0, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    // The dates enter the grid when a kind with dates is chosen and leave it again for "No
    // delivery date". They remain children of the grid widget, so they can be put back later.
    if (dated && m_grid->indexOf(m_deliveryDates) < 0)
        m_grid->addWidget(m_deliveryDates, m_deliveryRow + 1, 0, 1, 2);
    else if (!dated)
        m_grid->removeWidget(m_deliveryDates);
    m_deliveryDates->setVisible(dated);

    // Falls back in steps: the stored start, then the issue date, then today through shownDay.
    // Showing a fallback stores nothing.
    const std::optional<QDateTime> start
        = document->deliveryStart() ? document->deliveryStart() : document->issueDate();
    showDay(m_deliveryStart, shownDay(start));
    // Kinds that are not a period use the start field alone, so the dash and the end field are
    // hidden. A stored end stays in the document.
    const bool period = isPeriod(kind);
    m_deliveryDash->setVisible(period);
    m_deliveryEnd->setVisible(period);
    // Until the user picks an end, the period ends on the day it starts.
    showDay(m_deliveryEnd, shownDay(document->deliveryEnd() ? document->deliveryEnd() : start));
}

void DocumentHeader::refreshCurrencies()
{
    // A code from elsewhere (an import, an assistant) stays visible as it is stored.
    const QString code = m_session->document()->currencyCode();
    // The code serves as both text and data, and the next refresh finds it and adds no duplicate.
    // An empty code is skipped, as it would appear as a blank entry.
    if (!code.isEmpty() && m_currency->findData(code) < 0)
        m_currency->addItem(code, code);
}

// Turns the start borrowed from the issue date into a stored one, so a later change of the issue
// date no longer moves it. A start already stored is left alone.
void DocumentHeader::storeShownDeliveryStart()
{
    Document *document = m_session->document();
    if (!document->deliveryStart() && document->issueDate())
        document->setDeliveryStart(document->issueDate());
}

#include "moc_DocumentHeader.cpp"
