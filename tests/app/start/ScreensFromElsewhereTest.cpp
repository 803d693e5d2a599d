/*
 * Runs one scenario over a table of screens: open the screen in a running AppEnvironment, write to
 * the same library through an OtherWriter, and wait until the screen's text follows. Each row
 * brings what differs: how to open and read the screen, how the other writer makes a record
 * showing a text, and how it changes that text. The templates before the table build these
 * functions for the common cases, and lambdas in the table cover the rest. The coordinator is
 * started first and the screen opened next, so what the other writer saves has to reach a screen
 * that is already there.
 */
#include "app/start/AppEnvironment.h"
#include "app/start/SettingsScreens.h"

#include "StartTesting.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Client.h"
#include "core/model/CustomUnit.h"
#include "core/model/Document.h"
#include "core/model/Project.h"
#include "core/model/SavedView.h"
#include "core/model/TaxRate.h"
#include "core/model/TextPreset.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/OtherWriter.h"
#include "ui/models/catalog/CatalogModel.h"
#include "ui/models/catalog/CatalogTableModel.h"
#include "ui/models/clients/ClientsModel.h"
#include "ui/models/clients/ClientsTableModel.h"
#include "ui/models/documents/DocumentListModel.h"
#include "ui/models/documents/DocumentsModel.h"
#include "ui/models/onboarding/Onboarding.h"
#include "ui/models/reports/ReportsModel.h"
#include "ui/models/search/QuickOpen.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/views/documents/DocumentFilterBar.h"
#include "ui/views/editor/CatalogChoice.h"
#include "ui/views/editor/ClientChooser.h"
#include "ui/views/editor/ProjectAndTags.h"
#include "ui/views/main/FileDialogPanels.h"
#include "ui/views/settings/BusinessSettings.h"
#include "ui/views/settings/CustomUnitRow.h"
#include "ui/views/settings/NumberFormatEditor.h"
#include "ui/views/settings/NumberingSettings.h"
#include "ui/views/settings/ProjectRow.h"
#include "ui/views/settings/ProjectSettings.h"
#include "ui/views/settings/SettingsWindow.h"
#include "ui/views/settings/SettingsWindowOpener.h"
#include "ui/views/settings/TaxRateRow.h"
#include "ui/views/settings/TaxSettings.h"
#include "ui/views/settings/TextPresetRow.h"
#include "ui/views/settings/TextSettings.h"
#include "ui/views/settings/UnitSettings.h"
#include "ui/views/widgets/FormattedField.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>

#include <functional>
#include <memory>
#include <vector>

// Every screen that lists or shows records follows what another computer's sync writes into
// the library while the app runs: records it makes, changes and deletes, and the business it
// brings, into which the clean-up merges this one. The app takes the writes in through the
// coordinator as it starts it; the screens are made from the composition root.
namespace {

// What a screen shows, read the way a person would read it off the screen.
struct Screen
{
    // Called again and again while the test waits, so it has to give the state of the moment at
    // each call.
    std::function<QStringList()> shows;
    // Owns what `shows` reaches through plain pointers. A shared_ptr<void> still deletes its
    // object as the type it was made with, so widgets, models and strings can all be kept here.
    std::vector<std::shared_ptr<void>> kept;
};

// The members are plain function pointers, so the lambdas a row uses for them can't capture
// anything.
struct Row
{
    const char *name;
    Screen (*open)(AppEnvironment &);
    // The other writer's record, showing `text`; and how it comes to show `text` instead.
    Record *(*make)(Context &, const QString &text);
    // Gets the record that the same row's `make` returned. The functions used here cast it without
    // a check, so both must be about the same type.
    void (*change)(Record &, const QString &text);
    // False in the rows whose record is the business; the test then ends after the change.
    bool deletes;
    // The quick_open row searches for these two words literally, so it depends on the defaults. A
    // row whose text must be a number gives its own pair.
    const char *first = "Elsewhere";
    const char *second = "Renamed";
};

// GoogleTest finds this by the type's namespace and prints a failing row by its name, not as raw
// bytes.
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

// Reads one column from top to bottom. With no parent index given, rowCount() covers the top level
// only.
QStringList column(const QAbstractItemModel &model, int at, int role = Qt::DisplayRole)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.index(row, at).data(role).toString());
    return shown;
}

