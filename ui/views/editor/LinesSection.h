#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <memory>

class CatalogChooser;
class CatalogItem;
class DocumentSession;
class DocumentsModel;
class FocusRelay;
class LineColumns;
class LineRow;
class QToolButton;
class QVBoxLayout;
class TimeSheet;

// The line items of the open document in one card: column headings, a row per line (each
// top-level line followed by its sub-lines) and a bar that adds an item, an item from the
// catalog, tracked time, a discount or a fee. Rows are kept by line and shown again in place
// whenever the session changes; rows come and go with their lines, and nothing is rebuilt
// under the field being edited.
//
// Additions go at the top level after the focused line (after its parent for a sub-line). The
// catalog chooser opens from its button or on each new catalog request of the model while the
// section is on screen. Main thread only; `session` must outlive the section.
class LinesSection : public QWidget
{
    Q_OBJECT

public:
    enum class Button { addItem, addFromCatalog, addTime, addDiscount, addFee };

    // `relay` (may be null) carries keyboard focus into and out of the rows' fields.
    LinesSection(DocumentSession *session, DocumentsModel *model, FocusRelay *relay,
        QWidget *parent = nullptr);
    ~LinesSection() override;

    [[nodiscard]] LineColumns *columns() const { return m_columns; }
    // The rows in the order they show.
    [[nodiscard]] QList<LineRow *> rows() const;
    [[nodiscard]] LineRow *row(const QUuid &line) const { return m_rows.value(line); }
    [[nodiscard]] QToolButton *button(Button button) const;
    // The open catalog chooser, or null.
    [[nodiscard]] CatalogChooser *catalogChooser() const { return m_chooser; }

    // Installs what shows the tracked-time sheet; without one, "Add Time…" is disabled.
    void setTimeSheet(std::unique_ptr<TimeSheet> sheet);

    void addItem();
    void showCatalogChooser();
    void addTime();

private:
    void sync();
    void choose(CatalogItem &item);

    DocumentSession *const m_session;
    DocumentsModel *const m_model;
    const QPointer<FocusRelay> m_relay;
    LineColumns *const m_columns;
    QVBoxLayout *const m_rowsLayout;
    QHash<QUuid, LineRow *> m_rows;
    QList<QToolButton *> m_buttons;
    QPointer<CatalogChooser> m_chooser;
    std::unique_ptr<TimeSheet> m_timeSheet;
};
