#include "SoakEditor.h"

namespace vkbench::soak {

using namespace vk;

// ADAPTER, STILL ON THE OLD SAVE: UpdateEntry does not yet take the stored columns the editor read at
// opening, so it cannot tell that another workstation changed the entry meanwhile, and the soak run's
// silent-overwrite count shows what that costs. Once UpdateEntry takes them, pass &opened.stored and an
// EditConflict here and map SaveResult::Conflict to EditOutcome::Conflict (deleted: Gone is not right
// for a save; a deleted entry found by the save is a conflict reported).
EditOutcome saveOpenedEntry(store::StoreContext& ctx, qint64 key, const entries::EditableEntry& opened,
                            const entries::EntryValues& values, QString& note) {
    note.clear();
    switch (entries::UpdateEntry(ctx, key, values, opened.description)) {
    case entries::SaveResult::Saved:
        return EditOutcome::Saved;
    case entries::SaveResult::Duplicate:
        return EditOutcome::Duplicate;
    case entries::SaveResult::Failed:
        break;
    }
    return EditOutcome::Failed;
}

} // namespace vkbench::soak
