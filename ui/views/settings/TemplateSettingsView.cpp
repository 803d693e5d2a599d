/*
 * Lays out the template controls in a fixed-width form beside the preview and keeps the two in
 * step with the model. A user's action reaches edit(), which copies the stored settings, changes
 * the copy, hands it back to the model and then calls refresh(); the accent colour goes through
 * chooseAccent() and its own setter instead. refresh() is also what the model's changed signal
 * runs, so it must be able to set controls without starting another edit. For that the pickers,
 * segments and switches are wired to signals that user actions alone emit, and the footer's
 * signals are blocked while it is filled.
 */
#include "ui/views/settings/TemplateSettingsView.h"

#include "ui/views/pdf/DocumentPreviewView.h"
#include "ui/views/settings/QuietSetters.h"
#include "ui/views/settings/SettingsForm.h"
#include "ui/views/widgets/AccessibleToggle.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/Hint.h"

#include "ui/models/settings/TemplateSettingsModel.h"

#include "core/print/TemplateSettings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

using QuietSetters::select;
using QuietSetters::setChecked;

// The item data carries the enum value, so handlers read itemData() and do not depend on the order
// of the list. The picker has no parent until a form row takes it.
template<class Choice, size_t N>
QComboBox *makePicker(const char *name, const QString &title, const std::array<Choice, N> &all)
{
    auto *picker = new QComboBox;
    picker->setObjectName(QLatin1String(name));
    picker->setAccessibleName(title);
    for (const Choice choice : all)
        picker->addItem(titleOf(choice), int(choice));
    return picker;
}

