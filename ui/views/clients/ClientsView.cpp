/*
 * Builds the clients screen: the table with its columns and context menu, the header and
 * empty-state buttons, and the dialogs for deleting and importing. Buttons do not open dialogs
 * themselves. They change the model's state, the model signals the change, the presenter
 * refreshes, and the callbacks registered in present() work out from the model which alert or
 * sheet is due. Closing a sheet writes back to the model in the same way. Column widths are fitted
 * whenever the table's viewport is resized, and kept within their limits while the user drags.
 */
#include "ui/views/clients/ClientsView.h"

#include "ui/views/clients/ClientImportSheet.h"
#include "ui/views/clients/ClientInspector.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ContentUnavailable.h"
#include "ui/views/widgets/FileChooser.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/clients/ClientAlerts.h"
#include "ui/models/clients/ClientImportSession.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/clients/ClientsTableModel.h"
#include "ui/models/navigation/SidebarSection.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <memory>
#include <tuple>

namespace {

// Width limits of one column. The array below is indexed by the table model's column number, so it
// needs one entry for each of those columns, in the same order. Minimum and maximum bound what the
// user can drag to; fitColumns() works between minimum and ideal and lets only the name column
// grow past its ideal.
struct ColumnWidth
{
    int minimum;
    int ideal;
    int maximum; // 0: none
};

// No., Name, Email, City, Country.
constexpr ColumnWidth columnWidths[] = {
    {60, 80, 140}, {140, 220, 0}, {120, 200, 0}, {80, 120, 0}, {80, 120, 0}};

// Draws secondary cells dimmed and puts the kind's symbol before a client's name.
class ClientCellDelegate final : public QStyledItemDelegate
{
public:
    // The icons are loaded once here because initStyleOption() runs again for each cell that is
    // painted.
    explicit ClientCellDelegate(QObject *parent)
        : QStyledItemDelegate(parent)
        , m_person(Icons::bundled(QStringLiteral("person")))
        , m_organization(Icons::bundled(QStringLiteral("building")))
    { }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class has to go first: it fills the option from the index and would overwrite
        // the colour and icon set below.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(ClientsTableModel::secondaryRole).toBool()) {
            const QColor secondary = Appearance::secondaryTextColor(option->palette);
            // The selection keeps its own text colour, so the text stays readable on it.
            option->palette.setColor(QPalette::Text, secondary);
        }
        // Only cells that carry a kind get a symbol; for the others the role yields an invalid
        // variant. Any kind but person is drawn as an organization.
        const QVariant kind = index.data(ClientsTableModel::kindRole);
        if (kind.isValid()) {
            const QIcon &icon
                = kind.toInt() == rawValue(ClientKind::person) ? m_person : m_organization;
            // The grey symbol would vanish on the selection's colour.
            option->icon = option->state.testFlag(QStyle::State_Selected)
                ? Icons::tinted(icon, option->palette.color(QPalette::HighlightedText))
                : icon;
            // Without this flag the style neither draws the icon nor leaves room for it.
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = QSize(16, 16);
        }
    }

private:
    const QIcon m_person;
    const QIcon m_organization;
};

} // namespace

