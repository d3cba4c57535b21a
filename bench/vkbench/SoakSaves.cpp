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

// The attachments screen's save: the list as opened goes with it, so a list another workstation saved
// meanwhile is refused as a conflict instead of replaced.
EditOutcome saveOpenedAttachments(store::StoreContext& ctx, qint64 key,
                                  const QList<attachments::Attachment>& opened,
                                  const QList<attachments::Attachment>& list) {
    bool changed = false;
    if (attachments::SaveAttachments(ctx, key, list, &opened, &changed))
        return EditOutcome::Saved;
    return changed ? EditOutcome::Conflict : EditOutcome::Failed;
}

} // namespace vkbench::soak
