#pragma once

#include "core/print/TemplateSettings.h"
#include "core/store/DelayTimer.h"
#include "ui/models/settings/SampleDocument.h"

#include <QByteArray>
#include <QColor>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class Business;
class Document;
class DocumentPreview;
struct ObjectChanges;

// The Templates pane without its widgets: the ten template settings of the business, the
// accent colour's conversions, and the live preview of a sample invoice. Each write assigns
// only the fields that changed. The preview renders 0.15 s after the last change of the
// settings, never for other changes of the business; a newer render always wins, and a failed
// one clears the PDF so that the progress shows again. The sample lives in a child context
// that is never saved and goes with the model. Main thread only.
class TemplateSettingsModel : public QObject
{
    Q_OBJECT

public:
    // Makes the PDF of `document` drawn for `business`; PDFExport::render by default.
    using Render = std::function<QCoro::Task<QByteArray>(const Document &, const Business &)>;

    static constexpr std::chrono::milliseconds delay {150};
    static constexpr QRgb defaultAccent = 0x2F6FED;

    // The business's context must outlive the model. Without a timer, a ContinuousTimer.
    explicit TemplateSettingsModel(Business *business, Render render = {},
        std::unique_ptr<DelayTimer> timer = nullptr, QObject *parent = nullptr);
    ~TemplateSettingsModel() override;

    // A colour from "#RRGGBB": the first character is dropped whatever it is, the rest read as
    // hexadecimal (only the lowest six digits count); anything else gives 2F6FED.
    [[nodiscard]] static QColor color(QStringView hex);
    // "#RRGGBB", upper case, each component rounded half away from zero.
    [[nodiscard]] static QString hexString(const QColor &color);

    [[nodiscard]] Business *business() const { return m_business; }
    [[nodiscard]] TemplateSettings settings() const;
    // Writes only the fields that differ from the stored ones.
    void setSettings(const TemplateSettings &settings);
    // The stored accent as normalised, as a colour.
    [[nodiscard]] QColor accent() const;
    void setAccent(const QColor &accent);
    // Whether the business has a logo to position.
    [[nodiscard]] bool hasLogo() const;

    [[nodiscard]] DocumentPreview *preview() const { return m_preview; }
    // The sample of the latest showing, once the first preview has started.
    [[nodiscard]] const SampleDocument::Sample &sample() const { return m_sample; }

    // Starts the preview of a sample made now: the pane shows. Each later call (the pane shows
    // again) makes the sample anew and previews it.
    void start();

signals:
    // The business changed: the pane shows its values again.
    void changed();

private:
    void recordChanged(const ObjectChanges &changes);
    void showSettings();
    QCoro::Task<QByteArray> renderSample();

    Business *const m_business;
    const Render m_render;
    DocumentPreview *const m_preview;
    SampleDocument::Sample m_sample;
    // How many samples were made; none before the pane first showed.
    uint64_t m_samples = 0;
};
