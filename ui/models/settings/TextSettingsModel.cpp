/*
 * Feeds the Texts pane from a LiveRecords list built on request(), and turns that list's read
 * errors into an alert. The list's signals drive the pane: recordsChanged is passed on as
 * presetsChanged, and failed stores its text through setFailure for failureAlert to show. Adding
 * and deleting go straight to the context, so the pane learns of them through the list.
 */
#include "ui/models/settings/TextSettingsModel.h"

#include "ui/models/settings/LiveRecords.h"
#include "ui/models/settings/PaneFailure.h"

#include "core/model/Business.h"
#include "core/model/SortedParts.h"
#include "core/model/TextPreset.h"
#include "core/store/Context.h"

#include <QPointer>

TextSettingsModel::TextSettingsModel(Business *business, QObject *parent)
    : QObject(parent)
    , m_business(business)
    , m_presets(new LiveRecords(business->managedObjectContext(), request(), this))
{
    connect(m_presets, &LiveRecords::recordsChanged, this, &TextSettingsModel::presetsChanged);
    connect(m_presets, &LiveRecords::failed, this, &TextSettingsModel::setFailure);
}

TextSettingsModel::~TextSettingsModel() = default;

FetchRequest TextSettingsModel::request()
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(TextPreset::entityName);
    request.sortDescriptors = {SortDescriptor {QStringLiteral("kindRaw"), true},
        SortDescriptor {QStringLiteral("sortIndex"), true}};
    return request;
}

QList<TextPreset *> TextSettingsModel::presets() const
{
    return m_presets->recordsAs<TextPreset>();
}

std::optional<PendingAlert> TextSettingsModel::failureAlert()
{
    // The callback holds a QPointer because the alert can outlive the model; a dismissal after
    // that does nothing.
    return PaneFailure::alert(QStringLiteral("textPresetsFailure"),
        tr("The presets couldn't be read"), m_failure,
        [model = QPointer<TextSettingsModel>(this)] {
            if (model)
                model->clearFailure();
        });
}

TextPreset *TextSettingsModel::add(TextPresetKind kind)
{
    Context *const context = m_business->managedObjectContext();
    // Presets added earlier in this turn are not listed until the change notice comes.
    if (!context || !m_presets->refresh())
        return nullptr;
    QList<TextPreset *> sameKind = presets();
    // Only one kind is left before the index is computed, so a high index among closing presets
    // doesn't push up that of a new intro preset.
    sameKind.removeIf([kind](const TextPreset *preset) { return preset->kind() != kind; });
    const qint32 index = SortedParts::indexAfterAll(sameKind);

    auto *preset = context->insertNew<TextPreset>();
    preset->setKind(kind);
    preset->setSortIndex(index);
    return preset;
}

void TextSettingsModel::deletePreset(TextPreset *preset)
{
    // A null preset, or one that belongs to no context, is ignored.
    if (Context *context = preset ? preset->managedObjectContext() : nullptr)
        context->deleteObject(preset);
}

void TextSettingsModel::clearFailure()
{
    setFailure(QString());
}

void TextSettingsModel::setFailure(const QString &failure)
{
    // An equal text is dropped, so the same failure reported twice is announced once, and clearing
    // an empty failure stays silent.
    if (m_failure == failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

#include "moc_TextSettingsModel.cpp"
