// Cell number formats: any number under any format code. Input: 8 bytes of the number, one byte
// of flags (bit 0: the 1904 date system), then the format code in UTF-8.
#include "ExcelBook.h"
#include "FuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9) return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    const bool date1904 = data[8] & 1;
    const QString code = QString::fromUtf8(reinterpret_cast<const char*>(data + 9), qsizetype(size - 9));
    FormatExcelNumber(value, code, date1904);
    BuiltinExcelFormat(int(data[8]));
    return 0;
}
