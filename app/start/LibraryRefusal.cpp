#include "app/start/LibraryRefusal.h"

#include "app/start/AppEnvironment.h"
#include "ui/views/backup/LibraryRescue.h"
#include "ui/views/main/StoreErrorView.h"

namespace LibraryRefusal {

void offerWayOut(StoreErrorView *notice, AppEnvironment &environment, DialogPresenter *presenter)
{
    // No backup restored into a folder that can't be written would open either.
    if (!notice || environment.libraryCantBeWritten())
        return;
    if (BackupsModel *const backups = environment.backups())
        notice->setWayOut(new LibraryRescue(backups, presenter));
}

} // namespace LibraryRefusal
