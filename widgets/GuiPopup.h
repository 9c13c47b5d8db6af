#pragma once
// The popup base and the two small dialogs built on it.
#include "widgets/AutopastePopup.h"
#include "widgets/ConnectionPopup.h"
#include "widgets/CustomPopup.h"