template<class Model>
Screen table(std::unique_ptr<Model> model, int nameColumn, int role = Qt::DisplayRole)
{
    // Taken before the move below, which leaves `model` empty. The pointer stays good because the
    // Screen keeps the model.
    Model *const shown = model.get();
    return {[shown, nameColumn, role] { return column(*shown, nameColumn, role); },
        {std::shared_ptr<Model>(std::move(model))}};
}

// The settings window as the app opens it, on `tab`; the window may be made again meanwhile,
// and shows on the screen all along.
template<class Pane>
Screen settings(
    AppEnvironment &environment, SettingsTab tab, std::function<QStringList(Pane &)> read)
{
    // The opener holds the environment by reference, so the environment must outlive the returned
    // Screen.
    auto opener = std::make_shared<SettingsWindowOpener>(
        [&environment] { return SettingsScreens::make(environment); });
    environment.navigator()->setSettingsTab(tab);
    opener->openSettings();
    return {[opener, tab, read] {
                // Window and pane are looked up at each read and not captured, since a pointer to
                // a replaced window would dangle.
                SettingsWindow *const window = opener->window();
                auto *pane = dynamic_cast<Pane *>(window->pane(tab));
                // This text is none of the names the test looks for, so a hidden window or a pane
                // of another type fails every wait for a name to appear.
                if (!window->isVisible() || !pane)
                    return QStringList {QStringLiteral("not on the screen")};
                return read(*pane);
            },
        {opener}};
}

// The member pointer picks which field of a row is read, so one function serves all the row
// widgets.
template<class RowWidget>
QStringList fields(const QList<RowWidget *> &rows, QLineEdit *(RowWidget::*field)() const)
{
    QStringList shown;
    for (const RowWidget *row : rows)
        shown.append((row->*field)()->text());
    return shown;
}

// A settings pane's list of records, by the field each row shows.
template<class Pane, SettingsTab tab, class RowWidget, QLineEdit *(RowWidget::*field)() const>
Screen settingsList(AppEnvironment &app)
{
    // The field is a template argument and not a captured value. That lets each instance of
    // settingsList be a plain function, which Row::open requires.
    return settings<Pane>(app, tab, [](Pane &pane) { return fields(pane.rows(), field); });
}

