#pragma once

#include "core/values/UnitLibrary.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class CatalogChooser;
class CatalogItem;
class DocumentSession;
class DocumentsModel;
class FocusRelay;
class LineColumns;
class LineItem;
class LineRow;
struct ObjectChanges;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TimeSheet;

// The line items of the open document in one card: column headings, a row per line (each
// top-level line followed by its sub-lines) and a bar that adds an item, an item from the
// catalog, tracked time, a discount or a fee. Rows are kept by line and shown again in place
// whenever the session changes; rows come and go with their lines, and nothing is rebuilt
// under the field being edited.
//
// Only what a change of the session's records reaches is shown again: the rows of lines that
// changed, every row when something they all show changed (currency, tax rates, units), and the
// lines' order only when lines came, went or moved, so that typing in a long document stays
// quick.
//
// A document of up to `everyRowLimit` lines gets a row for every line, over several turns of
// the event loop, from the top, a slice of at most `sliceTime` each, so that the window answers
// meanwhile; the line the model is about to focus (one just added) gets its row at once.
//
// A longer one gets rows only for the lines in and near the view of the scroll area holding the
// section (the window without one), so that the editor holds a bounded number of controls
// whatever the document's length: the lines without a row are blank space of their height
// (measured when they had a row, else the rows' average), so the scroll bar and what follows
// the lines are where they belong. As the view scrolls or resizes, rows are made for the lines
// coming near it and removed far from it; a row holding the focus, an open popup or a drag stays,
// as do the first and the last line's (where Tab enters the lines). Tab from a row onto a line
// without a row makes that row, and a line the model asks to focus gets its row and is scrolled
// to. When the section's width changes, the descriptions of the rows in view are wrapped again
// at once and the others over the next turns, nearest the view first, a slice at a time: each
// takes milliseconds, and a window's width change reached all of them in one turn.
//
// Additions go at the top level after the focused line (after its parent for a sub-line). The
// catalog chooser opens from its button or on each new catalog request of the model while the
// section is on screen. Main thread only; `session` must outlive the section.
class LinesSection : public QWidget
{
    Q_OBJECT

public:
    enum class Button { addItem, addFromCatalog, addTime, addDiscount, addFee };

    // How long one turn of the event loop makes rows for.
    static constexpr std::chrono::milliseconds sliceTime {30};
    // How long one turn of the event loop wraps descriptions again at a new width, once those
    // in view were.
    static constexpr std::chrono::milliseconds widthSliceTime {8};
    // The most lines that all get a row. A row is about fifteen widgets; a few hundred rows keep
    // the window's Tab chain and layout within a turn, while thousands held 100,000 widgets
    // whose every focus or activation change (a dialog opening) took Qt half a second.
    static constexpr qsizetype everyRowLimit = 300;

    // `relay` (may be null) carries keyboard focus into and out of the rows' fields.
    LinesSection(DocumentSession *session, DocumentsModel *model, FocusRelay *relay,
        QWidget *parent = nullptr);
    ~LinesSection() override;

    [[nodiscard]] LineColumns *columns() const { return m_columns; }
    // The rows in the order they show; while the section isn't complete, some lines have none
    // yet.
    [[nodiscard]] QList<LineRow *> rows() const;
    // Whether every line has its row; for a long document, every line near the view.
    [[nodiscard]] bool isComplete() const { return !m_building.isActive(); }
    // Whether only the lines in and near the view have rows (a document over everyRowLimit
    // lines once it was shown here).
    [[nodiscard]] bool makesRowsNearView() const { return m_nearView; }
    // The lines shown, whether they have a row or not.
    [[nodiscard]] qsizetype lineCount() const { return m_lines.size(); }
    [[nodiscard]] LineRow *row(const QUuid &line) const { return m_rows.value(line); }
    [[nodiscard]] QToolButton *button(Button button) const;
    // The open catalog chooser, or null.
    [[nodiscard]] CatalogChooser *catalogChooser() const { return m_chooser; }

