#include "ui/models/settings/TemplateSettingsModel.h"

#include "ui/models/settings/BusinessForm.h"

#include "ui/pdf/DocumentPreview.h"
#include "ui/pdf/PDFExport.h"

#include "core/model/Business.h"
#include "core/store/DelayTimer.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"

#include <QLocale>

#include <cmath>

namespace {

// Nothing but 1 to 16 hexadecimal digits: no sign, prefix or blanks, which Qt's reader
// would let through.
std::optional<uint64_t> hexNumber(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 16)
        return std::nullopt;
    for (const QChar c : digits) {
        if (!(c.isDigit() && c.unicode() < 128) && !(c >= u'a' && c <= u'f')
            && !(c >= u'A' && c <= u'F'))
            return std::nullopt;
    }
    bool ok = false;
    const uint64_t value = digits.toULongLong(&ok, 16);
    return ok ? std::optional(value) : std::nullopt;
}

int component(float value)
{
    // Halves away from zero, as printed colours are compared by their text.
    return int(std::lround(double(value) * 255.0));
}

} // namespace

TemplateSettingsModel::TemplateSettingsModel(
    Business *business, Render render, std::unique_ptr<DelayTimer> timer, QObject *parent)
    : QObject(parent)
    , m_business(business)
    , m_render(render ? std::move(render) : Render([](const Document &document,
                                                         const Business &of) {
        return PDFExport::render(document, of);
    }))
    , m_preview(new DocumentPreview([this] { return renderSample(); }, std::move(timer),
          DocumentPreview::Options {delay, true}, this))
{
    if (Context *context = business->managedObjectContext())
        connect(context, &Context::objectsDidChange, this, &TemplateSettingsModel::recordChanged);
}

TemplateSettingsModel::~TemplateSettingsModel() = default;

QColor TemplateSettingsModel::color(QStringView hex)
{
    const std::optional<uint64_t> number = hex.isEmpty() ? std::nullopt : hexNumber(hex.mid(1));
    return QColor::fromRgb(QRgb(number.value_or(defaultAccent) & 0xFFFFFF));
}

QString TemplateSettingsModel::hexString(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return QStringLiteral("#%1%2%3")
        .arg(component(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

TemplateSettings TemplateSettingsModel::settings() const
{
    return TemplateSettings::read(*m_business);
}

void TemplateSettingsModel::setSettings(const TemplateSettings &settings)
{
    TemplateSettings::write(*m_business, settings);
}

QColor TemplateSettingsModel::accent() const
{
    return color(settings().accentColor());
}

void TemplateSettingsModel::setAccent(const QColor &accent)
{
    TemplateSettings changed = settings();
    changed.accentColorHex = hexString(accent);
    setSettings(changed);
}

bool TemplateSettingsModel::hasLogo() const
{
    return !m_business->logoData().isEmpty();
}

void TemplateSettingsModel::start()
{
    // A business merged away meanwhile has no context to make a sample in; the window made
    // at the next opening shows the one that is left.
    Context *const context = m_business->managedObjectContext();
    if (!context)
        return;
    // Made anew at each showing: the currency, language or terms may have changed meanwhile.
    m_sample = SampleDocument::make(context, m_business);
    ++m_samples;
    showSettings();
}

void TemplateSettingsModel::recordChanged(const ObjectChanges &changes)
{
    if (!BusinessForm::touches(changes, m_business))
        return;
    emit changed();
    showSettings();
}

void TemplateSettingsModel::showSettings()
{
    // Only the template settings start a render; other business details show at the next one.
    if (m_samples > 0)
        m_preview->setIdentity(DocumentPreview::identity(m_samples, settings()));
}

QCoro::Task<QByteArray> TemplateSettingsModel::renderSample()
{
    // The sample's context sees the main context's current business through a refresh.
    Context *const context = m_sample.context.get();
    context->refreshAllObjects();
    const Business *business = m_business;
    try {
        business = Business::current(context, QLocale());
    } catch (const StoreError &) {
        // The pane's own record carries the same settings.
    }
    return m_render(*m_sample.document, *business);
}

#include "moc_TemplateSettingsModel.cpp"