// A segmented picker: one checkable button per case, exclusive.
template<class Choice, size_t N>
QButtonGroup *makeSegments(
    const char *name, const QString &title, const std::array<Choice, N> &all, QWidget **row)
{
    *row = new QWidget;
    (*row)->setObjectName(QLatin1String(name));
    (*row)->setAccessibleName(title);
    auto *layout = new QHBoxLayout(*row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The group is exclusive by Qt's default and belongs to the row, so it goes when its buttons
    // go.
    auto *group = new QButtonGroup(*row);
    for (const Choice choice : all) {
        auto *button = new QPushButton(titleOf(choice), *row);
        button->setCheckable(true);
        // The label alone would not tell a screen reader which setting the button belongs to, so
        // the title is put in front.
        button->setAccessibleName(title + u' ' + button->text());
        // The enum value serves as the button's id: idClicked passes it to the handlers, and
        // select() finds the button by it.
        group->addButton(button, int(choice));
        layout->addWidget(button, 1);
    }
    return group;
}

// The counterpart for segments of the picker's select(). setChecked() does not emit idClicked, so
// showing a value never writes it back. An id without a button leaves the present choice as it is.
void select(QButtonGroup *group, int id)
{
    if (QAbstractButton *button = group->button(id); button && !button->isChecked())
        button->setChecked(true);
}

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(28, 14);
    // A new pixmap's contents are undefined; without this the corners outside the rounded shape
    // would show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 0, 0, 60));
    painter.setBrush(color);
    // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp and
    // inside the pixmap: the 28 by 14 area becomes a rectangle from 0.5 to 27.5 across and 0.5 to
    // 13.5 down.
    painter.drawRoundedRect(QRectF(pixmap.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    return QIcon(pixmap);
}

} // namespace

TemplateSettingsView::TemplateSettingsView(Business *business, QWidget *parent)
    : TemplateSettingsView(std::make_unique<TemplateSettingsModel>(business), parent)
{ }

// The form has to be built before refresh() runs, since refresh() uses each control without a null
// check.
TemplateSettingsView::TemplateSettingsView(
    std::unique_ptr<TemplateSettingsModel> model, QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("templateSettings"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget *form = makeForm();
    form->setFixedWidth(formWidth);
    layout->addWidget(form);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    m_previewView = new DocumentPreviewView(m_model->preview(), this);
    m_previewView->setObjectName(QStringLiteral("templatePreview"));
    m_previewView->setAccessibleName(tr("Template preview"));
    layout->addWidget(m_previewView, 1);

    // edit() calls refresh() as well, so one change may run it twice; the second pass finds the
    // controls already right and leaves them alone.
    connect(m_model.get(), &TemplateSettingsModel::changed, this, &TemplateSettingsView::refresh);
    refresh();
}

// Defined here because the header only declares the model's class, and the unique_ptr needs the
// complete type to delete it.
TemplateSettingsView::~TemplateSettingsView() = default;

// Creates the controls that refresh() fills and connects each to its setting. No values are shown
// yet; the constructor's call to refresh() does that.
QWidget *TemplateSettingsView::makeForm()
{
    auto *form = new SettingsForm(this);

    QFormLayout *look = form->addSection(QString());
    m_design = makePicker("design", tr("Design"), allTemplateDesigns);
    look->addRow(tr("Design"), m_design);
    // activated comes from the user's choice only, unlike currentIndexChanged, which refresh()
    // would set off too.
    connect(m_design, &QComboBox::activated, this, [this](int index) {
        const auto design = TemplateDesign(m_design->itemData(index).toInt());
        edit([design](TemplateSettings &s) { s.design = design; });
    });
    m_summary = new Hint(QString());
    m_summary->setObjectName(QStringLiteral("designSummary"));
    look->addRow(QString(), m_summary);

    m_accent = new QPushButton;
    m_accent->setObjectName(QStringLiteral("accentColor"));
    m_accent->setAccessibleName(tr("Accent color"));
    m_accent->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    look->addRow(tr("Accent color"), m_accent);
    connect(m_accent, &QPushButton::clicked, this, &TemplateSettingsView::chooseAccent);

    m_font = makePicker("font", tr("Font"), allTemplateFonts);
    look->addRow(tr("Font"), m_font);
    connect(m_font, &QComboBox::activated, this, [this](int index) {
        const auto font = TemplateFont(m_font->itemData(index).toInt());
        edit([font](TemplateSettings &s) { s.font = font; });
    });
    m_paper = makePicker("paper", tr("Paper"), allPaperSizes);
    look->addRow(tr("Paper"), m_paper);
    connect(m_paper, &QComboBox::activated, this, [this](int index) {
        const auto paper = PaperSize(m_paper->itemData(index).toInt());
        edit([paper](TemplateSettings &s) { s.paperSize = paper; });
    });

    QFormLayout *logo = form->addSection(tr("Logo"));
    QWidget *positions = nullptr;
    m_position = makeSegments("logoPosition", tr("Position"), allLogoPositions, &positions);
    logo->addRow(tr("Position"), positions);
    // idClicked, not idToggled: a toggle would also be reported when refresh() checks a button,
    // and twice per change, once for the button going off.
    connect(m_position, &QButtonGroup::idClicked, this, [this](int id) {
        edit([id](TemplateSettings &s) { s.logoPosition = LogoPosition(id); });
    });
    QWidget *sizes = nullptr;
    m_size = makeSegments("logoSize", tr("Size"), allLogoSizes, &sizes);
    logo->addRow(tr("Size"), sizes);
    connect(m_size, &QButtonGroup::idClicked, this,
        [this](int id) { edit([id](TemplateSettings &s) { s.logoSize = LogoSize(id); }); });
    m_logoHint = new Hint(tr("Add your logo in Settings › Business."));
    m_logoHint->setObjectName(QStringLiteral("logoHint"));
    logo->addRow(m_logoHint);

    QFormLayout *show = form->addSection(tr("Show"));
    // The member pointer lets one lambda serve the three switches. It is captured by value because
    // the connection outlives this call; the inner lambda may capture by reference because edit()
    // runs it before returning.
    const auto addSwitch = [this, show](const char *name, const QString &title,
                               bool TemplateSettings::*field) {
        auto *box = new QCheckBox(title);
        box->setObjectName(QLatin1String(name));
        box->setAccessibleName(title);
        show->addRow(box);
        // clicked is not emitted by setChecked(), so refresh() can set the box without causing a
        // write.
        connect(box, &QCheckBox::clicked, this,
            [this, field](bool on) { edit([&](TemplateSettings &s) { s.*field = on; }); });
        AccessibleToggle::follow(box);
        return box;
    };
    m_clientNumber
        = addSwitch("showClientNumber", tr("Customer number"), &TemplateSettings::showClientNumber);
    m_sellerContact = addSwitch("showSellerContact", tr("Your phone, email and website"),
        &TemplateSettings::showSellerContact);
    m_qrCode
        = addSwitch("showPaymentQRCode", tr("Payment QR code"), &TemplateSettings::showPaymentQRCode);
    m_footer = new GrowingTextEdit(1, 3);
    m_footer->setObjectName(QStringLiteral("footerNote"));
    m_footer->setAccessibleName(tr("Footer note"));
    m_footer->setPlaceholderText(tr("e.g. Thank you for your business"));
    show->addRow(tr("Footer note"), m_footer);
    // Runs at each change of the text, not when editing ends. It would also run for text set by
    // code, which is why refresh() blocks the field's signals.
    connect(m_footer, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = m_footer->text();
        edit([&typed](TemplateSettings &s) { s.footerNote = typed; });
    });
    form->addFooter(tr("The QR code appears on invoices in euros (with your IBAN) and rupees "
                       "(with your UPI ID); banking apps fill in the payment from it."));
    form->alignLabels();
    return form;
}

// The whole struct is written back, so it starts from the model's current settings and not from
// the controls; otherwise a change to the font could overwrite a paper size the form had not shown
// yet. The closing refresh() brings dependent parts along, such as the summary under a newly
// chosen design.
void TemplateSettingsView::edit(const std::function<void(TemplateSettings &)> &change)
{
    TemplateSettings settings = m_model->settings();
    change(settings);
    m_model->setSettings(settings);
    refresh();
}

void TemplateSettingsView::chooseAccent()
{
    // Window-modal and opened, not executed: no nested event loop. Opaque colours only.
    auto *dialog = new QColorDialog(m_model->accent(), this);
    // Each click makes a new dialog; without this they would pile up as children of the pane until
    // it is destroyed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(tr("Accent color"));
    // colorSelected is emitted when the dialog is accepted, so cancelling leaves the stored accent
    // unchanged.
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor &color) {
        m_model->setAccent(color);
        refresh();
    });
    dialog->open();
}

