#pragma once

// A screen whose Edit ▸ Delete (and Delete key outside text fields) asks to delete the
// records its list has selected, as its context menu's delete item does. The window finds it
// on the screen on display.
class SelectionDeleting
{
public:
    virtual ~SelectionDeleting() = default;

    // Asks to delete the selected records the screen shows; false when there are none to
    // ask about (nothing selected, or the list not on display).
    virtual bool deleteSelection() = 0;

protected:
    SelectionDeleting() = default;
    SelectionDeleting(const SelectionDeleting &) = default;
    SelectionDeleting &operator=(const SelectionDeleting &) = default;
};
