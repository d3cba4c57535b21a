#pragma once

// Which of an entry's four fields the main window's copy and open keys reach, decided from the captions
// its category gives them. Categories carry no mark for a login, a secret or an address, so the captions
// the delivered categories use (and the usual words for them) stand in. Pure functions of plain values.

#include <QString>
#include <array>
#include <optional>

namespace vk::entries {

// The captions of field 1 to 4 as the details view shows them (a trailing ":" is allowed).
using FieldCaptions = std::array<QString, 4>;

// The login: the first field captioned as a user name ("User Name", "Login", "Username", "User ID"...).
std::optional<int> loginField(const FieldCaptions& captions);
// The first secret: the first field whose caption names a password or a PIN ("Password", "PIN",
// "Admin Password", "PIN Code"...), never a hint about one ("Password Hint").
std::optional<int> secretField(const FieldCaptions& captions);
// The address: the first field captioned as a web address ("Address", "URL", "Web Site"...) whose value
// gives one (see webAddress); failing that, the first field whose value is an http or https address.
std::optional<int> addressField(const FieldCaptions& captions, const std::array<QString, 4>& values);

// A field's value as an address a browser may open: http, https and ftp addresses as they are; a host
// name or an IP address without a scheme ("www.example.com", "10.0.0.5:8080/admin") as http. Nothing for
// any other scheme (file:, javascript:, mailto:...), for an e-mail address, for blanks inside, or for an
// empty value.
std::optional<QString> webAddress(const QString& value);

} // namespace vk::entries
