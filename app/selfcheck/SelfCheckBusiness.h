#pragma once

#include "app/selfcheck/SelfCheck.h"

#include <QByteArray>

class Business;
class Store;
class QWidget;

namespace SelfCheck {

// The business record made at first launch, two invoice numbers and a client number taken for
// good, and a name set without saving that reaches the store file within 1.2 s (read through
// a context of its own). Leaves the business named "Northwind Studio".
QCoro::Task<> checkBusiness(Business *business, Store *store);

// The Numbering tab of the shown settings window: its preview, a new invoice pattern typed
// into the pattern field, a broken one refused with its message, and the default typed back.
QCoro::Task<> checkNumberingTab(QWidget *settingsWindow, Business *business);

// The sample studio's details, its logo and the German tax rates (once: rates whose basis
// points the business's context already has are skipped). Saves nothing; never fails.
void fillSampleBusiness(Business *business);
// The studio's logo, 520 × 140, after the logo normaliser; empty when it can't be made.
[[nodiscard]] QByteArray sampleLogo();

// The settings window opened from the File menu's Settings item and walked tab by tab, each
// tab's own family awaited while it shows; a picture of every tab, and the window closed on
// General at the end. Gives the business the sample details first.
QCoro::Task<> checkSettings(Subjects subjects);

} // namespace SelfCheck
