#pragma once

#include "app/selfcheck/SelfCheck.h"

#include <QString>

#include <optional>

class MenuBarTimer;
class Navigator;
class QSettings;
class TimeTracker;

namespace SelfCheck {

// What the time family drives: the tracker, the navigator, the documents model, the business,
// the main window, and the tray's clock with the settings that hold its switch.
struct TimeSubjects
{
    TimeTracker *tracker = nullptr;
    Navigator *navigator = nullptr;
    DocumentsModel *documents = nullptr;
    Business *business = nullptr;
    QMainWindow *window = nullptr;
    const MenuBarTimer *timer = nullptr;
    const QSettings *settings = nullptr;
};

// Time tracking through the Time screen: the timer with its note and clock, two entries added
// through the entry sheet (one past midnight) and the rounded unbilled amount, an invoice made
// from the time and billed only once saved, two clients' time refused together, and time added
// in the editor and released again when its invoice is deleted. Expects "Müller GmbH" with
// German documents and another named client, and no time entries. Leaves the first two entries
// billed on one saved invoice, the business's rate at 80.00 an hour rounded to 15 minutes, and
// the Invoices section showing. The first stage that can't go on ends the family.
QCoro::Task<> checkTime(Subjects subjects);
QCoro::Task<> checkTime(TimeSubjects time);

// The first editable line edit under `root`, depth first, whose placeholder is exactly the
// timer bar's note prompt; null when there is none.
[[nodiscard]] QLineEdit *noteField(QWidget *root);

// The tray's clock as the app's own tray object words it (it is read in process, since no
// desktop tray can be asked); none while the timer switch in the General settings is off or
// there is no such object. Empty while no timer runs.
[[nodiscard]] std::optional<QString> menuBarTitle(
    const MenuBarTimer *timer, const QSettings *settings);

} // namespace SelfCheck
