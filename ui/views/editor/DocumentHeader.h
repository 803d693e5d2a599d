#pragma once

#include "core/model/DocumentKind.h"

#include <QPointer>
#include <QWidget>

class Bindings;
class ClientChooser;
class DocumentSession;
class PaymentTermsPicker;
class QComboBox;
class QDate;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The first block of the document editor: who the document is for (the client button with
// its chooser, the client's address and e-mail, a quote's title or a template's name, the
// project and tags) and, in a grid 330 wide, the reference data the document's kind shows:
// number with its warnings, date, terms, due date, validity, currency, language, delivery.
//
// Every write lands in the session's context and nothing is saved here. The client, issue
// date and terms go through the session, which recomputes what depends on them; number,
// title, currency, language and delivery kind are written only when they change; validity and
// delivery dates straight into the document. A missing date shows a stand-in (today, the
// issue date, the start) that is stored only when the user edits it, so opening a document
// never changes it. Controls follow the session's changes in place. Main thread only; the
// session must outlive the header.
class DocumentHeader : public QWidget
{
    Q_OBJECT

public:
    static constexpr int gridWidth = 330;
    static constexpr int projectAndTagsWidth = 420;

    explicit DocumentHeader(DocumentSession *session, QWidget *parent = nullptr);
    ~DocumentHeader() override;

    // "Another credit note has this number.": always the open document's kind.
    [[nodiscard]] static QString duplicateWarning(DocumentKind kind);

    // Opens the client chooser under the client button (the button's action).
    void chooseClient();
    // The open chooser; null when it is closed.
    [[nodiscard]] ClientChooser *clientChooser() const { return m_chooser; }

    // Where the project and tags go; the header places its own block there.
    void setProjectAndTags(QWidget *widget);

private:
    void buildLeft(QVBoxLayout *column);
    void buildGrid();
    void addRow(const QString &label, QWidget *control);
    void addDeliveryRow();
    void refresh();
    void refreshClient();
    void refreshNumber();
    void refreshDates();
    void refreshDelivery();
    void refreshCurrencies();
    // Edits of the delivery fields: a missing start is stored as the shown issue date.
    void storeShownDeliveryStart();

    DocumentSession *const m_session;
    const DocumentKind m_kind;
    Bindings *const m_bindings;
    QGridLayout *m_grid = nullptr;
    int m_rows = 0;
    QPointer<ClientChooser> m_chooser;

    QPushButton *m_client = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_email = nullptr;
    QWidget *m_projectSlot = nullptr;

    QLineEdit *m_number = nullptr;
    QLabel *m_numberWarning = nullptr;
    QLabel *m_numberingFailure = nullptr;
    QDateEdit *m_issueDate = nullptr;
    PaymentTermsPicker *m_terms = nullptr;
    QLabel *m_due = nullptr;
    QDateEdit *m_validUntil = nullptr;
    QComboBox *m_currency = nullptr;
    QComboBox *m_language = nullptr;
    QComboBox *m_delivery = nullptr;
    int m_deliveryRow = -1;
    QWidget *m_deliveryDates = nullptr;
    QDateEdit *m_deliveryStart = nullptr;
    QLabel *m_deliveryDash = nullptr;
    QDateEdit *m_deliveryEnd = nullptr;
};