void TemplateSettingsView::refresh()
{
    const TemplateSettings settings = m_model->settings();
    select(m_design, int(settings.design));
    const QString summary = summaryOf(settings.design);
    if (m_summary->text() != summary)
        m_summary->setText(summary);
    const QString accent = TemplateSettingsModel::hexString(m_model->accent());
    // The button's text doubles as the record of which colour is shown, so the icon is redrawn
    // only when the hex string differs.
    if (m_accent->text() != accent) {
        m_accent->setText(accent);
        m_accent->setIcon(swatch(m_model->accent()));
    }
    select(m_font, int(settings.font));
    select(m_paper, int(settings.paperSize));
    select(m_position, int(settings.logoPosition));
    select(m_size, int(settings.logoSize));
    m_logoHint->setVisible(!m_model->hasLogo());
    setChecked(m_clientNumber, settings.showClientNumber);
    setChecked(m_sellerContact, settings.showSellerContact);
    setChecked(m_qrCode, settings.showPaymentQRCode);
    // A focused field keeps its text and cursor; it wrote what it shows.
    if (!m_footer->hasFocus() && m_footer->text() != settings.footerNote) {
        // Without the blocker, setText() would emit textChanged, and the handler would call edit()
        // and so refresh() again from inside this one.
        const QSignalBlocker blocker(m_footer);
        m_footer->setText(settings.footerNote);
    }
}

// A widget can be shown many times, also when its window is restored, so start() is called again
// each time and has to allow for that.
void TemplateSettingsView::showEvent(QShowEvent *event)
{
    m_model->start();
    QWidget::showEvent(event);
}

#include "moc_TemplateSettingsView.cpp"
