#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class PDFRenderer;
class QLabel;
class QProgressBar;
class QPushButton;

// A bar that shows while a PDF takes long to make (an export, the e-mail sheet's attachment, a
// preview, a dragged row): what the renderer does, how long it has run, and Cancel, which
// ends that render. A document of hundreds of pages prints for minutes, and only a render that
// stops making progress fails on its own. Hidden for the first `shownAfter` of a render.
class RenderProgressBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds shownAfter {2000};

    // `renderer` is not owned and may go first.
    explicit RenderProgressBar(PDFRenderer *renderer, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *textLabel() const { return m_text; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }

private:
    void follow();

    const QPointer<PDFRenderer> m_renderer;
    QTimer m_ticks; // once a second while a render runs
    QLabel *m_text = nullptr;
    QProgressBar *m_busy = nullptr;
    QPushButton *m_cancel = nullptr;
};
