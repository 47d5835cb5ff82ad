#pragma once

#include "brevan_export.h"
// The host's company records: write-back of the agent's registration data. Both calls copy what
// they keep (the caller frees its bag right after) into the current company's record, which the
// host keeps in its company file and hands out through GetCompanyInfoVO.
class TDataVO;

// Tax-registration bag (KJYWRBM, KJYWRMC, NSRSBH, ZGSWJG, ... GXBZ, SFSS): becomes the object
// entry "QYDSXX" of the company bag; QYSBH and QYMC of the company follow NSRSBH and KJYWRMC.
// False when no company is current, the company id is not the current company's, the bag is
// null or has no KJYWRBM, or the company file cannot be written (the record is then unchanged).
BREVAN_EXPORT bool CallBackToWriteQYDSXX(const char* companyId, const TDataVO* bag);

// Company basic-information bag (QYMC, FDDBRMC, CWFZR, ZCDZ, YZBM, EMAIL, QYDHHM, HYDM, HYMC):
// becomes the object entry "QYJCXX" of the company bag; QYMC of the company follows it.
BREVAN_EXPORT bool CallBackToWriteQYJCXX(const char* companyId, const TDataVO* bag);
