#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class PreviewPresenting;
class QLabel;
class QProgressBar;
class QStackedLayout;
class QVBoxLayout;

// The attachments of an e-mail being composed, in one of three states: the files, each with
// the PDF icon, its name and a "Preview" button; "No PDF" after a failure; or a spinner while
// the PDFs are being made.
class AttachmentList : public QWidget
{
    Q_OBJECT

public:
    enum class State { files, noPDF, making };

    // `preview` is not owned and may be null (the buttons are then disabled).
    explicit AttachmentList(PreviewPresenting *preview, QWidget *parent = nullptr);

    // `plural` picks "Making the PDFs…" over "Making the PDF…".
    void present(const QStringList &files, bool isPreparing, bool failed, bool plural);

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] QStringList files() const { return m_files; }
    [[nodiscard]] QString makingText() const;

private:
    void showFiles(const QStringList &files);

    PreviewPresenting *const m_preview;
    QStackedLayout *const m_stack;
    QWidget *const m_fileList;
    QVBoxLayout *const m_fileLines;
    QLabel *const m_noPDF;
    QWidget *const m_making;
    QLabel *const m_makingText;
    State m_state = State::making;
    QStringList m_files;
};
