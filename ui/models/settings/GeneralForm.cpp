/*
 * Turns the minute counts of the General pane's pickers into translated texts, and leaves the
 * reading of a switch to NotificationSettings.
 */
#include "ui/models/settings/GeneralForm.h"

#include "ui/models/notify/NotificationSettings.h"

#include <QCoreApplication>

bool GeneralForm::isOn(const QSettings &settings, const QString &key)
{
    return NotificationSettings::isOn(settings, key);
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
    // 60 and 1 need texts of their own, or the last line would say "60 minutes away" and "1
    // minutes away"; 15 falls through to "15 minutes away".
    if (minutes == 60)
        return QCoreApplication::translate("GeneralForm", "1 hour away");
    if (minutes == 1)
        return QCoreApplication::translate("GeneralForm", "1 minute away");
    return QCoreApplication::translate("GeneralForm", "%1 minutes away").arg(minutes);
}
