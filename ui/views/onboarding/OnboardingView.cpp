/*
 * Builds a fixed-size dialog of three stacked pages and keeps its widgets in step with the
 * onboarding model. Input flows out: the fields and pickers write to the business record or the
 * model, and the buttons call the model. Changes flow back through signals, on which the show
 * functions copy the current state into the widgets. The constructor therefore builds the pages
 * and the footer first and calls the show functions last, as these use the widgets made before.
 * Page and assistant updates end by settling the keyboard focus.
 */
#include "ui/views/onboarding/OnboardingView.h"

#include "ui/views/main/DialogPresenter.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Choices.h"
#include "ui/views/widgets/CountryPicker.h"
#include "ui/views/widgets/FormSection.h"
#include "ui/views/widgets/Hint.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/QuietFocus.h"
#include "ui/views/widgets/TabOrder.h"

#include "ui/models/onboarding/Onboarding.h"
#include "ui/models/onboarding/OnboardingAssistants.h"

#include "core/model/Business.h"
#include "core/store/ChangedEntities.h"
#include "core/store/Context.h"
#include "core/values/Identity.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The padding is set once, round the whole dialog, so the pages inside it use zero margins. The
// spacing serves both the dialog's column and each page's.
constexpr int spacing = 18;
constexpr int padding = 28;

using Getter = QString (Business::*)() const;
using Setter = void (Business::*)(const QString &);

// One text field of the business page, with the pair of member functions that read and write its
// property. The member pointers let one loop build the fields and another refresh them without
// naming a property.
struct TextRow
{
    const char *label;
    const char *objectName;
    Getter get;
    Setter set;
};

// The order is shared with m_fields, where index i holds the field of row i, and with the header's
// accessors, where nameField() is index 0 and cityField() index 4. A row added or moved here needs
// the same change in the array's size and in those accessors. The macro only marks the labels for
// translation; businessPage() translates them with tr(), so the context must stay the class name.
const TextRow kTextRows[] = {
    {QT_TRANSLATE_NOOP("OnboardingView", "Business name"), "businessName", &Business::name,
        &Business::setName},
    {QT_TRANSLATE_NOOP("OnboardingView", "Email"), "email", &Business::email, &Business::setEmail},
    {QT_TRANSLATE_NOOP("OnboardingView", "Address"), "address", &Business::addressLine,
        &Business::setAddressLine},
    {QT_TRANSLATE_NOOP("OnboardingView", "Postal code"), "postalCode", &Business::postalCode,
        &Business::setPostalCode},
    {QT_TRANSLATE_NOOP("OnboardingView", "City"), "city", &Business::city, &Business::setCity},
};

// Plain text is set explicitly because QLabel otherwise guesses the format from the content and
// could read part of a text as markup.
QLabel *wrappingLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The callout line in a colour: the install note and the failure, both orange.
QLabel *calloutLabel(const QColor &color, QWidget *parent)
{
    auto *label = wrappingLabel(QString(), parent);
    label->setFont(Appearance::calloutFont(label->font()));
    Appearance::setTextColor(*label, color);
    return label;
}

void setTextIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

