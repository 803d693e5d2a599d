#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class DelayTimer;
struct TemplateSettings;

// How a preview waits and what a failed render leaves.
struct DocumentPreviewOptions
{
    std::chrono::milliseconds delay {250};
    // A failed render clears the PDF too, so only its message shows; otherwise the last good
    // PDF stays beside the message.
    bool clearsOnFailure = false;
};

// The live PDF preview of the document being edited. Every change of its identity (the
// editing session's revision and the template settings) restarts a quiet period (0.25 s by
// default); only when that passes without a further change is the document rendered. The last
// good PDF stays while a later render fails, unless the options clear it.
class DocumentPreview : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QByteArray data READ dataBytes NOTIFY dataChanged)
    Q_PROPERTY(QString failure READ failureMessage NOTIFY failureChanged)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY showsProgressChanged)

public:
    // Makes the PDF of the session's current document with the business as saved, through
    // PDFExport::render; it must change no record, or the change would ask for the next render.
    // It must read every record before its first suspension. Its exception's message becomes
    // the failure.
    using Render = std::function<QCoro::Task<QByteArray>()>;

    static constexpr std::chrono::milliseconds delay {250};

    using Options = DocumentPreviewOptions;

    // Without a timer, a ContinuousTimer.
    explicit DocumentPreview(Render render, std::unique_ptr<DelayTimer> timer = nullptr,
        Options options = {}, QObject *parent = nullptr);
    ~DocumentPreview() override;

    // "<revision>|<hash of the template settings>".
    [[nodiscard]] static QString identity(uint64_t revision, const TemplateSettings &settings);

    // The last PDF rendered; nothing until the first render succeeds.
    [[nodiscard]] const std::optional<QByteArray> &data() const { return m_data; }
    // The message of the last failed render; cleared by a successful one.
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    // The first render is under way: neither a PDF nor a failure yet.
    [[nodiscard]] bool showsProgress() const { return !m_data && !m_failure; }

    [[nodiscard]] QByteArray dataBytes() const { return m_data.value_or(QByteArray()); }
    [[nodiscard]] QString failureMessage() const { return m_failure.value_or(QString()); }

    // A new identity cancels the wait in progress and starts a new one; an equal one changes
    // nothing.
    void setIdentity(const QString &identity);

signals:
    void dataChanged();
    void failureChanged();
    void showsProgressChanged();

private:
    void startRender();
    QCoro::Task<> renderAndStore(uint64_t generation);
    void store(uint64_t generation, std::optional<QByteArray> pdf, std::optional<QString> failure);

    const Render m_render;
    const std::unique_ptr<DelayTimer> m_timer;
    const Options m_options;
    std::optional<QString> m_identity;
    std::optional<QByteArray> m_data;
    std::optional<QString> m_failure;
    // Renders are numbered as they start; an older result never replaces a newer one.
    uint64_t m_started = 0;
    uint64_t m_stored = 0;
};
