#include "store/Upgrade.h"
