/*
 * Ties a check box and a note field to the open document through Bindings. A click on the box runs
 * through the model's tryEdit to the session, while the note is bound straight to the document's
 * property. Each change of the session leads back to refresh, which sets the label, the bound
 * values and whether the note shows.
 */
#include "ui/views/editor/TaxExemptionSection.h"

#include "core/values/PlainText.h"

#include "ui/views/editor/Bindings.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/DocumentKind.h"

#include <QCheckBox>
#include <QVBoxLayout>

TaxExemptionSection::TaxExemptionSection(
    DocumentSession *session, DocumentsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_model(model)
    , m_bindings(new Bindings(this))
    , m_exempt(new QCheckBox(this))
    , m_note(new GrowingTextEdit(noteMinimumLines, noteMaximumLines, this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_exempt->setObjectName(QStringLiteral("taxExempt"));
    m_note->setObjectName(QStringLiteral("taxExemptNote"));
    m_note->setAccessibleName(tr("Note"));
    m_note->setPlaceholderText(tr("Why, e.g. the rule that exempts you"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_exempt);
    layout->addWidget(m_note);

    // Without a session the widgets exist but stay unbound and the box has no text.
    if (!session)
        return;
    Document *document = session->document();
    const QPointer<DocumentSession> guarded(session);
    // The getter and setter hold the document as a plain pointer, so the setter checks the guarded
    // session before it touches the document.
    m_bindings->bind(m_exempt,
        Binding<bool>([document] { return document->taxExempt(); },
            [this, guarded, document](bool exempt) {
                // Switching also resets every rate: never for the state the document has.
                if (!guarded || document->taxExempt() == exempt)
                    return;
                const auto change = [&] { guarded->setTaxExempt(exempt); };
                // When tryEdit reports failure, the user's click has already switched the box, so
                // it must be set back. Without a model the change runs directly and nothing
                // reports a failure.
                if (!m_model)
                    change();
                else if (!m_model->tryEdit(change))
                    refresh(); // the box shows the document's state again
            }));
    m_bindings->bind(
        m_note, changes(document, &Document::taxExemptNote, &Document::setTaxExemptNote));
    connect(session, &DocumentSession::changed, this, &TaxExemptionSection::refresh);
    refresh();
}

QString TaxExemptionSection::checkBoxLabel(const QString &taxLabel, const QString &kindTitle)
{
    return tr("No %1 on this %2").arg(taxLabel, kindTitle.toLower());
}

void TaxExemptionSection::refresh()
{
    if (!m_session)
        return;
    const Document *document = m_session->document();
    // Without a business the tax label is empty, but the box still gets a text.
    const Business *business = m_session->business();
    const QString label = checkBoxLabel(
        business ? business->taxLabelText() : QString(), title(document->kind()));
    // A check box takes "&" as the mark of a shortcut key, so the box gets a prepared text and
    // assistive technology the plain label. The comparison uses the prepared text, because that is
    // what text() returns.
    const QString shown = PlainText::withoutMnemonics(label);
    if (m_exempt->text() != shown) {
        m_exempt->setText(shown);
        m_exempt->setAccessibleName(label);
    }
    m_bindings->refresh();
    m_note->setVisible(document->taxExempt());
}

#include "moc_TaxExemptionSection.cpp"
