#pragma once

// The entry editor's two storage steps as a soak worker makes them: the opening (the values the editor
// shows) and the save, which rests on what the opening read.

#include "entries/EntryStore.h"
#include "store/StoreContext.h"

#include <QString>
#include <optional>

namespace vkbench::soak {

// Conflict: the entry changed since it was opened; ConflictDeleted: it was deleted since. Both write
// nothing and are what the editor's question tells the user.
enum class EditOutcome { Saved, Conflict, ConflictDeleted, Gone, Failed, Duplicate };

// Saves values over the entry as the editor opened it. note receives what the save said beyond its
// outcome (who changed the entry meanwhile).
EditOutcome saveOpenedEntry(vk::store::StoreContext& ctx, qint64 key,
                            const vk::entries::EditableEntry& opened, const vk::entries::EntryValues& values,
                            QString& note);

} // namespace vkbench::soak
