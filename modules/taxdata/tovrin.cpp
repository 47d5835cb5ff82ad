// Tovrin, the tax-data module library. Its start does nothing beyond the initialisation of the
// units it is made of: nothing is registered with the host and no window exists until an export
// is called. The exports (Tovrin.h) are ordinary functions that the calling libraries bind when
// they are loaded; the table below keeps every one of them in the library, including those that
// come from the module base and the declaration build.
#include "Tovrin.h"

namespace {

struct TTovrinExports {
    decltype(&CheckCZTF) checkCZTF;
    decltype(&ShowImportExcel) showImportExcel;
    decltype(&ShowImportConfig) showImportConfig;
    decltype(&CheckZCGZXJBBZC) checkRelated;
    decltype(&OpenPrevSBB) openPrevSBB;
    decltype(&BuildTaxData) buildTaxData;
    decltype(&CheckTaxData) checkTaxData;
};

[[maybe_unused]] __attribute__((used)) const TTovrinExports kExports{
    &CheckCZTF, &ShowImportExcel, &ShowImportConfig, &CheckZCGZXJBBZC, &OpenPrevSBB, &BuildTaxData, &CheckTaxData};

}  // namespace
