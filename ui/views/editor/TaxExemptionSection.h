#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class Bindings;
class DocumentSession;
class DocumentsModel;
class GrowingTextEdit;
class QCheckBox;

// The check box that makes the open document tax exempt and, while it is, the note that
// explains why on the printed document. Switching goes through the session, which also
// sets the lines' and fees' rates; switching off keeps the note, hidden.
class TaxExemptionSection : public QWidget
{
    Q_OBJECT

public:
    static constexpr int noteMinimumLines = 1;
    static constexpr int noteMaximumLines = 4;

    // The section must not outlive the session's records: destroy it with the session.
    // `model` (the session's, not owned) shows a failing store; may be null in tests that
    // don't fail.
    TaxExemptionSection(
        DocumentSession *session, DocumentsModel *model, QWidget *parent = nullptr);

    [[nodiscard]] QCheckBox *checkBox() const { return m_exempt; }
    [[nodiscard]] GrowingTextEdit *noteField() const { return m_note; }

    // "No VAT on this quote": the tax label and the kind's word in lower case.
    [[nodiscard]] static QString checkBoxLabel(const QString &taxLabel, const QString &kindTitle);

    // Shows the document as it is now.
    void refresh();

private:
    const QPointer<DocumentSession> m_session;
    const QPointer<DocumentsModel> m_model;
    Bindings *const m_bindings;
    QCheckBox *const m_exempt;
    GrowingTextEdit *const m_note;
};
