#include "SoakSaves.h"

namespace vkbench::soak {

using namespace vk;

// The editor's save: the stored columns read at opening go with it, so a row another workstation
// changed or deleted meanwhile is refused as a conflict instead of overwritten.
EditOutcome saveOpenedEntry(store::StoreContext& ctx, qint64 key, const entries::EditableEntry& opened,
                            const entries::EntryValues& values, QString& note) {
    note.clear();
    entries::EditConflict conflict;
    switch (entries::UpdateEntry(ctx, key, values, opened.description, &opened.stored, &conflict)) {
    case entries::SaveResult::Saved:
        return EditOutcome::Saved;
    case entries::SaveResult::Duplicate:
        return EditOutcome::Duplicate;
    case entries::SaveResult::Conflict:
        note = conflict.deleted
                   ? QStringLiteral("deleted meanwhile")
                   : QStringLiteral("changed meanwhile by %1 on %2").arg(conflict.account, conflict.date);
        return conflict.deleted ? EditOutcome::ConflictDeleted : EditOutcome::Conflict;
    case entries::SaveResult::Failed:
        break;
    }
    return EditOutcome::Failed;
}

// ADAPTER, STILL ON THE OLD SAVE: SaveAttachments replaces the entry's whole list without checking that
// the stored list is still the one the screen opened, so two workstations saving attachments of one
// entry at once lose the first one's addition; the soak run counts it as lost. Once the save can take
// the list as opened, pass it here and map its refusal to EditOutcome::Conflict.
EditOutcome saveOpenedAttachments(store::StoreContext& ctx, qint64 key, const QList<attachments::Attachment>&,
                                  const QList<attachments::Attachment>& list) {
    return attachments::SaveAttachments(ctx, key, list) ? EditOutcome::Saved : EditOutcome::Failed;
}

} // namespace vkbench::soak
