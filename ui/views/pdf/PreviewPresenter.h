#pragma once

#include "ui/models/documents/PreviewPresenting.h"

#include <QObject>
#include <QPointer>
#include <QString>

class AppLock;
class PDFView;
class QWidget;

// The in-app "Preview" tool window of one PDF file, over PDFView: the latest ticket decides
// which file shows, Space or Escape closes it, and asking whether it shows never makes it.
// It closes when the app locks and shows nothing while locked.
// Main thread only.
class PreviewPresenter final : public QObject, public PreviewPresenting
{
    Q_OBJECT

public:
    // `window` (may be null or go first) becomes the tool window's parent.
    explicit PreviewPresenter(QWidget *window, QObject *parent = nullptr);
    ~PreviewPresenter() override;

    [[nodiscard]] int64_t request() override;
    void show(const QString &path, int64_t ticket) override;
    void close() override;
    [[nodiscard]] bool isShowing() const override;

    // The file shown last; empty before the first.
    [[nodiscard]] const QString &path() const { return m_path; }
    // The tool window; null until something was shown.
    [[nodiscard]] QWidget *previewWindow() const { return m_previewWindow; }
    [[nodiscard]] PDFView *view() const { return m_view; }

private:
    void makeWindow();

    const QPointer<QWidget> m_window;
    const QPointer<AppLock> m_lock;
    QPointer<QWidget> m_previewWindow;
    PDFView *m_view = nullptr; // owned by m_previewWindow
    int64_t m_ticket = 0;
    QString m_path;
};
