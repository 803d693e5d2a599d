#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <memory>

class CatalogChooser;
class CatalogItem;
class DocumentSession;
class DocumentsModel;
class FocusRelay;
class LineColumns;
class LineItem;
class LineRow;
struct ObjectChanges;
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
// A long document gets its rows over several turns of the event loop, from the top, a slice of
// at most `sliceTime` each, so that the window answers meanwhile; the line the model is about
// to focus (one just added) gets its row at once.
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

    // `relay` (may be null) carries keyboard focus into and out of the rows' fields.
    LinesSection(DocumentSession *session, DocumentsModel *model, FocusRelay *relay,
        QWidget *parent = nullptr);
    ~LinesSection() override;

    [[nodiscard]] LineColumns *columns() const { return m_columns; }
    // The rows in the order they show; while the section isn't complete, some lines have none
    // yet.
    [[nodiscard]] QList<LineRow *> rows() const;
    // Whether every line has its row.
    [[nodiscard]] bool isComplete() const { return !m_building.isActive(); }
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
    // Every line has its row now, after some had to wait.
    void completed();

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
    [[nodiscard]] LineRow *makeRow(LineItem *line);
    void choose(CatalogItem &item);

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
};
