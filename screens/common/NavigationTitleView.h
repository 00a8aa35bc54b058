#pragma once

// The title bars live together in TitleViews.h.
#include "screens/common/TitleViews.h"
