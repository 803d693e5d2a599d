#pragma once

class AppEnvironment;
class DialogPresenter;
class StoreErrorView;

// The way out of a library that couldn't be opened, under the notice that says so in the main
// window and in the settings window: restoring a backup from the backup folder or from a file,
// which stages it and restarts as the Backups pane does, and showing the data folder.
namespace LibraryRefusal {

// Puts the way out under `notice` (null: nothing) when the environment has a backups model
// and the library isn't refused for a folder that can't be written; its questions go to
// `presenter`.
void offerWayOut(StoreErrorView *notice, AppEnvironment &environment, DialogPresenter *presenter);

} // namespace LibraryRefusal
