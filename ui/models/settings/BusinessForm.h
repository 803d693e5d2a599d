#pragma once

#include <QString>

class Business;
class Record;
struct ObjectChanges;

// The rules of the business and payment panes that depend on the record alone, so that the
// panes stay plain bindings.
namespace BusinessForm {

// Whether the "State" row shows: the country uses states, or a state is still stored (so it
// can be seen and cleared).
[[nodiscard]] bool showsStateRow(const Business &business);
// The label of the VAT-ID field: the tax name followed by " ID".
[[nodiscard]] QString taxIDLabel(const Business &business);
// The account holder's prompt: what documents print while the field is empty.
[[nodiscard]] QString accountHolderPrompt(const Business &business);
// The footer of the reminder settings; a fixed fee names the currency it applies to.
[[nodiscard]] QString lateFeeHint(const Business &business);

// Whether a context's change notice concerns `record` (changed, reloaded or deleted).
[[nodiscard]] bool touches(const ObjectChanges &changes, const Record *record);

} // namespace BusinessForm
