#pragma once

#include "core/values/UnitLibrary.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <cstdint>

class Bindings;
class DocumentSession;
class DocumentsModel;
class FocusRelay;
class FormattedField;
class GrowingTextEdit;
class LineItem;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TaxRatePicker;

// One line item of the open document, edited in place: drag handle, title and description,
// quantity, unit, unit price, tax rate (not for a tax-exempt document), the line amount and
// the line menu. Edits go through change-only bindings, so confirming what a field shows
// leaves the session unchanged. Another line dropped on the row moves to its place among the
// same level's lines. The section owns the row and tells it to show its line again.
class LineRow : public QWidget
{
    Q_OBJECT

public:
    // `relay` may be null (no editor around the section).
    LineRow(LineItem *line, DocumentSession *session, DocumentsModel *model, FocusRelay *relay,
        QWidget *parent = nullptr);
    ~LineRow() override;

    [[nodiscard]] LineItem *line() const { return m_line; }
    [[nodiscard]] const QUuid &lineID() const { return m_lineID; }
    [[nodiscard]] bool isDropTargeted() const { return m_dropTargeted; }
    [[nodiscard]] bool isLast() const { return m_isLast; }

    [[nodiscard]] QLineEdit *titleField() const { return m_title; }
    [[nodiscard]] GrowingTextEdit *detailsField() const { return m_details; }
    [[nodiscard]] FormattedField *quantityField() const { return m_quantity; }
    [[nodiscard]] QComboBox *unitPicker() const { return m_unit; }
    [[nodiscard]] FormattedField *priceField() const { return m_price; }
    [[nodiscard]] TaxRatePicker *taxPicker() const { return m_tax; }
    [[nodiscard]] QLabel *amountLabel() const { return m_amount; }
    [[nodiscard]] QToolButton *menuButton() const { return m_menuButton; }
    // The line menu, filled for the line as it is now.
    [[nodiscard]] QMenu *lineMenu();
    // Why a typed quantity or price was refused: its figures can't be added up.
    [[nodiscard]] static QString tooLargeText();

    // Shows the line as it is now, with the rates and units of the section; fields being
    // edited are left alone.
    void refresh(const QList<int32_t> &rates, const UnitLibrary &units, bool isLast);
    // Whether the row is the section's last (which draws no divider below it).
    void setLast(bool isLast);
    // The line's place among the document's lines, from 1: every row has the same fields, so
    // their accessible names say which line they belong to ("Qty, line 2").
    void setNumber(qsizetype number);
    [[nodiscard]] qsizetype number() const { return m_number; }

signals:
    // Delete was chosen in the line menu, which is about to close: Qt then hands the focus back
    // to where it was before the menu opened, and only after that deletes the line.
    void deleteChosen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showLevel();
    void showNames();
    void showUnits();
    // Writes a typed quantity or price, unless the line's amount or the document's figures
    // would leave the range amounts are added up in; then saveFailure says so.
    void setFigures(qint64 quantityThousandths, qint64 unitPriceMinorUnits);
    void fillMenu();
    void setDropTargeted(bool targeted);

    LineItem *const m_line; // a record of the session's context
    const QUuid m_lineID;
    DocumentSession *const m_session;
    DocumentsModel *const m_model;
    const QPointer<FocusRelay> m_relay;
    Bindings *const m_bindings;
    QLineEdit *const m_title;
    GrowingTextEdit *const m_details;
    FormattedField *const m_quantity;
    QComboBox *const m_unit;
    FormattedField *const m_price;
    TaxRatePicker *const m_tax;
    QLabel *const m_amount;
    QToolButton *const m_menuButton;
    QMenu *const m_menu;
    QPointer<QAction> m_deleteAction;
    bool m_pressedInMenu = false;
    QWidget *m_titleColumn = nullptr;
    UnitLibrary m_units;
    QString m_currency;
    bool m_isLast = false;
    qsizetype m_number = 0;
    bool m_dropTargeted = false;
};
