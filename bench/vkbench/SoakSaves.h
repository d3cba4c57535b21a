#pragma once

// The saves of the two screens that write over what they read when they opened, as a soak worker makes
// them: the entry editor's and the attachments screen's.

#include "attachments/AttachmentStore.h"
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

// Saves list as the attachments of the entry whose attachments the screen opened as opened. Saved,
// Conflict (the stored list is no longer the one opened: nothing written) or Failed (reported).
EditOutcome saveOpenedAttachments(vk::store::StoreContext& ctx, qint64 key,
                                  const QList<vk::attachments::Attachment>& opened,
                                  const QList<vk::attachments::Attachment>& list);

} // namespace vkbench::soak
