#pragma once

// The permissions of the files the program creates: readable by their owner only, or by the owner and
// the group of a folder that is shared with its group.

#include <QString>
#include <sys/types.h>

namespace vk::store {

// 0660 when folder is set-group-ID or group-writable (a site shared by a group of workstation
// accounts), 0600 otherwise, and 0600 when the folder cannot be examined.
mode_t fileModeFor(const QString& folder);

// Creates the empty file path with exactly fileModeFor(its folder), whatever the umask. Throws
// vk::Failure when the file exists or cannot be created.
void createEmptyFile(const QString& path);

} // namespace vk::store