    // Installs what shows the tracked-time sheet; without one, "Add Time…" is disabled.
    void setTimeSheet(std::unique_ptr<TimeSheet> sheet);

    void addItem();
    void showCatalogChooser();
    void addTime();

signals:
    // Every line (near the view) has its row now, after some had to wait.
    void completed();

protected:
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Reach;

    [[nodiscard]] static Reach reachOf(const ObjectChanges &changes);
    void follow(const ObjectChanges &changes);
    void sync(const Reach &reach);
    // Chains the fields of `row` between the rows around it, for a window whose whole chain
    // its keeper puts in order in the next turn.
    void chainInPlace(LineRow *row);
    // Makes rows in later turns for the lines still without one.
    void buildMore();
    [[nodiscard]] QList<LineItem *> shownLines() const;
    // A row for `line`, not yet kept; makeRow keeps it.
    [[nodiscard]] LineRow *newRow(LineItem *line);
    [[nodiscard]] LineRow *makeRow(LineItem *line);
    // Moves the focus off the rows of `row`'s line and its sub-lines, about to be deleted, to
    // the next line's menu button (the previous line's, the add button), before a closing menu
    // hands it back to one of them.
    void leaveDeletedRows(const LineRow *row);
    // Takes a row out, keeping its height for its line.
    void dropRow(LineRow *row);
    void choose(CatalogItem &item);

    // Rows near the view only.
    void syncNearView(const Reach &reach);
    // Makes the rows of the lines near the view (within a slice; the rest in later turns),
    // removes those far from it, and lays the rows out between blanks for the lines without.
    void place();
    void placeLater();
    // Finds the scroll area holding the section, and follows its view.
    void watchView();
    [[nodiscard]] int heightOf(qsizetype index) const;
    // Where each line starts below the first, from the rows' and blanks' heights; one more
    // entry, the end of the last.
    [[nodiscard]] QList<int> lineTops() const;
    // The view in the rows' coordinates: its top and bottom.
    [[nodiscard]] std::pair<int, int> view() const;
    [[nodiscard]] LineRow *rowHolding(const QWidget *widget) const;
    // The lines whose rows must stay: the focus's, a popup's, a drag's, the first and the last,
    // and the one the model is to focus.
    [[nodiscard]] QSet<qsizetype> keptLines() const;
    LineRow *makeRowAt(qsizetype index, const QList<int32_t> &rates, const UnitLibrary &units);
    void layOutRows();
    // Whether a row's `field`, away from the view, may keep its text wrapped at the old width
    // for a few turns when the section's width changes.
    [[nodiscard]] bool waitsForWidth(const QWidget &field, bool wider) const;
    // Wraps the descriptions that waited at the rows' width, those in view first, the others
    // within a slice (`waiting` set when some remain); whether any waited.
    bool catchUpWidths(bool &waiting);
    void scrollToLine(qsizetype index);

    DocumentSession *const m_session;
    DocumentsModel *const m_model;
    const QPointer<FocusRelay> m_relay;
    LineColumns *const m_columns;
    QVBoxLayout *const m_rowsLayout;
    QHash<QUuid, LineRow *> m_rows;
    // The lines shown, in order, as of the last change of the session.
    QList<LineItem *> m_lines;
    QList<QToolButton *> m_buttons;
    QPointer<CatalogChooser> m_chooser;
    std::unique_ptr<TimeSheet> m_timeSheet;
    QTimer m_building;

    bool m_nearView = false;
    // Each line's place in m_lines.
    QHash<QUuid, qsizetype> m_index;
    // The heights rows had when last measured, by line.
    QHash<QUuid, int> m_heights;
    // What a line never measured is taken to need.
    int m_estimate = 60;
    bool m_estimated = false;
    // Whether the view is at the end by the user's hand, and whether the section scrolls it.
    bool m_atEnd = false;
    bool m_scrolling = false;
    QList<QWidget *> m_blanks;
    QPointer<QScrollArea> m_scroll;
    // The line to scroll to once its row is laid out: one asked to focus, or reached by Tab.
    std::optional<QUuid> m_bringIntoView;
    int m_settling = 0;
};
