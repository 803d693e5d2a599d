#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

class DocumentsModel;
class QLabel;
class QPushButton;
struct ObjectChanges;

// The invoice list's note that recurring templates made invoices, naming them by number, with
// "Select" (selects exactly them) and "Dismiss" (forgets them). Hidden while none of the
// announced invoices exists.
class MadeByRecurringBanner : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maximumLines = 2;

    // `model` is not owned and must outlive the banner.
    explicit MadeByRecurringBanner(DocumentsModel *model, QWidget *parent = nullptr);

    // "1 invoice was made from your recurring invoices: INV-7."
    [[nodiscard]] static QString message(const QStringList &numbers);

    // The full message, before eliding.
    [[nodiscard]] QString message() const { return m_text; }
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] QPushButton *selectButton() const { return m_select; }
    [[nodiscard]] QPushButton *dismissButton() const { return m_dismiss; }
    // The invoices named, in the order they were made.
    [[nodiscard]] const QList<QUuid> &invoices() const { return m_invoices; }

    // Reads the announced invoices again.
    void refresh();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow(const ObjectChanges &changes);
    void showIcon();
    void showMessage();

    const QPointer<DocumentsModel> m_model;
    QLabel *const m_icon;
    QLabel *const m_message;
    QPushButton *const m_select;
    QPushButton *const m_dismiss;
    QString m_text;
    QList<QUuid> m_invoices;
    bool m_refreshPending = false;
};