// The business the other computer made first: the clean-up keeps it and merges this one in.
Record *olderBusiness(Context &other, const QString &name)
{
    auto *business = other.insertNew<Business>();
    // Earlier than the creation of the business the app makes for itself during the test, which is
    // what makes this one the older.
    business->setCreatedAt(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    business->setName(name);
    business->setTaxLabel(TaxLabel::custom);
    // The label carries the same text as the name, so a screen showing the tax label and one
    // showing the name can share this record.
    business->setCustomTaxLabel(name);
    return business;
}

// The business a model made over the app's works with: the name its documents, numbers and
// drafts take.
template<class Model>
Screen businessOf(Model *model)
{
    // The business is asked for anew at each read, because the merge puts another one in its
    // place. Nothing is kept: the model belongs to the environment.
    return {[model] {
        return QStringList {model->business()->name()};
    }};
}

void renameBusiness(Record &business, const QString &name)
{
    // Changes both texts that olderBusiness() set, so the old one is left in neither.
    static_cast<Business &>(business).setName(name);
    static_cast<Business &>(business).setCustomTaxLabel(name);
}

// The other writer's record of `T` showing `text` through `set`; and the same record made to
// show another text.
template<class T, void (T::*set)(const QString &)>
Record *made(Context &other, const QString &text)
{
    // The setter is a template argument, so each instance is a plain function that fits Row::make.
    // The record belongs to the other writer's context and reaches the library when that writer
    // saves.
    auto *record = other.insertNew<T>();
    (record->*set)(text);
    return record;
}

template<class T, void (T::*set)(const QString &)>
void changed(Record &record, const QString &text)
{
    (static_cast<T &>(record).*set)(text);
}

// Short form for the types whose text is a name; units and text presets name their own setter
// instead.
template<class T>
Record *named(Context &other, const QString &name)
{
    return made<T, &T::setName>(other, name);
}

template<class T>
void rename(Record &record, const QString &name)
{
    changed<T, &T::setName>(record, name);
}

// The documents list of `listKind` by number.
template<DocumentKind listKind>
Screen documentList(AppEnvironment &app)
{
    // Reads the number column through lineRole in place of the display role.
    return table(std::make_unique<DocumentListModel>(app.documentsModel(), listKind),
        DocumentListModel::number, DocumentListModel::lineRole);
}

// The kind here needn't be the list's own: one row writes a credit note and looks for it in the
// invoices list.
template<DocumentKind kind>
Record *document(Context &other, const QString &number)
{
    auto *made = other.insertNew<Document>();
    made->setKind(kind);
    made->setNumber(number);
    made->setCurrencyCode(QStringLiteral("EUR"));
    made->setIssueDate(QDateTime::currentDateTimeUtc());
    return made;
}

void renumber(Record &document, const QString &number)
{
    static_cast<Document &>(document).setNumber(number);
}

// The editor over a saved invoice of the app's.
DocumentSession *openInvoice(AppEnvironment &app)
{
    auto *invoice = app.store()->viewContext()->insertNew<Document>();
    invoice->setKind(DocumentKind::invoice);
    invoice->setCurrencyCode(QStringLiteral("EUR"));
    // Saved before it is opened, so the session starts from a document that is already in the
    // library.
    app.store()->save();
    app.documentsModel()->open(*invoice);
    return app.documentsModel()->session();
}

// Works for any list whose entries have a `name`, which both the client and the catalog chooser
// give.
template<class Entries>
QStringList namesOf(const Entries &entries)
{
    QStringList names;
    for (const auto &entry : entries)
        names.append(entry.name);
    return names;
}

// Takes in every entry of the box, also one that stands for no record. That does no harm, as the
// test only asks whether a certain text is among them.
QStringList items(const QComboBox &box)
{
    QStringList shown;
    for (int index = 0; index < box.count(); ++index)
        shown.append(box.itemText(index));
    return shown;
}

void setNextInvoiceCounter(Business &business, const QString &counter)
{
    // The row's text becomes the number: "9" sets the counter to 9. Text that is no number would
    // give 0.
    Numbering::setNextCounter(counter.toLongLong(), NumberedKind::invoice,
        QDateTime::currentDateTimeUtc(), nullptr, business, Numbering::calendar());
}

QStringList quickOpenFinds(QuickOpen &palette, const QString &text)
{
    // Each opening takes the index of the moment.
    palette.setPresented(false);
    palette.setPresented(true);
    palette.setQuery(text);
    QStringList titles;
    for (const SearchItem &item : palette.results())
        titles.append(item.title());
    return titles;
}

// Each row gives its name, how the screen opens, how the record is made and changed, whether it is
// deleted at the end and, if needed, its own two texts.
const Row kRows[] = {
    {"clients_list",
        [](AppEnvironment &app) {
            return table(
                std::make_unique<ClientsTableModel>(app.clients()), ClientsTableModel::name);
        },
        named<Client>, rename<Client>, true},
    {"catalog_list",
        [](AppEnvironment &app) {
            return table(
                std::make_unique<CatalogTableModel>(app.catalog()), CatalogTableModel::name);
        },
        named<CatalogItem>, rename<CatalogItem>, true},
    {"quotes_list", documentList<DocumentKind::quote>, document<DocumentKind::quote>, renumber,
        true},
    {"invoices_list_credit_notes", documentList<DocumentKind::invoice>,
        document<DocumentKind::creditNote>, renumber, true},
    {"time_entries",
        [](AppEnvironment &app) {
            TimeTracker *const tracker = app.timeTracker();
            return Screen {[tracker] {
                QStringList notes;
                for (const TimeEntry *entry : tracker->entries(QDateTime::currentDateTimeUtc()))
                    notes.append(entry->note());
                return notes;
            }};
        },
        [](Context &other, const QString &note) -> Record * {
            auto *entry = other.insertNew<TimeEntry>();
            entry->setStart(QDateTime::currentDateTimeUtc().addSecs(-3600));
            // With an end set, this is a finished entry and not a running timer.
            entry->setEnd(QDateTime::currentDateTimeUtc());
            entry->setNote(note);
            return entry;
        },
        [](Record &entry, const QString &note) { static_cast<TimeEntry &>(entry).setNote(note); },
        true},
    {"quick_open",
        [](AppEnvironment &app) {
            QuickOpen *const palette = app.quickOpen();
            // Both words are searched and the finds joined, so one list answers for either text.
            // After the rename, the client must be gone from the first search and turn up in the
            // second.
            return Screen {[palette] {
                return quickOpenFinds(*palette, QStringLiteral("Elsewhere"))
                    + quickOpenFinds(*palette, QStringLiteral("Renamed"));
            }};
        },
        named<Client>, rename<Client>, true},
    {"reports_tax_label",
        [](AppEnvironment &app) {
            // Read again at each notice, as the Reports screen does.
            auto panels = std::make_shared<FileDialogPanels>();
            // The app is handed a bare pointer, so the Screen keeps the panels alive.
            app.setFilePanels(panels.get());
            ReportsModel *const reports = app.reports();
            // Holds the label as last read and changes only when taxLabelChanged comes. A model
            // with the right label that sent no notice would therefore fail this row.
            auto shown = std::make_shared<QString>(reports->business()->taxLabelText());
            QObject::connect(reports, &ReportsModel::taxLabelChanged, reports,
                [reports, shown] { *shown = reports->business()->taxLabelText(); });
            return Screen {[shown] { return QStringList {*shown}; }, {shown, panels}};
        },
        olderBusiness, renameBusiness, false},
    {"documents_filter_projects",
        [](AppEnvironment &app) {
            auto bar
                = std::make_shared<DocumentFilterBar>(app.documentsModel(), DocumentKind::invoice);
            // The box belongs to the bar, so keeping the bar is enough. The same holds for the
            // other widgets read through their parent in this table.
            QComboBox *const box = bar->projectBox();
            return Screen {[box] { return items(*box); }, {bar}};
        },
        named<Project>, rename<Project>, true},
    {"editor_project_picker",
        [](AppEnvironment &app) {
            auto block = std::make_shared<ProjectAndTags>(openInvoice(app));
            QComboBox *const picker = block->projectPicker();
            return Screen {[picker] { return items(*picker); }, {block}};
        },
        named<Project>, rename<Project>, true},
    {"editor_client_chooser",
        [](AppEnvironment &app) {
            DocumentSession *const session = openInvoice(app);
            // Read at each opening, as the chooser does.
            return Screen {[session] {
                // Reads through the open session's context, so the other writer's clients must
                // have got that far and not just into a list elsewhere.
                return namesOf(ClientChooser::entries(session->context(), QString()));
            }};
        },
        named<Client>, rename<Client>, true},
    {"editor_catalog_chooser",
        [](AppEnvironment &app) {
            DocumentSession *const session = openInvoice(app);
            return Screen {[session] {
                return namesOf(CatalogChoice::shown(*session, u""));
            }};
        },
        named<CatalogItem>, rename<CatalogItem>, true},
    {"documents_saved_views",
        [](AppEnvironment &app) {
            auto bar
                = std::make_shared<DocumentFilterBar>(app.documentsModel(), DocumentKind::invoice);
            QMenu *const menu = bar->viewsMenu();
            return Screen {[menu] {
                               QStringList titles;
                               // Lists every action of the menu, whether or not it stands for a
                               // saved view.
                               for (const QAction *action : menu->actions())
                                   titles.append(action->text());
                               return titles;
                           },
                {bar}};
        },
        named<SavedView>, rename<SavedView>, true},
    {"settings_tax_rates",
        settingsList<TaxSettings, SettingsTab::taxes, TaxRateRow, &TaxRateRow::nameField>,
        named<TaxRate>, rename<TaxRate>, true},
    {"settings_units",
        settingsList<UnitSettings, SettingsTab::units, CustomUnitRow,
            &CustomUnitRow::singularField>,
        made<CustomUnit, &CustomUnit::setSingular>, changed<CustomUnit, &CustomUnit::setSingular>,
        true},
    {"settings_text_presets",
        settingsList<TextSettings, SettingsTab::texts, TextPresetRow, &TextPresetRow::titleField>,
        made<TextPreset, &TextPreset::setTitle>, changed<TextPreset, &TextPreset::setTitle>, true},
    {"settings_projects",
        settingsList<ProjectSettings, SettingsTab::projects, ProjectRow, &ProjectRow::nameField>,
        named<Project>, rename<Project>, true},
    {"settings_numbering_counter",
        [](AppEnvironment &app) {
            return settings<NumberingSettings>(
                app, SettingsTab::numbering, [](NumberingSettings &pane) {
                    // The counter is turned into text so that it can be compared with the row's
                    // "5" and "9".
                    return QStringList {QString::number(
                        pane.editor(NumberedKind::invoice)->counterField()->value())};
                });
        },
        // Numbers the other computer took: its next invoice counter.
        [](Context &other, const QString &counter) -> Record * {
            // Takes the current business and inserts none, unlike olderBusiness(), so this row is
            // about a changed counter and not about a merge.
            Business *business = Business::current(&other, QLocale());
            setNextInvoiceCounter(*business, counter);
            return business;
        },
        [](Record &business, const QString &counter) {
            setNextInvoiceCounter(static_cast<Business &>(business), counter);
        },
        false, "5", "9"},
    {"settings_window_open_through_the_merge",
        [](AppEnvironment &app) {
            // The window is opened on the app's own business, which is then merged away; the name
            // field has to move on to the one that is kept.
            return settings<BusinessSettings>(app, SettingsTab::business,
                [](BusinessSettings &pane) { return QStringList {pane.nameField()->text()}; });
        },
        olderBusiness, renameBusiness, false},
    {"clients_business", [](AppEnvironment &app) { return businessOf(app.clients()); },
        olderBusiness, renameBusiness, false},
    {"catalog_business", [](AppEnvironment &app) { return businessOf(app.catalog()); },
        olderBusiness, renameBusiness, false},
    {"documents_business", [](AppEnvironment &app) { return businessOf(app.documentsModel()); },
        olderBusiness, renameBusiness, false},
    {"time_tracker_business", [](AppEnvironment &app) { return businessOf(app.timeTracker()); },
        olderBusiness, renameBusiness, false},
    {"onboarding_business", [](AppEnvironment &app) { return businessOf(app.onboarding()); },
        olderBusiness, renameBusiness, false},
};

class ScreensFromElsewhere : public ::testing::TestWithParam<Row>
{
protected:
    // A member of the fixture, so each row gets a library of its own, and it outlives the
    // environment made in the test body.
    StartSandbox sandbox;
};

TEST_P(ScreensFromElsewhere, show_what_another_computer_makes_changes_and_deletes)
{
    const Row &row = GetParam();
    AppEnvironment environment(sandbox.inputs({}));
    ASSERT_NE(environment.business(), nullptr);
    SyncCoordinator *const sync = environment.syncCoordinator();
    ASSERT_NE(sync, nullptr);
    sync->start();
    // Opened before the other writer makes anything, so the screen can't pass just by reading the
    // library at its opening. Being declared after the environment, it is also destroyed before
    // it.
    const Screen screen = row.open(environment);
    // Works on the app's own data directory, so both write to one library.
    OtherWriter other(*environment.dataDirectory());
    // Waits until the text is there, or is gone if `shown` is false. The text must equal a whole
    // entry of the list; a part of one doesn't count.
    const auto shows = [&](const QString &text, bool shown) {
        return OtherWriter::waitUntil([&] { return screen.shows().contains(text) == shown; });
    };
    const QString first = QString::fromUtf8(row.first);
    const QString second = QString::fromUtf8(row.second);
    // If the first text were there from the start, the next wait would pass without the other
    // writer's record. For the counter row this means that it must not begin at 5.
    ASSERT_TRUE(shows(first, false)) << screen.shows().join(u'|').toStdString();

    // The record stays in the other writer's context, and the same pointer is used for the change
    // and the deletion.
    Record *const theirs = row.make(*other.context(), first);
    other.save();
    EXPECT_TRUE(shows(first, true)) << screen.shows().join(u'|').toStdString();

    row.change(*theirs, second);
    other.save();
    EXPECT_TRUE(shows(second, true)) << screen.shows().join(u'|').toStdString();
    // Checked as well as the new text, so a screen that adds the renamed record and leaves the old
    // entry standing fails.
    EXPECT_TRUE(shows(first, false)) << screen.shows().join(u'|').toStdString();

    if (!row.deletes)
        return;
    other.context()->deleteObject(theirs);
    other.save();
    // The record shows the second text by now, so that is the one that has to go.
    EXPECT_TRUE(shows(second, false)) << screen.shows().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, ScreensFromElsewhere, ::testing::ValuesIn(kRows),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