// The base class is complete before the members are initialized, which is why split() can already
// serve as the inspector's parent.
ClientsView::ClientsView(ClientsModel *model, DialogPresenter *presenter, QWidget *parent)
    : RecordScreen(model,
          {title(SidebarSection::clients), tr("Search Clients"),
              Icons::bundled(QStringLiteral("clients")), tr("No Clients Yet"),
              tr("Add the people and companies you bill, or bring them over from a spreadsheet."),
              tr("Show the client details"), tr("Hide the client details")},
          parent)
    , m_model(model)
    , m_presenter(presenter)
    , m_rows(new ClientsTableModel(model, QLocale(), this))
    , m_reading(new QProgressBar(this))
    , m_import(new QPushButton(tr("Import"), this))
    , m_newClient(new QPushButton(tr("New Client"), this))
    , m_inspector(new ClientInspector(model, split()))
{
    setObjectName(QStringLiteral("clientsView"));

    m_import->setObjectName(QStringLiteral("import"));
    m_import->setAccessibleName(tr("Import"));
    m_import->setIcon(Icons::symbol(Icons::Symbol::importFile));
    m_import->setToolTip(tr("Import clients from a CSV file"));
    m_newClient->setObjectName(QStringLiteral("newClient"));
    m_newClient->setAccessibleName(tr("New Client"));
    m_newClient->setIcon(Icons::symbol(Icons::Symbol::plus));
    // The menu command owns the shortcut; the help names it.
    m_newClient->setToolTip(tr("New Client (%1)")
            .arg(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)
                    .toString(QKeySequence::NativeText)));

    table()->setObjectName(QStringLiteral("clientsTable"));
    table()->setAccessibleName(tr("Clients"));
    table()->setItemDelegate(new ClientCellDelegate(table()));
    table()->setTextElideMode(Qt::ElideRight);
    QPushButton *create = emptyState()->addButton(tr("New Client"));
    create->setObjectName(QStringLiteral("emptyNewClient"));
    // Told apart from the header's button of the same text, which shows beside it.
    create->setAccessibleName(tr("Add Your First Client"));
    create->setDefault(true);
    QPushButton *importFromCSV = emptyState()->addButton(tr("Import from CSV…"));
    importFromCSV->setObjectName(QStringLiteral("emptyImport"));
    split()->setObjectName(QStringLiteral("clientsSplit"));

    // A file of tens of megabytes takes a while to read: the header says so meanwhile.
    m_reading->setObjectName(QStringLiteral("importFileReading"));
    // A range of 0 to 0 turns the bar into a busy indicator, as no measure of the progress is
    // available here.
    m_reading->setRange(0, 0);
    m_reading->setTextVisible(true);
    m_reading->setMaximumWidth(260);
    // The signal connected next reports changes only, so the bar is brought in line with the
    // model's present state first.
    showReading();
    connect(m_model, &ClientsModel::readingImportFileChanged, this, &ClientsView::showReading);

    // The column widths are set after this call, since the header has no sections to resize until
    // the table has its rows. A row is the font's height plus 12 pixels.
    setUp(m_rows, table()->fontMetrics().height() + 12, {m_reading, m_import, m_newClient},
        m_inspector);
    QHeaderView *columns = table()->horizontalHeader();
    // The header knows a single minimum for all sections, so it gets the smallest one, 60;
    // keepColumnWidth() enforces the larger ones.
    columns->setMinimumSectionSize(columnWidths[0].minimum);
    for (int column = 0; column < ClientsTableModel::columnCount_; ++column)
        columns->resizeSection(column, columnWidths[column].ideal);

    // Only sets the model's flag; the chooser itself appears when the presenter refreshes and
    // finds the flag set.
    const auto chooseFile = [this] { m_model->setChoosingImportFile(true); };
    connect(m_newClient, &QPushButton::clicked, m_model, [this] { m_model->newClient(); });
    connect(create, &QPushButton::clicked, m_model, [this] { m_model->newClient(); });
    connect(m_import, &QPushButton::clicked, m_model, chooseFile);
    connect(importFromCSV, &QPushButton::clicked, m_model, chooseFile);
    // Connected after the loop above, so the starting widths do not pass through
    // keepColumnWidth().
    connect(columns, &QHeaderView::sectionResized, this,
        [this](int column, int, int size) { keepColumnWidth(column, size); });
    table()->viewport()->installEventFilter(this);
    present();
}

// The bar is visible exactly while the model names a file being read. Without one, its text and
// accessible name are cleared too, so no old file name lingers.
void ClientsView::showReading()
{
    const std::optional<QString> &file = m_model->readingImportFile();
    const QString text = file ? tr("Reading %1…").arg(*file) : QString();
    m_reading->setFormat(text);
    m_reading->setAccessibleName(text);
    m_reading->setVisible(file.has_value());
}

