#pragma once

#include "ui/models/commands/PendingAlert.h"

#include "core/model/TextPresetKind.h"
#include "core/store/FetchRequest.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class Business;
class LiveRecords;
class TextPreset;

// The Texts pane's rules over the business record and the live list of text presets of its
// context (the store's main context): intro presets first, then closing ones, each kind by
// sortIndex. Nothing here saves; the autosaver does.
//
// Main thread only.
class TextSettingsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)

public:
    // The business and its context are not owned and must outlive the model.
    explicit TextSettingsModel(Business *business, QObject *parent = nullptr);
    ~TextSettingsModel() override;

    // Every preset by kindRaw, then sortIndex.
    [[nodiscard]] static FetchRequest request();

    [[nodiscard]] Business *business() const { return m_business; }
    [[nodiscard]] QList<TextPreset *> presets() const;

    // The store's message when the presets couldn't be read, until the alert is dismissed.
    [[nodiscard]] const QString &failure() const { return m_failure; }
    [[nodiscard]] std::optional<PendingAlert> failureAlert();

    // A preset of `kind` with empty title and text, after the highest sortIndex of its kind
    // (gaps left by deletions stay). Null when the presets couldn't be read.
    TextPreset *add(TextPresetKind kind);
    void deletePreset(TextPreset *preset);
    void clearFailure();

signals:
    void presetsChanged();
    void failureChanged();

private:
    void setFailure(const QString &failure);

    Business *const m_business;
    LiveRecords *const m_presets;
    QString m_failure;
};
