#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Qt chains the focus of a window in the order its widgets were made, so a control added, moved
// or made again later would be reached by Tab after everything made before it, wherever it
// shows. The chain is put back in the order the window's layouts show its controls.
namespace TabOrder {

// The focus stops inside `area` in the order of its layouts: boxes in order, grids and forms row
// by row, and the pages of stacks, splitters and scroll areas; hidden ones too, for when they
// show. A control's own parts (a spin box's field) are no stops, nor is a widget that hands its
// focus to another. Children of a container placed by hand (an overlay) come after what its
// layout places, in the order they were made.
[[nodiscard]] QList<QWidget *> stops(QWidget &area);
// The first of those that shows and is enabled: where the focus lands coming into `area` from
// a control that went. Null when none is.
[[nodiscard]] QWidget *firstShownStop(QWidget &area);
// Chains the stops of the window holding `area` in that order, `area`'s among them (where an
// area sits in the chain depends on everything before it), each control's parts right after it.
// Stops already in order are left alone.
void follow(QWidget &area);

// Chains `stops` in that order right after `after` (the first stays where it is when `after`
// is null): for controls added to a window whose whole chain is put in order later.
void chain(QWidget *after, const QList<QWidget *> &stops);

// While an area is held, the keeper leaves the chain of the window holding it alone: an area
// that adds its controls over many turns of the event loop chains them itself (chain()), since
// following a window of thousands of controls at every turn would take longer than a turn may.
// Release follows the window once more. Holds of one area don't nest.
void hold(QWidget &area);
void release(QWidget &area);

// Installed on the application, keeps every window's chain in layout order: a window is put in
// order when it shows and in the event loop's next turn after any of its layouts changed, so
// Tab follows the screen whatever a view added or moved; a window holding a held area waits for
// its release. Main thread only.
class Keeper : public QObject
{
    Q_OBJECT

public:
    // Watches every widget of the application; `parent` owns it.
    explicit Keeper(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followWaiting();

    QList<QPointer<QWidget>> m_waiting;
};

} // namespace TabOrder