void ClientsView::present()
{
    // Without a presenter the screen still works, but it registers no dialogs.
    if (!m_presenter)
        return;
    // The callbacks hold this guarded pointer rather than the view, so they can tell when the
    // model is gone.
    const QPointer<ClientsModel> model = m_model;
    m_presenter->addAlert([model] { return ClientAlerts::deleteConfirmation(model); });
    m_presenter->addAlert([model] { return ClientAlerts::importFailure(model); });
    m_presenter->addAlert([model] { return ClientAlerts::importNotice(model); });
    m_presenter->addAlert([model] { return ClientAlerts::failure(model); });
    m_presenter->addSheet([model]() -> std::optional<DialogPresenter::PendingSheet> {
        if (!model || !model->choosingImportFile())
            return std::nullopt;
        // The choice is read once the chooser has closed, so the import starts after it.
        auto chosen = std::make_shared<QString>();
        // make and dismiss share one string through the shared pointer: the chooser writes the
        // path into it, and dismiss still reads it after the chooser has gone. Each run of this
        // callback makes a new pair with a string of its own.
        DialogPresenter::PendingSheet sheet;
        sheet.id = QStringLiteral("clients-import-file");
        sheet.make = [chosen](QWidget *parent) {
            auto *chooser = FileChooser::make(parent, tr("Import Clients"));
            chooser->setObjectName(QStringLiteral("importFileChooser"));
            chooser->setFileMode(QFileDialog::ExistingFile);
            chooser->setAcceptMode(QFileDialog::AcceptOpen);
            chooser->setMimeTypeFilters({QStringLiteral("text/csv"),
                QStringLiteral("text/tab-separated-values"), QStringLiteral("text/plain")});
            // Qt emits fileSelected only when the dialog is accepted, so after a cancel the string
            // stays empty and dismiss starts no import.
            connect(chooser, &QFileDialog::fileSelected, chooser,
                [chosen](const QString &path) { *chosen = path; });
            return chooser;
        };
        sheet.dismiss = [model, chosen] {
            if (!model)
                return;
            // The flag is cleared before the import begins, so that a refresh set off by the
            // import no longer finds the chooser wanted.
            model->setChoosingImportFile(false);
            if (!chosen->isEmpty())
                model->beginImport(*chosen);
        };
        return sheet;
    });
    m_presenter->addSheet([model]() -> std::optional<DialogPresenter::PendingSheet> {
        ClientImportSession *session = model ? model->importSession() : nullptr;
        if (!session)
            return std::nullopt;
        DialogPresenter::PendingSheet sheet;
        // The session's own id is part of the sheet's id, so the sheets of two successive imports
        // can be told apart.
        sheet.id = QStringLiteral("clients-import:") + session->id().toString(QUuid::WithoutBraces);
        sheet.make = [model, session = QPointer<ClientImportSession>(session)](
                         QWidget *parent) -> QDialog * {
            // The session may have ended between this description being made and the sheet being
            // built, hence the second check through guarded pointers.
            if (!model || !session)
                return nullptr;
            return new ClientImportSheet(model, session, parent);
        };
        // Closing the sheet any other way than by importing cancels the import.
        sheet.dismiss = [model] {
            if (model)
                model->cancelImport();
        };
        return sheet;
    });
    // These are the changes that can make one of the dialogs above due or obsolete. A new dialog
    // that depends on other state needs its signal in this list, or the presenter will not hear of
    // it. The list compiles only while all the signals have the same signature.
    for (const auto signal :
        {&ClientsModel::pendingDeletionChanged, &ClientsModel::importFailureChanged,
            &ClientsModel::importNoticeChanged, &ClientsModel::choosingImportFileChanged,
            &ClientsModel::importSessionChanged, &ClientsModel::failureChanged}) {
        connect(m_model, signal, m_presenter, &DialogPresenter::refresh);
    }
}

bool ClientsView::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport is watched rather than the table because its width excludes the scroll bar and
    // frame. Each resize fits the columns anew, replacing widths the user has dragged. The event
    // is still passed on.
    if (watched == table()->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return RecordScreen::eventFilter(watched, event);
}

