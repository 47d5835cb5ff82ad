#pragma once
// Everything the runtime package offers.
#include "f_DataVO.h"
#include "f_DateUtils.h"
#include "f_Encoding.h"
#include "f_GlobalDefine.h"
#include "f_MathUtils.h"
#include "f_SysUnit.h"
#include "f_XmlUnit.h"
