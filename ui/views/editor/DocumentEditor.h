#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AdjustmentsSection;
class Business;
class CurrencyBanner;
class Document;
class DocumentHeader;
class DocumentPreview;
class DocumentSession;
class DocumentTextBlock;
class DocumentsModel;
class EditorToolbar;
class FocusRelay;
class LinesSection;
class QScrollArea;
class QSplitter;
class QVBoxLayout;
class ScreenHeader;
class SettingsOpener;
class TaxExemptionSection;
class TimeSheet;
class UndoManager;

// Widgets that other parts of the app put into the editor. Each maker is called for every
// editor that shows its row and makes a widget for that editor's session; the editor owns the
// widget and destroys it before the session ends. A missing maker leaves its row out.
struct DocumentEditorSlots
{
    using Maker = std::function<QWidget *(DocumentSession *session, DocumentsModel *model)>;

    // The first row, for every kind: documents related to the open one.
    Maker relatedDocumentsBanner;
    // The third row, for recurring templates only: the template's schedule.
    Maker recurringScheduleCard;
    // The last row, made when the document first takes payments and has been saved, and
    // hidden whenever that stops holding: its payments and reminders.
    Maker paymentsSection;
};

// What the composition root hands every editor besides its session and model.
struct DocumentEditorSetup
{
    // Makes the PDF of a document; the preview refreshes the business before each call.
    using Render = std::function<QCoro::Task<QByteArray>(const Document &, const Business &)>;
    // Makes the tracked-time sheet of one editor's line section, shown over `parent`'s window.
    using TimeSheetMaker
        = std::function<std::unique_ptr<TimeSheet>(QWidget *parent, DocumentsModel *model)>;

    // The window's; attached while the editor is on screen. May be null.
    UndoManager *undoManager = nullptr;
    // Leads from the text blocks to the presets in settings; may be null.
    SettingsOpener *settingsOpener = nullptr;
    DocumentEditorSlots slotMakers;
    // Null: PDFExport::render.
    Render render;
    // Whether the record-payment sheet exists; "Record Payment…" is disabled without it.
    bool recordsPayments = false;
    // Null: "Add Time…" is disabled.
    TimeSheetMaker timeSheet;
};

// The screen of the open document: the sections in their fixed order in one centred column
// that scrolls, the screen's header (title, subtitle and toolbar) for the window's title row,
// and the live PDF preview in a pane at the trailing edge. It owns nothing of the document:
// edits go into the session, saving and closing through the documents model.
//
// Made for one session and destroyed, by whoever shows it, as soon as the model closes or
// replaces that session; so its controls post the calls that close or replace it instead of
// making them inside their own handlers. On screen it lends the window's undo manager to the
// session; off screen it takes it back and changes nothing else.
class DocumentEditor : public QWidget
{
    Q_OBJECT

public:
    static constexpr int columnMaximumWidth = 1040;
    static constexpr int columnPadding = 24;
    static constexpr int rowSpacing = 18;
    static constexpr int previewMinimumWidth = 340;
    static constexpr int previewMaximumWidth = 700;
    static constexpr int previewDefaultWidth = 420;

    // `session` is the model's open session; both must outlive the editor.
    DocumentEditor(DocumentSession *session, DocumentsModel *model, DocumentEditorSetup setup,
        QWidget *parent = nullptr);
    ~DocumentEditor() override;

    // "Invoice 2024-001", "Invoice" for a draft without a number; a template's name.
    [[nodiscard]] static QString title(const Document &document);
    // "Not saved yet", "Edited" or "Saved".
    [[nodiscard]] static QString subtitle(const DocumentSession &session);

    [[nodiscard]] DocumentSession *session() const;
    // Created with the editor, at its top until a window takes it into its title row. The
    // editor deletes it with itself.
    [[nodiscard]] ScreenHeader *header() const;
    [[nodiscard]] EditorToolbar *toolbar() const { return m_toolbar; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] QWidget *column() const { return m_column; }
    [[nodiscard]] QSplitter *splitter() const { return m_split; }
    [[nodiscard]] DocumentHeader *documentHeader() const { return m_documentHeader; }
    [[nodiscard]] LinesSection *linesSection() const { return m_lines; }
    [[nodiscard]] AdjustmentsSection *adjustments() const { return m_adjustments; }
    [[nodiscard]] DocumentTextBlock *introBlock() const { return m_intro; }
    [[nodiscard]] DocumentTextBlock *closingBlock() const { return m_closing; }
    [[nodiscard]] TaxExemptionSection *taxExemption() const { return m_exemption; }
    [[nodiscard]] CurrencyBanner *currencyBanner() const { return m_currencyBanner; }
    // The slots' widgets; null when the row is absent.
    [[nodiscard]] QWidget *relatedDocumentsBanner() const { return m_related; }
    [[nodiscard]] QWidget *recurringScheduleCard() const { return m_schedule; }
    [[nodiscard]] QWidget *paymentsSection() const { return m_payments; }
    // Whether the payments row is shown now.
    [[nodiscard]] bool showsPayments() const;
    // Null while the preview pane is closed.
    [[nodiscard]] QWidget *previewPane() const { return m_previewPane; }
    [[nodiscard]] DocumentPreview *preview() const;

    // Finishes the edit of the focused field inside the editor, as leaving it would: what is
    // typed there reaches the session. The documents model runs it before its commands.
    void commitPendingEdit();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void installPendingEditCommit();
    void refresh();
    void refreshPayments();
    void refreshPreview();
    void refreshPreviewIdentity();
    void previewPaneMoved();
    [[nodiscard]] QCoro::Task<QByteArray> renderPreview();

    const QPointer<DocumentSession> m_session;
    DocumentsModel *const m_model;
    const DocumentEditorSetup m_setup;
    const QPointer<UndoManager> m_undoManager;
    const QPointer<ScreenHeader> m_header;
    EditorToolbar *const m_toolbar;
    QSplitter *const m_split;
    QScrollArea *const m_scroll;
    QWidget *const m_column;
    QVBoxLayout *const m_rows;
    FocusRelay *const m_relay;
    QWidget *m_related = nullptr;
    DocumentHeader *m_documentHeader = nullptr;
    QWidget *m_schedule = nullptr;
    CurrencyBanner *m_currencyBanner = nullptr;
    DocumentTextBlock *m_intro = nullptr;
    LinesSection *m_lines = nullptr;
    AdjustmentsSection *m_adjustments = nullptr;
    DocumentTextBlock *m_closing = nullptr;
    TaxExemptionSection *m_exemption = nullptr;
    QWidget *m_payments = nullptr;
    // Made when the pane opens, with its preview, and deleted when it closes.
    QPointer<QWidget> m_previewPane;
    QPointer<DocumentPreview> m_preview;
};
