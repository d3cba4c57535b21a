#include "platform/DatePicture.h"