// The model is used already in the initialiser list, so it must not be null; present() makes sure
// of that before it builds a view.
OnboardingView::OnboardingView(Onboarding *onboarding, QWidget *parent)
    : QDialog(parent)
    , m_onboarding(onboarding)
    , m_business(onboarding->business())
    , m_pages(new QStackedWidget(this))
    , m_failure(calloutLabel(Appearance::warningColor(), this))
{
    setObjectName(QStringLiteral("onboarding"));
    setWindowTitle(tr("Welcome to %1").arg(Identity::productName()));
    // No close button: only the model's finish ends the welcome.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);

    m_pages->setObjectName(QStringLiteral("pages"));
    // showPage() turns the model's page value straight into a stack index, so the pages must be
    // added in the order of the enum's values.
    m_pages->addWidget(businessPage());
    m_pages->addWidget(assistantPage());
    m_pages->addWidget(samplePage());
    m_failure->setObjectName(QStringLiteral("failure"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    // The pages take the spare height. The failure line lies outside the stack, between pages and
    // footer, so it can show on whichever page is current.
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_failure);
    layout->addLayout(footer());

    connect(m_onboarding, &Onboarding::pageChanged, this, &OnboardingView::showPage);
    connect(m_onboarding, &Onboarding::failureChanged, this, &OnboardingView::showFailure);
    // Changes to the record that don't come from these fields, such as a merge by sync, arrive
    // through the context's signal. A business with no context gets no such refresh.
    if (Context *context = business()->managedObjectContext())
        connect(context, &Context::objectsDidChange, this, &OnboardingView::follow);
    if (OnboardingAssistants *assistants = m_onboarding->assistants()) {
        connect(assistants, &OnboardingAssistants::connectionsChanged, this,
            &OnboardingView::showAssistants);
        connect(assistants, &OnboardingAssistants::lastMessageChanged, this,
            &OnboardingView::showAssistants);
    }

    // The first fill needs the widgets of every page and of the footer: even showBusiness() sets
    // the state of Continue. showPage() comes last, as it picks the first focus from what is
    // visible and enabled by then.
    showBusiness();
    showAssistants();
    showFailure();
    showPage();
}

// Asks the model again on each call while it exists, so the result should be used at once and not
// stored. The field handlers call this instead of capturing a pointer, which would go on naming a
// record that has been merged away.
Business *OnboardingView::business()
{
    if (m_onboarding)
        m_business = m_onboarding->business();
    return m_business;
}

OnboardingView::~OnboardingView() = default;

// Registers a source of sheets with the presenter rather than opening a dialog itself. The source
// answers nullopt while the model isn't presented, and otherwise a key, a factory for the view and
// a callback that marks the model as no longer presented. It holds the model and the quit action
// as guarded pointers, since it can be kept longer than either of them lives.
void OnboardingView::present(Onboarding *onboarding, DialogPresenter *presenter, QAction *quit)
{
    if (!onboarding || !presenter)
        return;
    presenter->addSheet([model = QPointer<Onboarding>(onboarding),
                            quit = QPointer<QAction>(
                                quit)]() -> std::optional<DialogPresenter::PendingSheet> {
        if (!model || !model->isPresented())
            return std::nullopt;
        return DialogPresenter::PendingSheet {QStringLiteral("onboarding"),
            [model, quit](QWidget *parent) -> QDialog * {
                // The factory runs later than the check above, and the model may have been
                // destroyed in between.
                if (!model)
                    return nullptr;
                auto *view = new OnboardingView(model, parent);
                // What the welcome takes in is in the business record already, so quitting
                // loses nothing of it.
                if (quit)
                    view->addAction(quit);
                return view;
            },
            [model] {
                if (model)
                    model->setIsPresented(false);
            },
            // Behind the welcome the window has nothing to show yet, and what it would show
            // (the Overview's empty state, wider than the sheet) would stand out beside it, cut.
            true};
    });
    connect(onboarding, &Onboarding::isPresentedChanged, presenter, &DialogPresenter::refresh);
}

// Stops at the first character that is neither a space nor a tab. An empty name and one of two
// spaces give false, " a" gives true, and so does a lone no-break space, which is not among the
// two blanks tested.
bool OnboardingView::nameIsGiven(const QString &name)
{
    for (const QChar character : name) {
        if (character != u' ' && character != u'\t')
            return true;
    }
    return false;
}

// Null has two causes: a row outside the array, such as -1 or 2, and a row inside it for which
// assistantPage() made no widgets, whose entry keeps its null default. The test for a negative row
// must come before the cast to an unsigned index.
QPushButton *OnboardingView::addButton(int row) const
{
    return row >= 0 && row < int(m_apps.size()) ? m_apps[size_t(row)].add : nullptr;
}

QLabel *OnboardingView::addedLabel(int row) const
{
    return row >= 0 && row < int(m_apps.size()) ? m_apps[size_t(row)].added : nullptr;
}

// Once the model is no longer presented, or no longer exists, the base class's rejection runs, so
// the dialog can still be closed.
void OnboardingView::reject()
{
    if (m_onboarding && m_onboarding->isPresented())
        return;
    QDialog::reject();
}

QWidget *OnboardingView::heading(const QString &title, const QString &subtitle)
{
    // Made without a parent; pageLayout() adds it to the page's layout, which makes the page its
    // owner.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *titleLabel = new QLabel(title, box);
    titleLabel->setObjectName(QStringLiteral("headingTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    // 24 against the 13-point body text the other sizes are given against.
    QFont font = titleLabel->font();
    // The point size is -1 when the font was set in pixels, so the ratio is applied to whichever
    // unit is in use. A 10-point font becomes about 18.5 points; in pixels the division is whole,
    // so 14 becomes 25.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 24 / 13);
    else
        font.setPixelSize(font.pixelSize() * 24 / 13);
    font.setBold(true);
    titleLabel->setFont(font);
    auto *subtitleLabel = wrappingLabel(subtitle, box);
    subtitleLabel->setObjectName(QStringLiteral("headingSubtitle"));
    Appearance::setTextColor(*subtitleLabel, Appearance::secondaryTextColor(*this));
    layout->addWidget(titleLabel);
    layout->addWidget(subtitleLabel);
    return box;
}

// Returns the layout with the heading already in it, for the caller to append the page's content.
// All three pages end with a stretch, which keeps that content at the top.
QVBoxLayout *OnboardingView::pageLayout(
    QWidget *page, const char *objectName, const QString &title, const QString &subtitle)
{
    page->setObjectName(QString::fromLatin1(objectName));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(heading(title, subtitle));
    return layout;
}

QWidget *OnboardingView::businessPage()
{
    // Only the country picker gets its value here; the text fields and the currency are set by
    // showBusiness() at the end of the constructor. The fields are wired to textEdited, which
    // setText() doesn't send, so that refresh is not written back into the record.
    auto *page = new QWidget;
    QVBoxLayout *layout
        = pageLayout(page, "businessPage", tr("Welcome to %1").arg(Identity::productName()),
            tr("Who's sending the invoices? You can change all of this later in Settings › "
               "Business."));

    auto *form = new FormSection(QString(), page);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const TextRow &row = kTextRows[i];
        const QString label = tr(row.label);
        auto *field = new QLineEdit(form);
        field->setObjectName(QString::fromLatin1(row.objectName));
        field->setAccessibleName(label);
        form->form()->addRow(label, field);
        // Each keystroke goes into the record; the autosaver saves it.
        connect(field, &QLineEdit::textEdited, this, [this, set = row.set](const QString &text) {
            (business()->*set)(text);
            // Must follow the setter, because the state of Continue is worked out from the name in
            // the record and not from the field.
            showContinue();
        });
        m_fields[i] = field;
    }
    m_country = new CountryPicker(business()->countryCode(), form);
    m_country->setObjectName(QStringLiteral("country"));
    form->form()->addRow(CountryPicker::title(), m_country);
    // Unlike the other fields, the country is handed to the model and not set on the record here.
    connect(m_country, &CountryPicker::codeChanged, this,
        [this](const QString &code) {
            if (m_onboarding)
                m_onboarding->setCountry(code);
        });

    m_currency = new QComboBox(form);
    m_currency->setObjectName(QStringLiteral("currency"));
    m_currency->setAccessibleName(tr("Currency"));
    // The text shows name and code, as in "Euro (EUR)", while the bare code is kept as the item's
    // data. The handler below and showBusiness() both work with the data, so the text can change
    // freely.
    for (const Currency &currency : Choices::currencies())
        m_currency->addItem(
            QStringLiteral("%1 (%2)").arg(currency.name, currency.code), currency.code);
    // Long currency names must not widen the sheet.
    m_currency->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_currency->setMinimumContentsLength(16);
    m_country->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_country->setMinimumContentsLength(16);
    form->form()->addRow(tr("Currency"), m_currency);
    // The activated signal is sent only for a choice by the user, so setting the index in
    // showBusiness() writes nothing to the record.
    connect(m_currency, &QComboBox::activated, this,
        [this](int index) { business()->setCurrencyCode(m_currency->itemData(index).toString()); });

    layout->addWidget(form);
    layout->addStretch(1);
    return page;
}

// The app rows, the install note and the message are made only when the model has an assistants
// object. Without one their members stay null, and showAssistants() returns before it touches
// them.
QWidget *OnboardingView::assistantPage()
{
    auto *page = new QWidget;
    QVBoxLayout *layout = pageLayout(page, "assistantPage", tr("Connect your AI assistant"),
        tr("%1 works fine on its own. Connect an assistant and you can make invoices just by "
           "asking.")
            .arg(Identity::productName()));

    if (OnboardingAssistants *assistants = m_onboarding->assistants()) {
        const QList<OnboardingAssistants::App> apps = assistants->apps();
        // Ends at the shorter of the two lists. With three apps offered, the first two get a row;
        // with one, the second entry keeps its null row, which showAssistants() skips.
        for (size_t i = 0; i < m_apps.size() && i < size_t(apps.size()); ++i) {
            const OnboardingAssistants::App &app = apps[qsizetype(i)];
            AppRow &entry = m_apps[i];
            entry.appID = app.id;
            entry.row = new QWidget(page);
            entry.row->setObjectName(QStringLiteral("app-%1").arg(app.id));
            auto *rowLayout = new QHBoxLayout(entry.row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *title = new QLabel(app.title, entry.row);
            title->setTextFormat(Qt::PlainText);
            QFont titleFont = title->font();
            titleFont.setBold(true);
            title->setFont(titleFont);
            auto *detail = new Hint(app.detail, entry.row);
            texts->addWidget(title);
            texts->addWidget(detail);
            rowLayout->addLayout(texts, 1);

            // The "Added" label and the button share the trailing end of the row: showAssistants()
            // shows one of them and hides the other.
            entry.added = new QLabel(entry.row);
            entry.added->setObjectName(QStringLiteral("added"));
            entry.added->setAccessibleName(tr("Added"));
            // The check mark is made as tall as a line of the label's text, so it follows the
            // font. With a height of 17, the first arg() puts 17 in both places marked %1, and the
            // second fills %2. The translated word is escaped because it becomes part of the HTML.
            const int iconSize = entry.added->fontMetrics().height();
            entry.added->setText(QStringLiteral(
                "<span style=\"color:#1e9e3a\"><img src=\":/icons/checkmark.svg\" "
                "width=\"%1\" height=\"%1\" style=\"vertical-align:middle\"> %2</span>")
                                     .arg(iconSize)
                                     .arg(tr("Added").toHtmlEscaped()));
            entry.added->setTextFormat(Qt::RichText);
            rowLayout->addWidget(entry.added, 0, Qt::AlignVCenter);

            const QString addText = tr("Add to %1").arg(app.title);
            entry.add = new QPushButton(addText, entry.row);
            entry.add->setObjectName(QStringLiteral("add"));
            entry.add->setAccessibleName(addText);
            // Buttons in a dialog are auto-default unless told otherwise, and this one, when
            // focused, would take Return away from Continue.
            entry.add->setAutoDefault(false);
            rowLayout->addWidget(entry.add, 0, Qt::AlignVCenter);
            // The id is captured by value: `app` refers to an element of a local list that is gone
            // by the time of a click.
            connect(entry.add, &QPushButton::clicked, this, [this, id = app.id] {
                if (OnboardingAssistants *assistants = m_onboarding->assistants())
                    assistants->connectApp(id);
            });
            layout->addWidget(entry.row);
        }
        m_installNote = calloutLabel(Appearance::warningColor(), page);
        m_installNote->setObjectName(QStringLiteral("installNote"));
        m_installNote->setText(
            tr("Install %1 first, then add it from Settings › AI.").arg(Identity::productName()));
        layout->addWidget(m_installNote);
        m_message = new Hint(QString(), page);
        m_message->setObjectName(QStringLiteral("assistantMessage"));
        // The message comes from the assistants model and is shown literally, whatever characters
        // it holds.
        m_message->setTextFormat(Qt::PlainText);
        layout->addWidget(m_message);
    }

    auto *note = new Hint(tr("It asks you before any assistant gets in, and only you can send an "
                             "invoice. Other assistants are in Settings › AI."),
        page);
    note->setObjectName(QStringLiteral("closingNote"));
    layout->addWidget(note);
    layout->addStretch(1);
    return page;
}

// Holds only words. The two answers to its question are the footer's Start Empty and Add Sample
// Data, which showPage() shows on this page alone.
QWidget *OnboardingView::samplePage()
{
    auto *page = new QWidget;
    QVBoxLayout *layout = pageLayout(page, "samplePage", tr("Want to look around first?"),
        tr("Add a sample client, invoice and quote to try things out. They don't use up your "
           "invoice numbers, and you can remove them in Settings › General."));
    layout->addStretch(1);
    return page;
}

// Makes the buttons of all pages at once; showPage() decides which are visible. They get the
// dialog as parent when created, so the returned layout only has to place them.
QLayout *OnboardingView::footer()
{
    const auto button = [this](const QString &text, const char *objectName) {
        auto *pushButton = new QPushButton(text, this);
        pushButton->setObjectName(QString::fromLatin1(objectName));
        pushButton->setAccessibleName(text);
        // Return answers only the page's default, whichever button has the focus.
        pushButton->setAutoDefault(false);
        return pushButton;
    };
    m_skip = button(tr("Skip Setup"), "skipSetup");
    m_continue = button(tr("Continue"), "continue");
    m_startEmpty = button(tr("Start Empty"), "startEmpty");
    m_addSample = button(tr("Add Sample Data"), "addSampleData");

    // Skip Setup and Start Empty do the same, finish without sample data. No handler closes the
    // dialog itself: that follows from the model's state.
    connect(m_skip, &QPushButton::clicked, this, [this] { m_onboarding->finish(false); });
    connect(m_continue, &QPushButton::clicked, this, [this] { m_onboarding->next(); });
    connect(m_startEmpty, &QPushButton::clicked, this, [this] { m_onboarding->finish(false); });
    connect(m_addSample, &QPushButton::clicked, this, [this] { m_onboarding->finish(true); });

    auto *row = new QHBoxLayout;
    row->addWidget(m_skip);
    row->addStretch(1);
    row->addWidget(m_startEmpty);
    row->addWidget(m_continue);
    row->addWidget(m_addSample);
    return row;
}

void OnboardingView::showPage()
{
    const Onboarding::Page page = m_onboarding->page();
    const bool onBusiness = page == Onboarding::Page::business;
    const bool onSample = page == Onboarding::Page::sample;
    // The focus goes straight to the new page's first control (below): switched with the focus
    // on it, the old page would hand it on first to "Skip Setup", which then hides, and to the
    // new page itself.
    if (QWidget *focus = focusWidget(); focus && m_pages->currentIndex() != int(page))
        QuietFocus::clear(*focus);
    m_pages->setCurrentIndex(int(page));
    // A fixed size also keeps the user from resizing the sheet. Leaving the business page keeps
    // the width of 540 and cuts the height from 520 to 360.
    setFixedSize(onBusiness ? businessPageSize : laterPageSize);

    // The business page shows Skip Setup and Continue, the assistant page Continue alone, and the
    // sample page Start Empty and Add Sample Data.
    m_skip->setVisible(onBusiness);
    m_continue->setVisible(!onSample);
    m_startEmpty->setVisible(onSample);
    m_addSample->setVisible(onSample);
    // Return must reach a visible button: where Continue is hidden, on the sample page, the
    // default passes to Add Sample Data.
    m_continue->setDefault(!onSample);
    m_addSample->setDefault(onSample);
    showContinue();
    // Whether the app is installed is read again each time the page shows.
    showAssistants();
    // Comes last because a hidden or disabled button can't take the focus, and the lines above
    // settle which ones those are.
    keepFocus(true);
}

void OnboardingView::keepFocus(bool pageChanged)
{
    // isVisibleTo() asks whether the widget would show if the dialog did. It therefore works
    // during construction too, when isVisible() would still be false for every widget, and it
    // rules out the controls of pages that aren't current.
    const auto usable = [this](const QWidget *widget) {
        return widget && isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) != 0;
    };
    // An update without a page change leaves a usable focus alone, so a new message can't pull the
    // user out of the control in use.
    if (!pageChanged && usable(focusWidget()))
        return;
    // The page's own controls come first, then the footer from its leading end. On the sample
    // page, which has no controls, Skip Setup is hidden and the focus lands on Start Empty. If
    // nothing is usable, the focus stays as it is.
    QList<QWidget *> order = TabOrder::stops(*m_pages->currentWidget());
    for (QPushButton *button : {m_skip, m_startEmpty, m_continue, m_addSample})
        order.append(button);
    for (QWidget *stop : std::as_const(order)) {
        if (usable(stop)) {
            if (focusWidget() != stop)
                stop->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Also runs as a result of typing: a keystroke changes the record, the context reports it and
// follow() calls this. Hence each widget is compared with the record before it is set.
void OnboardingView::showBusiness()
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const QString text = (business()->*kTextRows[i].get)();
        // Never reset a field to what it shows: that would move the cursor while typing.
        if (m_fields[i]->text() != text)
            m_fields[i]->setText(text);
    }
    m_country->setCode(business()->countryCode());
    // The code is put in capitals before the search, so "eur" finds an entry stored as "EUR". A
    // code that isn't in the list gives -1, which leaves the box without a selection while the
    // record keeps its code.
    const int index = m_currency->findData(business()->currencyCode().toUpper());
    if (m_currency->currentIndex() != index)
        m_currency->setCurrentIndex(index);
    showContinue();
}

void OnboardingView::showAssistants()
{
    OnboardingAssistants *assistants = m_onboarding->assistants();
    if (!assistants)
        return;
    const bool installed = assistants->isInstalled();
    for (const AppRow &entry : m_apps) {
        if (!entry.row)
            continue;
        // A connected app shows "Added" whether or not the install check succeeds. One not
        // connected shows its button, disabled until the check succeeds, and the install note
        // under the rows says why.
        const bool connected = assistants->isConnected(entry.appID);
        entry.added->setVisible(connected);
        entry.add->setVisible(!connected);
        entry.add->setEnabled(installed);
    }
    m_installNote->setVisible(!installed);
    const std::optional<OnboardingAssistants::Message> message = assistants->lastMessage();
    setTextIfChanged(m_message, message ? message->text : QString());
    // No message and an empty one are treated alike: the hidden label takes no room in the page's
    // column.
    m_message->setVisible(message.has_value() && !message->text.isEmpty());
    // An app just added hides the button that had the focus.
    keepFocus(false);
}

// Runs on each change of the failure, also when it is cleared; the hidden line then gives its
// height back to the pages.
void OnboardingView::showFailure()
{
    setTextIfChanged(m_failure, m_onboarding->failureText());
    m_failure->setVisible(m_onboarding->failure().has_value());
}

// Only the business page can block the way: a blank name disables Continue there but not on a
// later page. Because the answer depends on both page and name, this is called after an edit, a
// refresh and a page change.
void OnboardingView::showContinue()
{
    const bool enabled
        = m_onboarding->page() != Onboarding::Page::business || nameIsGiven(business()->name());
    m_continue->setEnabled(enabled);
}

// The context reports changes to other kinds of record too, and these are dropped. Which business
// changed doesn't matter, as showBusiness() asks the model for the current one.
void OnboardingView::follow(const ObjectChanges &changes)
{
    // A business made for this run is still inserted until the first save; one merged away by
    // a sync's clean-up leaves the one it was merged into.
    if (touchesEntities(changes, {Business::entityName}))
        showBusiness();
}

#include "moc_OnboardingView.cpp"
