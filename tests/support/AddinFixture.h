#pragma once

// The temporary site of SiteFixture.h with a whole AddinState, for the tests of screens and of the add-in
// (their programs link vk_addin).

#include "SiteFixture.h"
#include "addin/AddinState.h"

namespace vk::test {

using AddinFixture = BasicSiteFixture<addin::AddinState>;

} // namespace vk::test
