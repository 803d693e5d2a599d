#include "ui/models/settings/GeneralForm.h"

#include <QCoreApplication>
#include <QSettings>
#include <QVariant>

bool GeneralForm::isOn(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // INI files give back text; anything but the two words is no Boolean.
    if (value.typeId() == QMetaType::QString)
        return value.toString() != QLatin1String("false");
    return true;
}

QString GeneralForm::roundingTitle(int minutes)
{
    if (minutes == 0)
        return QCoreApplication::translate("GeneralForm", "The exact minute");
    return QCoreApplication::translate("GeneralForm", "%1 minutes").arg(minutes);
}

QString GeneralForm::lockAfterTitle(int minutes)
{
    if (minutes == 0)
        return QCoreApplication::translate("GeneralForm", "Switching to another app");
    if (minutes == 60)
        return QCoreApplication::translate("GeneralForm", "1 hour away");
    if (minutes == 1)
        return QCoreApplication::translate("GeneralForm", "1 minute away");
    return QCoreApplication::translate("GeneralForm", "%1 minutes away").arg(minutes);
}