void ClientsView::addMenuActions(QMenu *menu, const QSet<QUuid> &rows)
{
    const auto count = rows.size();
    menu->setObjectName(QStringLiteral("clientsContextMenu"));
    // Null when several rows are chosen or the single one no longer exists; the menu then gets no
    // entries here.
    Client *const client = count == 1 ? m_model->client(*rows.cbegin()) : nullptr;
    if (client) {
        const QPointer<ClientsModel> model = m_model;
        const QUuid uuid = client->uuid();
        // Disabled, not hidden, while nothing can open what they start.
        const bool canStart = bool(m_model->startDocument());
        for (const auto &[text, name, kind] :
            {std::tuple {tr("New Invoice"), "newInvoice", DocumentKind::invoice},
                std::tuple {tr("New Quote"), "newQuote", DocumentKind::quote}}) {
            QAction *action = menu->addAction(text);
            action->setObjectName(QString::fromLatin1(name));
            action->setEnabled(canStart);
            // The action keeps the client's id, not its pointer, and looks the client up again
            // when triggered, because the client may be deleted while the menu is open. The
            // starting function is checked again for the same reason.
            connect(action, &QAction::triggered, m_model, [model, uuid, kind = kind] {
                Client *found = model ? model->client(uuid) : nullptr;
                if (found && model->startDocument())
                    model->startDocument()(kind, found);
            });
        }
        // Each group brings its own closing separator, so a client without an email address leaves
        // no doubled one.
        menu->addSeparator();
        if (!client->email().isEmpty()) {
            QAction *copy = menu->addAction(tr("Copy Email Address"));
            copy->setObjectName(QStringLiteral("copyEmail"));
            connect(copy, &QAction::triggered, m_model, [email = client->email()] {
                // Plain text only: an address is no markup and no link.
                auto *data = new QMimeData;
                data->setText(email);
                // The clipboard takes ownership of the data, so it is not deleted here.
                QGuiApplication::clipboard()->setMimeData(data);
            });
            menu->addSeparator();
        }
    }
}

QString ClientsView::deleteCommand(qsizetype count) const
{
    return count == 1 ? tr("Delete Client…") : tr("Delete %1 Clients…").arg(count);
}

void ClientsView::keepColumnWidth(int column, int size)
{
    // Widths set by fitColumns() are skipped, as that method already works within the limits. The
    // range check guards the array access below.
    if (m_fittingColumns || column < 0 || column >= ClientsTableModel::columnCount_)
        return;
    const ColumnWidth &width = columnWidths[column];
    int kept = std::max(size, width.minimum);
    if (width.maximum > 0)
        kept = std::min(kept, width.maximum);
    // This resize emits sectionResized again and so re-enters this method once; the size is then
    // within the limits and nothing more happens. Dragging the first column to 200 sets it back to
    // 140, and the email column dragged to 90 returns to 120.
    if (kept != size)
        table()->horizontalHeader()->resizeSection(column, kept);
}

void ClientsView::fitColumns()
{
    // Ideal widths when they fit, the name taking the rest; in a narrower table every column
    // gives up the same share of what it has above its minimum.
    const int available = table()->viewport()->width();
    int ideal = 0;
    int minimum = 0;
    for (const ColumnWidth &width : columnWidths) {
        ideal += width.ideal;
        minimum += width.minimum;
    }
    // The ideals add up to 740 and the minimums to 480. A viewport of 610 gives (610 - 480) / 260
    // = 0.5, so the name column becomes 140 + 80 * 0.5 = 180. At or below 480 the share is 0 and
    // the columns stay at their minimums, wider together than a narrower viewport.
    const double share = available >= ideal ? 1.0
        : available <= minimum              ? 0.0
                                            : double(available - minimum) / (ideal - minimum);
    m_fittingColumns = true;
    int used = 0;
    for (int column = 0; column < ClientsTableModel::columnCount_; ++column) {
        const ColumnWidth &width = columnWidths[column];
        int size = width.minimum + int((width.ideal - width.minimum) * share);
        // Truncating to whole pixels loses a few, which the last column takes up. At 600 the first
        // four come to 69, 176, 156 and 98, together 499, so the last gets 101 instead of 98 and
        // no gap remains.
        if (column == ClientsTableModel::columnCount_ - 1 && share > 0.0 && share < 1.0)
            size = std::max(available - used, width.minimum);
        used += size;
        table()->horizontalHeader()->resizeSection(column, size);
    }
    // All columns are at their ideal here, so the surplus goes to the name: at 900 it gets 220 +
    // 900 - 740 = 380.
    if (available > ideal) {
        table()->horizontalHeader()->resizeSection(
            ClientsTableModel::name, columnWidths[ClientsTableModel::name].ideal + available - ideal);
    }
    // Reset only after the last resize, so that this one is not taken for the user's dragging
    // either.
    m_fittingColumns = false;
}

#include "moc_ClientsView.cpp"
