#pragma once

// An entry as an import file holds it, for the import tests.

#include "exchange/ExchangeFormats.h"

namespace vk::test {

inline exchange::SourceEntry source(const QString& title, const QString& user = {},
                                    const QString& password = {}, const QString& url = {},
                                    const QString& notes = {}, const QString& group = {}) {
    exchange::SourceEntry e;
    e.title = title;
    e.userName = user;
    e.password = password;
    e.url = url;
    e.notes = notes;
    e.group = group;
    return e;
}

} // namespace vk::test
