#include "ui/models/notify/NotificationSettings.h"

#include <QSettings>
#include <QVariant>

bool NotificationSettings::isOn(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // INI files give back text; anything but the two words is no Boolean.
    if (value.typeId() == QMetaType::QString)
        return value.toString() != QLatin1String("false");
    return true;
}

NotificationPreferences NotificationSettings::preferences(const QSettings &settings)
{
    return {isOn(settings, overdueKey), isOn(settings, quotesKey), isOn(settings, timerKey),
        isOn(settings, recurringKey)};
}

QStringList NotificationSettings::shown(const QSettings &settings)
{
    const QVariant value = settings.value(shownKey);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    // An INI file gives a list of one key back as that key's text.
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
        return {value.toString()};
    return {};
}
