// The Windows CE API as the program sees it.
#pragma once

#include "winbase.h"
#include "windef.h"
#include "winerror.h"
#include "wingdi.h"
#include "winuser.h"
