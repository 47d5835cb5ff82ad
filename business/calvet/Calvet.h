#pragma once
// Everything the code-dictionary package offers.
#include "c_bmzd_mgr.h"
#include "f_Hxxx.h"
