#pragma once

// The three numbered collections the console hands over (paths, user, flags) arrive as lists of
// variants, item 1 first. These helpers read one item as the type its slot holds, and copy a whole
// collection into the console context with the tolerance each collection has.

#include "addin/AddinState.h"

#include <QDateTime>
#include <QVariantList>
#include <optional>

namespace vk::addin {

// Item n (from 1) as text; nothing when the item is missing or holds no value that reads as text
// (no value at all, a list, a map, a structure).
std::optional<QString> itemText(const QVariantList& items, int n);

// Item n as a byte: a number or a numeric text that rounds (half to even) into 0..255.
std::optional<quint8> itemByte(const QVariantList& items, int n);

// Item n as a date: a date or date-time value, or a text holding a date ("2015-01-31", "01/31/2015",
// optionally with a time). An empty text is no date.
std::optional<QDateTime> itemDate(const QVariantList& items, int n);

// Items 1 to 8 into HostPaths, each by itself: a missing or unreadable item leaves its value unchanged.
void copyHostPaths(HostPaths& paths, const QVariantList& items);

// Items 1 to 17 into UserInfo, in order; item 15 is a date. Stops at the first missing or unreadable
// item and throws vk::Failure: the items before it keep their new values, the rest their old ones.
void copyUserInfo(UserInfo& user, const QVariantList& items);

// Items 1 to 11 into HostFlags, each by itself; items 5, 6 and 7 are bytes.
void copyHostFlags(HostFlags& flags, const QVariantList& items);

} // namespace vk::addin
